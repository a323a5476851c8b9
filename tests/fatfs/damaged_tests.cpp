// A damaged floppy whose folders form a cycle: searching and folder copies
// end anyway.
#include <algorithm>

#include "fatfs_test_util.h"

namespace {

uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// The first cluster of the entry with the 8.3 name (11 bytes, blank padded)
// among the 32-byte entries of dir; 0 when there is none.
size_t entry_offset(const std::vector<uint8_t>& dir, const char* name) {
    for (size_t at = 0; at + 32 <= dir.size(); at += 32)
        if (std::equal(name, name + 11, dir.begin() + static_cast<long>(at))) return at;
    return std::string::npos;
}

}  // namespace

TEST(DamagedFloppy, FoldersInACycleDoNotRecurseWithoutEnd) {
    PreparedDrive drive(2);
    drive.mtools("mmd", 1, "::/a ::/a/b");
    drive.mtools("mcopy", 1, "'" + drive.pc_file("f.txt", "f") + "' ::/a/f.txt");
    // 1.44 MB layout: root directory at sector 19, cluster 2 at sector 33.
    const uint64_t base = static_cast<uint64_t>(drive.start_sector(1)) * 512;
    auto root = fixtures::read_bytes(drive.image(), base + 19 * 512, 14 * 512);
    size_t a = entry_offset(root, "A          ");
    ASSERT_NE(std::string::npos, a);
    uint16_t a_cluster = le16(root, a + 26);
    const uint64_t a_dir = base + (33 + a_cluster - 2) * 512ull;
    auto a_entries = fixtures::read_bytes(drive.image(), a_dir, 512);
    size_t b = entry_offset(a_entries, "B          ");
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
    EXPECT_TRUE(fs.CheckFileExists("/0/copy/b/f.txt"));
    fs.CloseDisk();
}
