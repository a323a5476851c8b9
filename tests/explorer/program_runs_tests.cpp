// The built programs as a user starts them, one process per run: each run
// that formats draws serial numbers of its own, also when two runs start in
// the same second. The explorer is worked from outside through the X server
// (xdotool), as a user works it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "drive_folder.h"
#include "zonemap.h"

namespace {

constexpr unsigned long long kFloppy144 = 1474560;
constexpr uint64_t kSlot144 = 1536 * 1024;
constexpr uint64_t kVolId = 39;  // BS_VolID: the serial number in a floppy's boot sector

// Waits until done() or the timeout, looking every 50 ms.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string xdotool(const std::string& args) {
    std::string out;
    fixtures::run("xdotool " + args, &out);
    return out;
}

// A visible window of the process with this title, or "".
std::string window_of(pid_t pid, const std::string& title = "") {
    // Every condition at once: xdotool's search takes any one of them by default.
    std::string args = "search --all --onlyvisible --pid " + std::to_string(pid);
    if (!title.empty()) args += " --name '^" + title + "$'";
    // One window id per line; anything else is xdotool saying it found none.
    const std::string out = xdotool(args);
    if (out.empty() || out.find_first_not_of("0123456789\n") != std::string::npos) return "";
    return out.substr(0, out.find('\n'));
}

// Where a window lies on the screen.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

Geometry geometry_of(const std::string& window) {
    // Lines of NAME=value.
    std::istringstream lines(xdotool("getwindowgeometry --shell " + window));
    Geometry g;
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (name == "X") g.x = value;
        if (name == "Y") g.y = value;
        if (name == "WIDTH") g.width = value;
        if (name == "HEIGHT") g.height = value;
    }
    return g;
}

// The explorer, started on the drive folder as the desktop starts it; ended
// with the object.
class ExplorerRun {
public:
    explicit ExplorerRun(const std::string& drives) {
        pid_ = fork();
        if (pid_ == 0) {
            setenv("QUORIN_DRIVES", drives.c_str(), 1);
            execl(EXPLORER_PROGRAM, EXPLORER_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~ExplorerRun() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_;
};

// Formats floppy 0 of drive E through the explorer's window as a user does:
// picks the drive with the keyboard, gives the list a click, goes to its
// first row, opens the row's menu with the menu key and takes its last item,
// "Format floppy", then answers the question with Yes (its mnemonic, as No
// is the default button). Returns once the
// floppy has a serial number again (prepare left it 0).
void format_floppy_0(const fixtures::DriveFolder& folder) {
    ExplorerRun run(folder.path());
    ASSERT_GT(run.pid(), 0);
    std::string win;
    ASSERT_TRUE(wait_for([&] { return !(win = window_of(run.pid())).empty(); }, std::chrono::seconds(30)))
        << "the explorer showed no window";
    xdotool("windowfocus --sync " + win);
    xdotool("key --window " + win + " Down");  // the drive choice has the keyboard: drive E
    // The list fills on a thread of its own: until it shows the floppies the
    // menu key opens no menu, and no question comes.
    std::string question;
    const bool asked = wait_for(
        [&] {
            const Geometry g = geometry_of(win);
            xdotool("mousemove " + std::to_string(g.x + g.width / 2) + " " + std::to_string(g.y + g.height * 2 / 3) +
                    " click 1");
            xdotool("key Home Menu Up Return");
            if (wait_for([&] { return !(question = window_of(run.pid(), "Format floppy")).empty(); },
                         std::chrono::seconds(2)))
                return true;
            xdotool("key Escape");  // a menu that opened too soon
            return false;
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(asked) << "the explorer never asked to format a floppy";
    xdotool("windowfocus --sync " + question);
    xdotool("key alt+y");  // Yes: No is the default, which Return would give
    EXPECT_TRUE(wait_for([&] { return fixtures::volume_serial(folder.file("E.img"), 0) != 0; }, std::chrono::seconds(30)))
        << "floppy 0 was not formatted";
}

// A drive folder with drive E prepared: two 1.44M floppies, formatted, the
// serial number of floppy 0 then set to 0, which tells that it has not been
// formatted again.
void prepare(fixtures::DriveFolder& folder) {
    const std::string image = folder.add("E.img", 2 * kSlot144 + (1 << 20));
    MyPartitionTable pt;
    ASSERT_TRUE(pt.OpenDisk("E"));
    ASSERT_TRUE(pt.CreateTable(2, kFloppy144));
    ASSERT_TRUE(pt.FormatAll(true));
    pt.CloseDisk();
    fixtures::write_bytes(image, kVolId, {0, 0, 0, 0});
}

}  // namespace

TEST(ProgramRuns, TwoExplorerRunsFormatFloppiesWithSerialsOfTheirOwn) {
    std::vector<uint32_t> serials;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        fixtures::DriveFolder folder;
        prepare(folder);
        format_floppy_0(folder);
        serials.push_back(fixtures::volume_serial(folder.file("E.img"), 0));
    }
    EXPECT_NE(serials[0], serials[1]) << std::hex << "both runs gave floppy 0 the serial " << serials[0];
}

TEST(ProgramRuns, TwoDemoDrivesStartedAtOnceGetSerialsOfTheirOwn) {
    // Both at once, so that they start in the same second, where a seed of
    // the time alone gives both drives the same serials.
    fixtures::DriveFolder first, second;
    first.add("E.img", 64ull << 20);
    second.add("E.img", 64ull << 20);
    const std::string make = std::string("'") + MAKE_DEMO_DRIVE + "' E >/dev/null";
    std::string out;
    ASSERT_EQ(0, fixtures::run("QUORIN_DRIVES='" + first.path() + "' " + make + " & one=$!; QUORIN_DRIVES='" +
                                   second.path() + "' " + make + " & two=$!; wait $one && wait $two",
                               &out))
        << out;
    EXPECT_NE(fixtures::volume_serial(first.file("E.img"), 0), fixtures::volume_serial(second.file("E.img"), 0));
}
