// image get and image put through the program: images in and out of a
// flash drive's floppies and a floppy drive, checked against dd, mtools and
// fsck.fat; what is refused writes nothing; a get through a link or into a
// pipe; an interrupted put leaves whole floppies only.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "cli_support.h"

using cli_test::quorin;

namespace {

constexpr size_t kFloppy = 1474560;  // a 1.44M floppy

class Image : public cli_test::Drive {
protected:
    // A PC file in the drive folder holding a pattern; its path.
    std::string PcFile(const std::string& name, size_t bytes, uint32_t seed) {
        const std::string path = folder.add(name, bytes);
        fixtures::write_bytes(path, 0, fixtures::pattern(bytes, seed));
        return path;
    }
    // Floppy n's bytes as dd cuts them out of E:.
    std::string DdSlot(int n) {
        const std::string out = folder.file("dd.slot");
        std::string log;
        EXPECT_EQ(fixtures::run(DdCommand(n) + " of=" + Q(out), &log), 0) << log;
        return Slurp(out);
    }
    // E: as it should be: before, with image data at floppy n's slot.
    std::string WithFloppy(std::string drive, int n, const std::string& data) {
        return drive.replace(SlotOffset(n), data.size(), data);
    }
};

TEST_F(Image, PutThenGetGivesTheSameBytesAsDd) {
    Prepare(8, kFloppy, 16 << 20);
    const std::string a = PcFile("a.img", kFloppy, 1), b = PcFile("b.img", kFloppy, 2), c = PcFile("c.img", kFloppy, 3);
    std::string expected = DriveBytes();
    cli_test::Run run = quorin("image put --yes " + Q(a) + " " + Q(b) + " " + Q(c) + " E:2");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    expected = WithFloppy(WithFloppy(WithFloppy(expected, 2, Slurp(a)), 3, Slurp(b)), 4, Slurp(c));
    EXPECT_TRUE(DriveBytes() == expected) << "floppies 2-4 hold the images and nothing else changed";

    // Out again, over a file that is there already, as E:/3 and as E:3.
    const std::string out = PcFile("out.img", 1000, 4);
    for (const char* floppy : {"E:/3", "e:3"}) {
        SCOPED_TRACE(floppy);
        run = quorin(std::string("image get ") + floppy + " " + Q(out));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Slurp(out) == Slurp(b));
        EXPECT_TRUE(Slurp(out) == DdSlot(3));
    }

    // A floppy the program formatted comes out as a volume that mtools reads
    // on its own, and reads again once put into another floppy.
    const std::string formatted = folder.file("floppy0.img");
    ASSERT_EQ(quorin("image get E:0 " + Q(formatted)).status, 0);
    EXPECT_TRUE(Slurp(formatted) == DdSlot(0));
    std::string log;
    EXPECT_EQ(fixtures::mtools("mdir -i " + Q(formatted) + " ::/", &log), 0) << log;
    EXPECT_NE(log.find("Volume in drive : is FLOPPY01"), std::string::npos) << log;
    ASSERT_EQ(quorin("image put --yes " + Q(formatted) + " E:7").status, 0);
    EXPECT_EQ(fixtures::mtools("mdir " + Mtools(7) + " ::/", &log), 0) << log;
    EXPECT_NE(log.find("Volume in drive : is FLOPPY01"), std::string::npos) << log;
}

// Each of these writes nothing: the drive keeps every byte, an existing
// image file its content.
TEST_F(Image, RefusedPutsAndGetsWriteNothing) {
    Prepare(8, kFloppy, 16 << 20);
    const std::string good = PcFile("good.img", kFloppy, 5);
    PcFile("small.img", 737280, 6);
    PcFile("large.img", 2 * kFloppy, 7);
    ASSERT_EQ(mkdir(folder.file("folder.img").c_str(), 0777), 0);
    const std::string kept = PcFile("kept.img", 1000, 8);
    const std::string kept_data = PcFile("kept.data", 1000, 8);
    struct Case {
        const char* oddity;
        std::string arguments;  // after "image", run in the drive folder
        int status;
        std::string says;  // a line of standard error
    };
    const Case cases[] = {
        {"a 720K image among 1.44M ones: refused before the first is written",
         "put --yes %good.img %small.img %good.img E:2", 1,
         "small.img: the image holds 737280 bytes (720K), E:/3 holds 1474560 bytes (1.5M)\n"
         "quorin: E: nothing was written\n"},
        {"a 2.88M image", "put --yes %large.img E:0", 1,
         "large.img: the image holds 2949120 bytes (2.9M), E:/0 holds 1474560 bytes (1.5M)\n"},
        {"more images than floppies from the first", "put --yes %good.img %good.img %good.img E:6", 1,
         "quorin: E: 3 images do not fit into floppies 6-7, the last of E:; nothing was written\n"},
        {"a floppy past the last", "put --yes %good.img E:8", 1, "quorin: E:/8: no such floppy (E: has 8 floppies)\n"},
        {"an image that is not there", "put --yes %good.img %missing.img E:0", 1,
         "missing.img: the image file could not be opened: No such file or directory\n"},
        {"a folder for an image", "put --yes %folder.img E:0", 1,
         "folder.img: the image file could not be opened: Is a directory\n"},
        {"no terminal to ask on, and no --yes", "put %good.img E:0", 1,
         "quorin: E: not done: standard input is not a terminal to ask on; give --yes to go ahead\n"},
        {"the drive alone", "put --yes %good.img E:", 2,
         "quorin: image put: E: names a drive: name one of its floppies, as in E:/0\n"},
        {"a path inside a floppy", "put --yes %good.img E:/0/a.img", 2, "E:/0/a.img: not a floppy"},
        {"a get from a floppy past the last leaves the file there as it was", "get E:8 %kept.img", 1,
         "quorin: E:/8: no such floppy\n"},
    };
    const std::string before = DriveBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oddity);
        std::string arguments = c.arguments;
        for (size_t at; (at = arguments.find('%')) != std::string::npos;) arguments.replace(at, 1, folder.path() + "/");
        const cli_test::Run run = quorin("image " + arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_TRUE(DriveBytes() == before) << "the drive changed";
        EXPECT_TRUE(Slurp(kept) == Slurp(kept_data)) << "the image file changed";
    }
    // One partial sector over the floppy's size is no sector more: written.
    const std::string tail = PcFile("tail.img", kFloppy + 100, 9);
    const cli_test::Run run = quorin("image put --yes " + Q(tail) + " E:1");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(DriveBytes() == WithFloppy(before, 1, Slurp(folder.file("tail.img")).substr(0, kFloppy)));
}

// A pipe never holds a job up: one named as an image to put is refused in
// one line before the drive is touched; one in the drive folder under a
// drive's name is no drive, for every subcommand; a get into a pipe that no
// one reads waits for its reader only until Ctrl-C.
TEST_F(Image, PipesAreRefusedOrWaitedOnOnlyUntilAStop) {
    Prepare(2, kFloppy, 16 << 20);
    const std::string pipe = folder.file("pipe.img");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    ASSERT_EQ(mkfifo(folder.file("F.img").c_str(), 0666), 0);
    const std::string before = DriveBytes();
    struct Case {
        std::string arguments;
        std::string err;
    };
    const Case cases[] = {
        {"image put --yes " + Q(pipe) + " E:1",
         "quorin: " + pipe + ": not an image file: an image to put is a regular file or a block device, not a pipe "
         "or FIFO\nquorin: E: nothing was written\n"},
        {"ls F:/0", "quorin: F: no such drive\nquorin: F:/0: not listed\n"},
        {"floppies F:", "quorin: F: no such drive\n"},
        {"cat F:/0/a.txt", "quorin: F: no such drive\nquorin: F:/0/a.txt: not read\n"},
        {"image get F:0 " + Q(folder.file("out.img")), "quorin: F: no such drive\n"},
        {"format --yes --type 1.44M F:", "quorin: F: no such drive\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const int status = fixtures::run("(timeout -s KILL 20 " + Q(QUORIN_PROGRAM) + " " + c.arguments +
                                         " </dev/null 2>" + Q(folder.file("err")) + " >/dev/null)");
        EXPECT_EQ(status, 1) << "137: it hung";
        EXPECT_EQ(Slurp(folder.file("err")), c.err);
        EXPECT_TRUE(DriveBytes() == before) << "the drive changed";
    }
    const cli_test::Run drives = quorin("drives");
    EXPECT_EQ(drives.status, 0) << drives.err;
    EXPECT_EQ(drives.out.find("F:"), std::string::npos) << drives.out;

    const cli_test::Run get = cli_test::signalled("image get E:1 " + Q(pipe), SIGINT);
    EXPECT_EQ(get.status, 130);
    EXPECT_EQ(get.err, "quorin: interrupted: stopped before the end of E:/1 (" + pipe + " took a part of it only)\n");
}

// The image file the user names may be a link: what it points at is
// replaced (or made) and the link stays. A pipe takes the image as it
// comes: standard output, named through a link such as /dev/stdout (one of
// the test's own, so that a program that replaced the link would harm no
// file outside the drive folder).
TEST_F(Image, AGetWritesThroughALinkAndIntoAPipe) {
    Prepare(2, kFloppy, 16 << 20);
    const std::string slot = DdSlot(1);
    ASSERT_EQ(mkdir(folder.file("images").c_str(), 0777), 0);
    PcFile("images/old.img", 1000, 16);
    struct Link {
        const char* name;
        const char* to;
        const char* written;  // the file the image lands in
    };
    for (const Link& link : {Link{"to-old.img", "images/old.img", "images/old.img"},
                             Link{"to-new.img", "images/new.img", "images/new.img"}}) {
        SCOPED_TRACE(link.name);
        const std::string path = folder.file(link.name);
        ASSERT_EQ(symlink(link.to, path.c_str()), 0);
        const cli_test::Run run = quorin("image get E:1 " + Q(path));
        EXPECT_EQ(run.status, 0) << run.err;
        struct stat st;
        EXPECT_TRUE(lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << "the link stays";
        EXPECT_TRUE(Slurp(folder.file(link.written)) == slot);
    }
    ASSERT_EQ(symlink("/proc/self/fd/1", folder.file("stdout").c_str()), 0);
    const cli_test::Run run = cli_test::quorin_piped("image get E:1 " + Q(folder.file("stdout")));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out == slot) << run.out.size() << " bytes came";
    struct stat st;
    EXPECT_TRUE(lstat(folder.file("stdout").c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << "the link stays";
}

TEST_F(Image, FloppyDriveRoundTrip) {
    const std::string drive = PcFile("A.img", kFloppy, 10);
    const std::string original = Slurp(drive);
    const std::string copy = folder.file("copy.img");
    cli_test::Run run = quorin("image get A: " + Q(copy));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Slurp(copy) == original);

    const std::string other = PcFile("other.img", kFloppy, 11);
    run = quorin("image put --yes " + Q(other) + " A:");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Slurp(drive) == Slurp(other));

    // Wrong sizes, and a second image, are refused with the floppy as it was.
    const std::string small = PcFile("small.img", 737280, 12);
    run = quorin("image put --yes " + Q(small) + " A:");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quorin: " + small +
                           ": the image holds 737280 bytes (720K), A: holds 1474560 bytes (1.5M)\n"
                           "quorin: A: nothing was written\n");
    EXPECT_EQ(quorin("image put --yes " + Q(small) + " " + Q(small) + " A:").status, 2);
    EXPECT_TRUE(Slurp(drive) == Slurp(other));

    // Another program's hold on the drive: a reader shares it, a writer waits.
    const int holder = open(drive.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_SH), 0);
    EXPECT_EQ(quorin("image get A: " + Q(copy)).status, 0);
    run = quorin("image put --yes " + Q(copy) + " A:");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quorin: A: is in use by another program\n");
    close(holder);
}

// On a terminal the put asks first. The terminal's output is stopped (^S)
// with the answer, so the program halts when it draws its progress after the
// first floppy; SIGINT comes while it is held there, and once the output
// flows again the program stops before the second floppy.
TEST_F(Image, InterruptedPutLeavesWholeFloppies) {
    Prepare(8, kFloppy, 16 << 20);
    const std::string a = PcFile("a.img", kFloppy, 13), b = PcFile("b.img", kFloppy, 14), c = PcFile("c.img", kFloppy, 15);
    const std::string before = DriveBytes();

    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        unsetenv("LANG");
        unsetenv("LC_ALL");
        execl(QUORIN_PROGRAM, "quorin", "image", "put", a.c_str(), b.c_str(), c.c_str(), "E:0", nullptr);
        _exit(127);
    }
    std::string shown;
    // Reads what the terminal shows until text appears or the program ends.
    auto read_until = [&](const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (shown.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{terminal, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[512];
            const ssize_t n = read(terminal, buffer, sizeof buffer);
            if (n <= 0) break;  // the program has ended
            shown.append(buffer, static_cast<size_t>(n));
        }
        return shown.find(text) != std::string::npos;
    };
    EXPECT_TRUE(read_until("Write 3 images into floppies 0-2 of E:? What they hold is lost. [y/N] ")) << shown;
    const char answer[] = "y\n\x13";  // yes, then stop the output
    ASSERT_EQ(write(terminal, answer, 3), 3);
    // Floppy 0 is written in one piece: once its last sector is there, the
    // program is finishing it or held drawing its progress.
    const std::vector<uint8_t> last_sector = fixtures::pattern(kFloppy, 13);
    const std::vector<uint8_t> expected(last_sector.end() - 512, last_sector.end());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fixtures::read_bytes(image, SlotOffset(0) + kFloppy - 512, 512) != expected &&
           std::chrono::steady_clock::now() < deadline)
        usleep(1000);
    ASSERT_EQ(kill(child, SIGINT), 0);
    ASSERT_EQ(write(terminal, "\x11", 1), 1);  // the output flows again
    read_until("\x01");                        // to the end
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(terminal);
    ASSERT_TRUE(WIFEXITED(status)) << shown;
    EXPECT_EQ(WEXITSTATUS(status), 130) << shown;
    EXPECT_NE(shown.find("1/3 floppies"), std::string::npos) << shown;
    EXPECT_NE(shown.find("quorin: interrupted: stopped before floppy 1 of E: (1 of 3 images written)"),
              std::string::npos)
        << shown;
    EXPECT_TRUE(DriveBytes() == WithFloppy(before, 0, Slurp(a))) << "floppy 0 is written, 1 and 2 are as they were";
}

}  // namespace
