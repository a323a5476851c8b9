// Finding files and folders by name.
#include <atomic>
#include <functional>
#include <thread>

#include "fatfs_test_util.h"

TEST(SearchMatch, Table) {
    struct Case {
        const char* needle;
        const char* text;
        bool substring;
        bool case_sensitive;
        bool match;
    } cases[] = {
        {"read", "README.TXT", true, false, true},   {"read", "README.TXT", true, true, false},
        {"a.txt", "A.TXT", false, false, true},      {"a.txt", "A.TXT", false, true, false},
        {"a", "a.txt", false, false, false},         {"", "anything", true, true, true},
        {"", "", false, true, true},                 {"TXT", "a.txt", true, false, true},
        {"\x83\x41", "\x83\x61", true, false, false},  // the second bytes of double-byte characters are not letters
        // Only A to Z fold: bytes 0xC0 to 0xDE are half-width katakana, not Latin-1 capitals.
        {"\xC0", "\xE0\x40", true, false, false},
        {"\xC0", "\xC0", false, false, true},
        {"\xDE", "\xFE", false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.match, FatFs::search_match(c.needle, c.text, c.substring, c.case_sensitive))
            << c.needle << " in " << c.text << " substring " << c.substring << " case " << c.case_sensitive;
}

namespace {

// Four floppies, their entries in this order on the floppy:
//   0: 1.txt, docs/ (readme.txt, sub/ (readme.txt))
//   2: README.TXT
//   3: readme/ (readme.txt)
class Searching : public ::testing::Test {
protected:
    Searching() : drive(4) {
        std::string f = drive.pc_file("x", "x");
        drive.mtools("mcopy", 0, "'" + f + "' ::/1.txt");
        drive.mtools("mmd", 0, "::/docs");
        drive.mtools("mcopy", 0, "'" + f + "' ::/docs/readme.txt");
        drive.mtools("mmd", 0, "::/docs/sub");
        drive.mtools("mcopy", 0, "'" + f + "' ::/docs/sub/readme.txt");
        drive.mtools("mcopy", 2, "'" + f + "' ::/README.TXT");
        drive.mtools("mmd", 3, "::/readme");
        drive.mtools("mcopy", 3, "'" + f + "' ::/readme/readme.txt");
        EXPECT_TRUE(fs.OpenDisk("E"));
        fs.ChangeDirectory("/1");
    }
    ~Searching() override { fs.CloseDisk(); }

    std::vector<std::string> found(bool recursive, bool exact, bool case_sensitive, const std::string& pattern,
                                   const std::string& dir) {
        std::vector<FILEINFO> results;
        EXPECT_TRUE(fs.Search(results, pattern, recursive, exact, case_sensitive, dir)) << dir;
        EXPECT_EQ("/1", fs.GetPath());
        return names_of(results);
    }

    PreparedDrive drive;
    FatFs fs;
};

}  // namespace

TEST_F(Searching, DepthFirstInListingOrder) {
    EXPECT_EQ((std::vector<std::string>{"/0/docs/readme.txt", "/0/docs/sub/readme.txt", "/2/README.TXT",
                                        "/3/readme/", "/3/readme/readme.txt"}),
              found(true, false, false, "readme", "/"))
        << "depth first; a folder's own match before those inside it";
    EXPECT_EQ((std::vector<std::string>{"/0/1.txt"}), found(true, false, false, "1", "/"))
        << "a floppy number is never a result";
    EXPECT_EQ((std::vector<std::string>{}), found(false, false, false, "readme", "/"));
    EXPECT_EQ((std::vector<std::string>{"/2/README.TXT"}), found(false, false, true, "README", "/2"));
    EXPECT_EQ((std::vector<std::string>{"/0/1.txt", "/0/docs/"}), found(false, false, false, "", "/0"));
    EXPECT_EQ((std::vector<std::string>{"/0/docs/sub/readme.txt"}), found(true, true, false, "readme.txt", "/0/docs/sub"));
    // A folder that does not resolve answers like "/".
    EXPECT_EQ(5u, found(true, false, false, "readme", "/x").size());
    EXPECT_EQ(5u, found(true, false, false, "readme", "/0/../0").size());

    std::vector<FILEINFO> results;
    std::string line = console_of([&] { EXPECT_FALSE(fs.Search(results, "", true, false, false, "/0/nothing")); });
    EXPECT_EQ("ReadDirectory: Could not open directory : " + std::to_string(FR_NO_PATH) + "\n", line);
    EXPECT_EQ("/1", fs.GetPath());
}

TEST_F(Searching, RangesOfFloppies) {
    struct Case {
        int first, last;
        size_t count;
    } cases[] = {{0, -1, 5}, {1, 3, 1}, {2, 2, 0}, {3, 1, 0}, {0, 1, 2}, {3, 4, 2}};
    for (const Case& c : cases) {
        std::vector<FILEINFO> results;
        EXPECT_TRUE(fs.Search(results, "readme", true, false, false, c.first, c.last));
        EXPECT_EQ(c.count, results.size()) << c.first << ".." << c.last;
        EXPECT_EQ("/1", fs.GetPath());
    }
}

// A floppy that cannot be read gives no results and is named once in the
// search's outcome, which is its own for each search: one whose table entry
// places it past the drive's end (never taken for "/", which would search
// every floppy again for each such entry), one whose boot sector is gone.
TEST_F(Searching, EachFloppyThatCannotBeReadIsNamedOnce) {
    fs.CloseDisk();
    uint64_t entries = 0;
    {
        MyPartitionTable table;
        ASSERT_TRUE(table.OpenDisk("E"));
        entries = 512ull * table.pt_sector() + 20;
        table.CloseDisk();
    }
    const uint32_t past_end = (64u << 20) / 512 + 100;
    fixtures::write_bytes(drive.image(), entries + 12 * 1,
                          {uint8_t(past_end), uint8_t(past_end >> 8), uint8_t(past_end >> 16), uint8_t(past_end >> 24)});
    fixtures::write_bytes(drive.image(), 512ull * drive.start_sector(2), std::vector<uint8_t>(512, 0));
    ASSERT_TRUE(fs.OpenDisk("E"));
    fs.ChangeDirectory("/0");
    const std::string slot = "1|the drive's table places the floppy over the table or past the drive's end";
    const std::string no_fs = "2|the floppy holds no FAT file system that can be read";
    const std::string slot_line = "SetActivePartition error\n";
    const std::string no_fs_line = "ReadDirectory: Could not open directory : " + std::to_string(FR_NO_FILESYSTEM) + "\n";
    const std::vector<std::string> everything{"/0/docs/readme.txt", "/0/docs/sub/readme.txt", "/3/readme/",
                                              "/3/readme/readme.txt"};
    struct Case {
        const char* what;
        std::function<bool(std::vector<FILEINFO>&)> search;
        bool searched;                       // what Search returns
        std::vector<std::string> found;
        std::vector<std::string> unread;     // "floppy|why"
        std::string lines;                   // the console's
    } cases[] = {
        {"every floppy below \"/\"", [&](std::vector<FILEINFO>& r) { return fs.Search(r, "readme", true, false, false, "/"); },
         true, everything, {slot, no_fs}, slot_line + no_fs_line},
        {"the range of every floppy", [&](std::vector<FILEINFO>& r) { return fs.Search(r, "readme", true, false, false, 0, -1); },
         true, everything, {slot, no_fs}, slot_line + no_fs_line},
        {"the floppy past the drive's end", [&](std::vector<FILEINFO>& r) { return fs.Search(r, "readme", true, false, false, "/1"); },
         false, {}, {slot}, slot_line},
        {"the floppy without a file system", [&](std::vector<FILEINFO>& r) { return fs.Search(r, "readme", true, false, false, "/2"); },
         false, {}, {no_fs}, no_fs_line},
        {"a sound floppy after those", [&](std::vector<FILEINFO>& r) { return fs.Search(r, "readme", true, false, false, "/3"); },
         true, {"/3/readme/", "/3/readme/readme.txt"}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FILEINFO> results;
        bool searched = !c.searched;
        EXPECT_EQ(c.lines, console_of([&] { searched = c.search(results); }));
        EXPECT_EQ(c.searched, searched);
        EXPECT_EQ(c.found, names_of(results));
        std::vector<std::string> unread;
        for (const UnreadFloppy& u : fs.SearchUnread()) unread.push_back(std::to_string(u.floppy) + "|" + u.why);
        EXPECT_EQ(c.unread, unread);
        EXPECT_EQ("/0", fs.GetPath());
    }
}

TEST_F(Searching, AStopRequestMadeBeforeTheSearchIsKept) {
    // The folder form checks for a stop only inside its folder walk (between
    // entries), "/" and the range form between floppies too: a request made
    // before either starts ends it before it finds anything, and stays until
    // the next PrepareSearch.
    fs.PrepareSearch();
    fs.RequestStop();
    std::vector<FILEINFO> results{FILEINFO{"kept", false}};
    std::string lines = console_of([&] {
        fs.Search(results, "", true, false, false, "/0");
        fs.Search(results, "", true, false, false, "/");
        fs.Search(results, "", true, false, false, 0, -1);
    });
    EXPECT_EQ(std::vector<std::string>{"kept"}, names_of(results)) << "nothing found, nothing cleared";
    EXPECT_EQ("", lines);
    EXPECT_EQ("/1", fs.GetPath());
    fs.PrepareSearch();
    EXPECT_EQ(5u, found(true, false, false, "readme", "/").size()) << "armed again, the search runs";
}

TEST_F(Searching, AStopRequestFromAnotherThreadEndsTheSearch) {
    // Enough folders that the search is still running when asked to stop.
    for (int i = 0; i < 40; ++i) drive.mtools("mmd", 1, "::/d" + std::to_string(i));
    std::vector<FILEINFO> results;
    fs.Search(results, "", true, false, false, "/1");
    const size_t whole = results.size();
    results.clear();
    // Armed before the thread starts, so a request made at once is not lost.
    fs.PrepareSearch();
    std::atomic<bool> started{false};
    std::thread searcher([&] {
        started = true;
        for (int round = 0; round < 1000; ++round) fs.Search(results, "", true, false, false, "/1");
    });
    while (!started) std::this_thread::yield();
    fs.RequestStop();
    searcher.join();
    EXPECT_EQ("/1", fs.GetPath());
    EXPECT_LT(results.size(), 1000u * whole) << "the searches were cut short";
    for (const FILEINFO& r : results) EXPECT_EQ('/', r.name[0]);
}
