// Walks through every folder a floppy holds: folders nested far deeper than
// any path limit, searched and copied on a thread with a small stack, and
// each floppy mounted once per search.
#include <pthread.h>

#include <algorithm>
#include <functional>

#include "diskio.h"
#include "fatfs_test_util.h"

namespace {

// 1.44 MB layout the partition table library formats: FATs at sectors 1 and
// 10, the root folder at 19, cluster 2 at 33, one sector per cluster.
constexpr uint64_t kFat1 = 1, kFat2 = 10, kRoot = 19, kData = 33;

// Writes the folders /D/D/.../D (levels deep) with F.TXT holding "deep" at
// the bottom straight into floppy n's bytes, one cluster per folder.
void nest_folders(PreparedDrive& drive, int n, int levels) {
    const uint64_t base = static_cast<uint64_t>(drive.start_sector(n)) * 512;
    auto put_fat = [&](uint32_t clst, uint32_t v) {
        for (uint64_t fat : {kFat1, kFat2}) fixtures::set_fat12_entry(drive.image(), base + fat * 512, clst, v);
    };
    auto entry = [](const char* name, uint8_t attr, uint32_t clst, uint32_t size) {
        std::vector<uint8_t> e(32, 0);
        std::copy(name, name + 11, e.begin());
        e[11] = attr;
        e[26] = uint8_t(clst);
        e[27] = uint8_t(clst >> 8);
        for (int i = 0; i < 4; ++i) e[28 + i] = uint8_t(size >> (8 * i));
        return e;
    };
    // The root's first free entry (after the label).
    auto root = fixtures::read_bytes(drive.image(), base + kRoot * 512, 512);
    size_t free_at = 0;
    while (root[free_at] != 0) free_at += 32;
    fixtures::write_bytes(drive.image(), base + kRoot * 512 + free_at, entry("D          ", 0x10, 2, 0));
    const uint32_t file_cluster = 2 + static_cast<uint32_t>(levels);
    for (int i = 0; i < levels; ++i) {
        uint32_t here = 2 + static_cast<uint32_t>(i), parent = i == 0 ? 0 : here - 1;
        std::vector<uint8_t> dir(512, 0);
        auto add = [&](size_t at, const std::vector<uint8_t>& e) { std::copy(e.begin(), e.end(), dir.begin() + at); };
        add(0, entry(".          ", 0x10, here, 0));
        add(32, entry("..         ", 0x10, parent, 0));
        if (i + 1 < levels)
            add(64, entry("D          ", 0x10, here + 1, 0));
        else
            add(64, entry("F       TXT", 0x20, file_cluster, 4));
        fixtures::write_bytes(drive.image(), base + (kData + here - 2) * 512, dir);
        put_fat(here, 0xFFF);
    }
    std::vector<uint8_t> data(512, 0);
    std::copy_n("deep", 4, data.begin());
    fixtures::write_bytes(drive.image(), base + (kData + file_cluster - 2) * 512, data);
    put_fat(file_cluster, 0xFFF);
}

// Runs fn on a thread with a stack of the given size.
void on_small_stack(size_t bytes, std::function<void()> fn) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    auto run = [](void* arg) -> void* {
        (*static_cast<std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(0, pthread_create(&thread, &attr, run, &fn));
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

}  // namespace

TEST(FolderWalks, FoldersNestedDeeperThanAnyPathLimitAreAllReached) {
    constexpr int kLevels = 400;
    PreparedDrive drive(3);
    nest_folders(drive, 1, kLevels);
    std::string deepest = "/1";
    for (int i = 0; i < kLevels; ++i) deepest += "/D";
    // mtools, reading on its own, finds the file at the bottom.
    std::string listing = drive.mtools("mdir -/ -b", 1, "::/");
    ASSERT_NE(std::string::npos, listing.find("/D/D/D/D/F.TXT")) << listing.substr(0, 2000);

    FatFs fs;
    ASSERT_TRUE(fs.OpenDisk("E"));
    std::vector<FILEINFO> results;
    bool copied = false;
    // 64 KiB: far less than a walk costs that keeps each level on the stack.
    on_small_stack(64 << 10, [&] {
        fs.Search(results, "f.txt", true, true, false, "/1");
        copied = fs.CopyFolderInternal("/1/D", "/2/D", false);
    });
    EXPECT_EQ(std::vector<std::string>{deepest + "/F.TXT"}, names_of(results));
    EXPECT_TRUE(copied);
    results.clear();
    EXPECT_TRUE(fs.Search(results, "", true, false, false, "/2"));
    EXPECT_EQ(kLevels + 1u, results.size()) << "every folder and the file, copied";
    FIL f;
    std::string copy_of_deepest = "/2" + deepest.substr(2) + "/F.TXT";
    ASSERT_TRUE(fs.OpenFile(copy_of_deepest, f, FA_READ));
    char text[5] = {};
    EXPECT_TRUE(fs.ReadFile(f, text, 4));
    fs.CloseFile(f);
    EXPECT_STREQ("deep", text);
    fs.CloseDisk();
}

TEST(FolderWalks, EachFloppyIsMountedOncePerSearch) {
    PreparedDrive drive(3);
    std::string folders;
    for (int i = 0; i < 30; ++i) folders += " ::/f" + std::to_string(i) + " ::/f" + std::to_string(i) + "/sub";
    drive.mtools("mmd", 1, folders);
    drive.mtools("mmd", 2, "::/a ::/a/b ::/a/b/c");
    FatFs fs;
    ASSERT_TRUE(fs.OpenDisk("E"));
    // A mount reads the floppy's boot sector: count those reads.
    auto boot_reads = [&](std::function<void()> fn) {
        diskio_test::log_transfers(true);
        fn();
        std::vector<int> reads(3, 0);
        for (const auto& t : diskio_test::logged())
            for (int n = 0; n < 3; ++n)
                if (t.op == diskio_test::kRead && t.offset == drive.start_sector(n) * 512ull) ++reads[n];
        diskio_test::log_transfers(false);
        return reads;
    };
    std::vector<FILEINFO> results;
    EXPECT_EQ((std::vector<int>{0, 1, 0}), boot_reads([&] { fs.Search(results, "sub", true, false, false, "/1"); }));
    EXPECT_EQ(30u, results.size());
    EXPECT_EQ((std::vector<int>{1, 1, 1}), boot_reads([&] { fs.Search(results, "", true, false, false, "/"); }));
    EXPECT_EQ((std::vector<int>{1, 1, 1}), boot_reads([&] { fs.Search(results, "", true, false, false, 0, -1); }));
    EXPECT_EQ((std::vector<int>{0, 0, 1}), boot_reads([&] { fs.Search(results, "c", true, false, false, "/2/a"); }));
    fs.CloseDisk();
}

TEST(FolderWalks, SearchPrintsEachLineOnce) {
    PreparedDrive drive(3);
    FatFs fs;
    ASSERT_TRUE(fs.OpenDisk("E"));
    std::vector<FILEINFO> results;
    EXPECT_EQ("SetActivePartition error\n",
              console_of([&] { fs.Search(results, "x", true, false, false, "/7"); }));
    EXPECT_EQ("ReadDirectory: Could not open directory : " + std::to_string(FR_NO_PATH) + "\n",
              console_of([&] { fs.Search(results, "x", true, false, false, "/1/none"); }));
    fs.CloseDisk();
}
