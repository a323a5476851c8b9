// Damaged floppies whose folders form a cycle, or reach one folder by more
// than one path: searching and folder copies go into each folder once.
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "fatfs_test_util.h"

TEST(DamagedFloppy, FoldersInACycleDoNotRecurseWithoutEnd) {
    PreparedDrive drive(2);
    drive.mtools("mmd", 1, "::/a ::/a/b");
    drive.mtools("mcopy", 1, "'" + drive.pc_file("f.txt", "f") + "' ::/a/f.txt");
    // 1.44 MB layout: root directory at sector 19, cluster 2 at sector 33.
    const uint64_t base = static_cast<uint64_t>(drive.start_sector(1)) * 512;
    auto root = fixtures::read_bytes(drive.image(), base + 19 * 512, 14 * 512);
    size_t a = fixtures::entry_offset(root, "A          ");
    ASSERT_NE(std::string::npos, a);
    uint16_t a_cluster = fixtures::first_cluster(root, a);
    const uint64_t a_dir = base + (33 + a_cluster - 2) * 512ull;
    auto a_entries = fixtures::read_bytes(drive.image(), a_dir, 512);
    size_t b = fixtures::entry_offset(a_entries, "B          ");
    ASSERT_NE(std::string::npos, b);
    // /a/b now is /a itself.
    fixtures::write_bytes(drive.image(), a_dir + b + 26,
                          {static_cast<uint8_t>(a_cluster), static_cast<uint8_t>(a_cluster >> 8)});

    FatFs fs;
    ASSERT_TRUE(fs.OpenDisk("E"));
    std::vector<FILEINFO> results;
    EXPECT_TRUE(fs.Search(results, "f.txt", true, true, false, "/1"));
    auto names = names_of(results);
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "/1/a/f.txt"));
    EXPECT_LT(results.size(), 200u) << "the cycle is followed a bounded number of times";
    EXPECT_EQ("/", fs.GetPath());

    EXPECT_TRUE(fs.CopyFolderInternal("/1/a", "/0/copy", false));
    EXPECT_TRUE(fs.CheckFileExists("/0/copy/f.txt"));
    EXPECT_FALSE(fs.IsDirectory("/0/copy/b")) << "b is /a itself, which is being copied already";
    fs.CloseDisk();
}

TEST(DamagedFloppy, AFolderReachedByTwoPathsIsEnteredOnce) {
    // A ladder: /d/x/x/.../x/f.txt, each level with a second entry y that
    // points at the same folder as its x. Following both at every level
    // would visit 2^levels folders.
    constexpr int kLevels = 8;
    PreparedDrive drive(2);
    std::string folders = "::/d";
    for (std::string at = "::/d"; at.size() < 4 + 2 * kLevels; at += "/x") folders += " " + at + "/x " + at + "/y";
    drive.mtools("mmd", 1, folders);
    std::string deepest = "/d";
    for (int i = 0; i < kLevels; ++i) deepest += "/x";
    drive.mtools("mcopy", 1, "'" + drive.pc_file("f.txt", "f") + "' ::" + deepest + "/f.txt");
    const uint64_t base = static_cast<uint64_t>(drive.start_sector(1)) * 512;
    auto root = fixtures::read_bytes(drive.image(), base + 19 * 512, 14 * 512);
    size_t d = fixtures::entry_offset(root, "D          ");
    ASSERT_NE(std::string::npos, d);
    uint16_t cluster = fixtures::first_cluster(root, d);
    for (int i = 0; i < kLevels; ++i) {
        const uint64_t dir = base + (33 + cluster - 2) * 512ull;
        auto entries = fixtures::read_bytes(drive.image(), dir, 512);
        size_t x = fixtures::entry_offset(entries, "X          "), y = fixtures::entry_offset(entries, "Y          ");
        ASSERT_NE(std::string::npos, x);
        ASSERT_NE(std::string::npos, y);
        cluster = fixtures::first_cluster(entries, x);
        fixtures::write_bytes(drive.image(), dir + y + 26,
                              {static_cast<uint8_t>(cluster), static_cast<uint8_t>(cluster >> 8)});
    }

    FatFs fs;
    ASSERT_TRUE(fs.OpenDisk("E"));
    // d, an x and a y on every level, and f.txt at the bottom, each once.
    const size_t expected = 1 + 2 * kLevels + 1;
    std::vector<FILEINFO> results;
    EXPECT_TRUE(fs.Search(results, "", true, false, false, "/1"));
    auto names = names_of(results);
    EXPECT_EQ(expected, results.size());
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "/1" + deepest + "/f.txt"));

    EXPECT_TRUE(fs.CopyFolderInternal("/1/d", "/0/copy", false));
    results.clear();
    EXPECT_TRUE(fs.Search(results, "", true, false, false, "/0/copy"));
    EXPECT_EQ(kLevels + 1u, results.size()) << "x on every level and f.txt at the bottom; the y folders left out";
    EXPECT_TRUE(fs.CheckFileExists("/0/copy" + deepest.substr(2) + "/f.txt"));
    EXPECT_EQ("/", fs.GetPath());
    fs.CloseDisk();
}

TEST(DamagedFloppyDeathTest, AFileClaimingFourGibibytesIsNoCrash) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit a limited address space";
#else
    PreparedDrive drive(2);
    drive.mtools("mcopy", 1, "'" + drive.pc_file("f.txt", "f") + "' ::/f.txt");
    // 1.44 MB layout: the root directory at sector 19; F.TXT follows the label.
    const uint64_t root_at = static_cast<uint64_t>(drive.start_sector(1)) * 512 + 19 * 512;
    size_t f = fixtures::entry_offset(fixtures::read_bytes(drive.image(), root_at, 14 * 512), "F       TXT");
    ASSERT_NE(std::string::npos, f);
    fixtures::write_bytes(drive.image(), root_at + f + 28, {0xFF, 0xFF, 0xFF, 0xFF});

    FatFs fs;
    ASSERT_TRUE(fs.OpenDisk("E"));
    // Where 4 GiB cannot be had, a copy that sizes its buffer by the entry
    // must fail, not end the program.
    auto copy_in_little_room = [&] {
        unsigned long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit;
        limit.rlim_cur = limit.rlim_max = pages * 4096ull + (1ull << 30);
        setrlimit(RLIMIT_AS, &limit);
        std::_Exit(fs.CopyFileInternal("/1/f.txt", "/0/f.txt", false) ? 1 : 0);
    };
    EXPECT_EXIT(copy_in_little_room(), testing::ExitedWithCode(0), "");
    fs.CloseDisk();
#endif
}

namespace {

// Sets FAT entry clst of the 1.44 MB floppy at byte base to v, in both copies.
void set_fat12(const std::string& image, uint64_t base, uint32_t clst, uint32_t v) {
    for (uint64_t fat : {1u, 10u}) fixtures::set_fat12_entry(image, base + fat * 512, clst, v);
}

}  // namespace

TEST(DamagedFloppy, FilesWhoseChainsDisagreeWithTheirSizeAreNotCopied) {
    PreparedDrive drive(2);
    drive.mtools("mcopy", 1, "'" + drive.pc_file("two.bin", std::string(1024, 't')) + "' ::/two.bin");
    const uint64_t base = static_cast<uint64_t>(drive.start_sector(1)) * 512;
    const uint64_t root_at = base + 19 * 512;
    size_t e = fixtures::entry_offset(fixtures::read_bytes(drive.image(), root_at, 14 * 512), "TWO     BIN");
    ASSERT_NE(std::string::npos, e);
    const uint16_t first = fixtures::first_cluster(fixtures::read_bytes(drive.image(), root_at + e, 32), 0);
    auto size_bytes = [](uint32_t v) {
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    struct Case {
        const char* what;
        uint32_t size;
        bool loop;  // the second cluster leads back to the first
    } cases[] = {
        {"two clusters that loop, a size of 1,000,000", 1000000, true},
        {"a chain longer than the size", 512, false},
        {"a chain shorter than the size", 1536, false},
        {"a size of 4 GiB", 0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        fixtures::write_bytes(drive.image(), root_at + e + 28, size_bytes(c.size));
        set_fat12(drive.image(), base, first + 1u, c.loop ? first : 0xFFF);
        FatFs fs;
        ASSERT_TRUE(fs.OpenDisk("E"));
        FIL f;
        ASSERT_TRUE(fs.OpenFile("/1/two.bin", f, FA_READ)) << c.what;
        std::vector<char> buffer(std::min<uint32_t>(c.size, 2 << 20));
        EXPECT_FALSE(fs.ReadFile(f, buffer.data(), static_cast<unsigned>(buffer.size()))) << c.what;
        fs.CloseFile(f);
        EXPECT_FALSE(fs.CopyFileInternal("/1/two.bin", "/0/two.bin", false)) << c.what;
        EXPECT_EQ(FR_INT_ERR, fs.GetLastErrorCode()) << c.what;
        EXPECT_FALSE(fs.CheckFileExists("/0/two.bin")) << c.what << ": nothing written";
        fs.CloseDisk();
    }
}

TEST(DamagedFloppy, AFolderWhoseChainLoopsIsCopiedUpToTheLoop) {
    PreparedDrive drive(2);
    drive.mtools("mmd", 1, "::/loop");
    std::string f = drive.pc_file("f", "f");
    // The two dot entries and 30 files fill the folder's two clusters, with
    // no end marker; the second is then made to lead back to the first.
    for (int i = 0; i < 30; ++i) drive.mtools("mcopy", 1, "'" + f + "' ::/loop/F" + std::to_string(i) + ".TXT");
    const uint64_t base = static_cast<uint64_t>(drive.start_sector(1)) * 512;
    auto root = fixtures::read_bytes(drive.image(), base + 19 * 512, 14 * 512);
    size_t at = fixtures::entry_offset(root, "LOOP       ");
    ASSERT_NE(std::string::npos, at);
    const uint16_t first = fixtures::first_cluster(root, at);
    // Follow the folder's chain to its second cluster.
    auto fat = fixtures::read_bytes(drive.image(), base + 512, 9 * 512);
    auto next_of = [&](uint16_t c) {
        uint16_t v = fixtures::le16(fat, c + c / 2);
        return static_cast<uint16_t>(c & 1 ? v >> 4 : v & 0xFFF);
    };
    const uint16_t second = next_of(first);
    ASSERT_LT(second, 0xFF8) << "the folder takes two clusters";
    ASSERT_GE(next_of(second), 0xFF8) << "and no more";
    ASSERT_NE(0, fixtures::read_bytes(drive.image(), base + (33 + second - 2) * 512ull + 15 * 32, 1)[0])
        << "its last entry is taken";
    set_fat12(drive.image(), base, second, first);

    FatFs fs;
    ASSERT_TRUE(fs.OpenDisk("E"));
    std::vector<FILEINFO> listing;
    ASSERT_TRUE(fs.ReadDirectory("/1/loop", listing, false));
    EXPECT_EQ(31u, listing.size()) << "'..' and 30 files, each once";
    EXPECT_TRUE(fs.CopyFolderInternal("/1/loop", "/0/loop", false));
    ASSERT_TRUE(fs.ReadDirectory("/0/loop", listing, false));
    EXPECT_EQ(31u, listing.size());
    fs.CloseDisk();
}

TEST(DamagedFloppy, AFolderCopyNeverGoesIntoItsOwnCopies) {
    // /a/b names the first free cluster (its own chain was lost, say), where
    // the copy of /a makes its folder: /a/b becomes the copy being made.
    PreparedDrive drive(2);
    drive.mtools("mmd", 1, "::/a ::/a/b");
    const uint64_t base = static_cast<uint64_t>(drive.start_sector(1)) * 512;
    auto root = fixtures::read_bytes(drive.image(), base + 19 * 512, 14 * 512);
    size_t a = fixtures::entry_offset(root, "A          ");
    ASSERT_NE(std::string::npos, a);
    const uint64_t a_dir = base + (33 + fixtures::first_cluster(root, a) - 2) * 512ull;
    size_t b = fixtures::entry_offset(fixtures::read_bytes(drive.image(), a_dir, 512), "B          ");
    ASSERT_NE(std::string::npos, b);
    auto fat = fixtures::read_bytes(drive.image(), base + 512, 9 * 512);
    uint16_t free_cluster = 2;
    while (uint16_t(fixtures::le16(fat, free_cluster + free_cluster / 2) >> (free_cluster & 1 ? 4 : 0) & 0xFFF) != 0)
        ++free_cluster;
    fixtures::write_bytes(drive.image(), a_dir + b + 26, {uint8_t(free_cluster), uint8_t(free_cluster >> 8)});

    FatFs fs;
    ASSERT_TRUE(fs.OpenDisk("E"));
    EXPECT_TRUE(fs.CopyFolderInternal("/1/a", "/1/copy", false));
    std::vector<FILEINFO> results;
    EXPECT_TRUE(fs.Search(results, "", true, false, false, "/1/copy"));
    EXPECT_EQ(std::vector<std::string>{}, names_of(results)) << "b is the copy being made";
    fs.CloseDisk();
}

// Replacing a file makes room by the clusters its chain holds, whatever its
// size field says: a refused copy leaves the whole floppy as it was.
TEST(DamagedFloppy, ReplacingAFileCountsTheClustersOfItsChainNotItsSize) {
    PreparedDrive drive(2);
    // a.txt holds 3 clusters of one sector; the filler leaves 4 free.
    drive.mtools("mcopy", 1, "'" + drive.pc_file("old.txt", std::string(1500, 'o')) + "' ::/a.txt");
    drive.mtools("mcopy", 1, "'" + drive.pc_file("filler.bin", std::string(2840 * 512, 'f')) + "' ::/filler.bin");
    const uint64_t base = static_cast<uint64_t>(drive.start_sector(1)) * 512;
    const uint64_t root_at = base + 19 * 512;
    const size_t e = fixtures::entry_offset(fixtures::read_bytes(drive.image(), root_at, 14 * 512), "A       TXT");
    ASSERT_NE(std::string::npos, e);
    const uint16_t first = fixtures::first_cluster(fixtures::read_bytes(drive.image(), root_at + e, 32), 0);
    const std::string seven(7 * 512, 's'), eight(7 * 512 + 1, 'e');
    struct Case {
        const char* what;
        uint32_t size;        // a.txt's size field
        bool loop;            // its last cluster leads back to the first
        const std::string* content;
        bool fits;
    } cases[] = {
        {"a size of nearly 4 GiB", 0xFFFFFFF0u, false, &eight, false},
        {"a chain that loops, counted once", 1500, true, &eight, false},
        {"a size of 0 over 3 clusters", 0, false, &seven, true},
    };
    const auto sound = fixtures::read_bytes(drive.image(), base, 1474560);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::write_bytes(drive.image(), base, sound);
        fixtures::write_bytes(drive.image(), root_at + e + 28,
                              {uint8_t(c.size), uint8_t(c.size >> 8), uint8_t(c.size >> 16), uint8_t(c.size >> 24)});
        if (c.loop) set_fat12(drive.image(), base, first + 2u, first);
        const auto before = fixtures::read_bytes(drive.image(), base, 1474560);
        FatFs fs;
        ASSERT_TRUE(fs.OpenDisk("E"));
        const bool copied = fs.CopyFileToFloppy(drive.pc_file("new.txt", *c.content), "/1/a.txt", true);
        EXPECT_EQ(c.fits, copied) << fs.GetLastErrorString();
        if (c.fits) {
            EXPECT_EQ(0u, fs.GetFreeSpace());
            EXPECT_TRUE(*c.content == drive.read_back(1, "/a.txt"));
            EXPECT_EQ(std::vector<std::string>{}, drive.fsck(1));
        } else {
            EXPECT_EQ(ERR_NO_SPACE, fs.GetLastErrorCode());
            EXPECT_TRUE(before == fixtures::read_bytes(drive.image(), base, 1474560)) << "the floppy is as it was";
        }
        fs.CloseDisk();
    }
}
