// Finding files and folders by name.
#include <atomic>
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
