// Spreading PC files over the floppies: the name check, where each file goes
// and what the callbacks are told, on a drive of small 720K floppies whose
// roots mtools reads back.
#include "spread.h"

#include <string>
#include <vector>

#include "fatfs_test_util.h"

namespace {

// What a run told its caller, as text: "index@floppy" for each try (with a
// "+" for a retry), "index:outcome floppy path" for each outcome.
struct Told {
    std::vector<std::string> tries;
    std::vector<std::string> outcomes;
};

const char* outcome_name(SpreadOutcome o) {
    switch (o) {
    case SpreadOutcome::succeeded: return "succeeded";
    case SpreadOutcome::failed: return "failed";
    case SpreadOutcome::too_large: return "too_large";
    case SpreadOutcome::exists: return "exists";
    case SpreadOutcome::name_refused: return "name_refused";
    case SpreadOutcome::cancelled: return "cancelled";
    }
    return "?";
}

class Spread : public ::testing::Test {
protected:
    Spread() : drive(3, 8ull << 20, 737280) { EXPECT_TRUE(fs.OpenDisk("E")); }
    ~Spread() override { fs.CloseDisk(); }

    // A PC file of size bytes in the drive folder.
    std::string file(const std::string& name, size_t size) { return drive.pc_file(name, std::string(size, 'x')); }

    // Runs a spread; stop_at, when not negative, stops it at that try.
    bool run(const std::vector<std::string>& files, int start, bool overwrite, Told& told, int stop_at = -1) {
        SpreadCallbacks callbacks;
        callbacks.trying = [&](size_t index, int floppy, bool retry) {
            told.tries.push_back(std::to_string(index) + "@" + std::to_string(floppy) + (retry ? "+" : ""));
        };
        callbacks.stop = [&] { return stop_at >= 0 && static_cast<int>(told.tries.size()) > stop_at; };
        callbacks.placed = [&](size_t index, const SpreadResult& r) {
            told.outcomes.push_back(std::to_string(index) + ":" + outcome_name(r.outcome) + " " +
                                    std::to_string(r.floppy) + " " + r.floppy_path);
        };
        return spread_files(fs, files, start, overwrite, callbacks);
    }

    PreparedDrive drive;
    FatFs fs;
};

}  // namespace

// Names a floppy cannot hold, each for its own reason, and names it can.
TEST(SpreadName, RefusesWhatNoFloppyCanHold) {
    struct Case {
        const char* pc_path;
        const char* floppy_name;  // null: refused
    };
    const Case cases[] = {
        {"/home/u/plain.txt", "plain.txt"},
        {"/home/u/Long File Name.text", "Long File Name.text"},
        {"/home/u/\xe6\x97\xa5\xe6\x9c\xac.txt", "\x93\xfa\x96\x7b.txt"},  // 日本: code page 932
        {"/home/u/\xe3\x82\xbd.txt", "\x83\x5c.txt"},  // ソ: its second byte is that of "\", no separator
        {"plain.txt", "plain.txt"},                     // no folder
        {"/home/u/a\\b.txt", nullptr},                  // a backslash, a letter of a PC name
        {"/home/u/a:b.txt", nullptr},
        {"/home/u/q?.txt", nullptr},
        {"/home/u/s*.txt", nullptr},
        {"/home/u/p|q.txt", nullptr},
        {"/home/u/\"q\".txt", nullptr},
        {"/home/u/<a>.txt", nullptr},
        {"/home/u/y\xc2\xa5" "en.txt", nullptr},        // the yen sign is "\" in code page 932
        {"/home/u/tab\there.txt", nullptr},             // a control character
        {"/home/u/na\xc3\xafve.txt", nullptr},          // ï: no form in code page 932
        {"/home/u/...", nullptr},                       // dots only
        {"/home/u/", nullptr},                          // no name
    };
    for (const Case& c : cases) {
        std::string name = "unchanged";
        const bool held = spread_name(c.pc_path, name);
        EXPECT_EQ(c.floppy_name != nullptr, held) << c.pc_path;
        if (c.floppy_name) {
            EXPECT_EQ(c.floppy_name, name) << c.pc_path;
        }
    }
    // 255 letters are a long name; 256 are not.
    std::string name;
    EXPECT_TRUE(spread_name("/u/" + std::string(255, 'n'), name));
    EXPECT_FALSE(spread_name("/u/" + std::string(256, 'n'), name));
}

// Each file from the start floppy on into the first that takes it; the next
// file starts at the start floppy again, or, after a skipped one, where that
// one was skipped. A name no floppy can hold is tried on none.
TEST_F(Spread, PlacesEachFileAndTellsWhereItWent) {
    drive.mtools("mcopy", 1, "'" + drive.pc_file("SAME.TXT", "old") + "' ::SAME.TXT");
    const std::vector<std::string> files{
        file("BIG.BIN", 500 * 1024),       // floppy 1
        file("NEXT.BIN", 400 * 1024),      // floppy 1 has no room left for it: floppy 2
        file("a:b.txt", 10),               // refused by name, tried nowhere
        file("HUGE.BIN", 800 * 1024),      // larger than a floppy
        file("SAME.TXT", 10),              // exists on floppy 1
        file("NOWHERE.BIN", 600 * 1024),   // floppy 1 full, floppy 2 full
        file("SMALL.TXT", 10),             // floppy 1 again
    };
    Told told;
    ASSERT_TRUE(run(files, 1, false, told));
    EXPECT_EQ((std::vector<std::string>{"0@1", "1@1", "1@2+", "3@1", "4@1", "5@1", "5@2+", "6@1"}), told.tries);
    EXPECT_EQ((std::vector<std::string>{"0:succeeded 1 /1/BIG.BIN", "1:succeeded 2 /2/NEXT.BIN",
                                        "2:name_refused -1 ", "3:too_large 1 ", "4:exists 1 ", "5:failed -1 ",
                                        "6:succeeded 1 /1/SMALL.TXT"}),
              told.outcomes);
    EXPECT_EQ("old", drive.read_back(1, "SAME.TXT"));
    EXPECT_EQ(std::string(10, 'x'), drive.read_back(1, "SMALL.TXT"));
    EXPECT_EQ(std::string(400 * 1024, 'x'), drive.read_back(2, "NEXT.BIN"));
    EXPECT_EQ("/1", fs.GetPath()) << "the run ends at the root of the floppy it ended in";
    // Nothing of the file that fitted nowhere stays, and nothing landed on floppy 0.
    EXPECT_EQ("", drive.mtools("mdir -b", 0, "::"));
    EXPECT_EQ(std::string::npos, drive.mtools("mdir -b", 2, "::").find("NOWHERE"));
}

// Overwriting a file whose floppy has no room for the new content: the old
// file stays as it was on that floppy, and the new one goes on to the next.
TEST_F(Spread, AnOverwriteWithoutRoomKeepsTheOldFile) {
    drive.mtools("mcopy", 1, "'" + drive.pc_file("SAME.TXT", "old") + "' ::SAME.TXT");
    drive.mtools("mcopy", 1, "'" + file("FILL.BIN", 600 * 1024) + "' ::FILL.BIN");
    Told told;
    ASSERT_TRUE(run({file("SAME.TXT", 300 * 1024)}, 1, true, told));
    EXPECT_EQ((std::vector<std::string>{"0@1", "0@2+"}), told.tries);
    EXPECT_EQ(std::vector<std::string>{"0:succeeded 2 /2/SAME.TXT"}, told.outcomes);
    EXPECT_EQ("old", drive.read_back(1, "SAME.TXT"));
    EXPECT_EQ(std::string(300 * 1024, 'x'), drive.read_back(2, "SAME.TXT"));
    for (int n : {1, 2}) EXPECT_EQ(std::vector<std::string>{}, drive.fsck(n)) << "floppy " << n;
}

// A stop before a try cancels that file and every later one; what was
// copied stays. A start floppy outside the drive tries nothing.
TEST_F(Spread, StopsBetweenTriesAndRefusesAStartOutsideTheDrive) {
    const std::vector<std::string> files{file("ONE.TXT", 1), file("TWO.TXT", 2), file("THREE.TXT", 3)};
    Told told;
    ASSERT_TRUE(run(files, 0, true, told, 1));
    EXPECT_EQ((std::vector<std::string>{"0@0", "1@0"}), told.tries);
    EXPECT_EQ((std::vector<std::string>{"0:succeeded 0 /0/ONE.TXT", "1:cancelled -1 ", "2:cancelled -1 "}),
              told.outcomes);
    EXPECT_EQ("::/ONE.TXT\n", drive.mtools("mdir -b", 0, "::"));

    ASSERT_TRUE(fs.ChangeDirectory("/2"));
    for (int start : {-1, 3, 999}) {
        Told none;
        EXPECT_FALSE(run(files, start, false, none)) << start;
        EXPECT_TRUE(none.tries.empty() && none.outcomes.empty()) << start;
        EXPECT_EQ("/2", fs.GetPath()) << start;
    }
}
