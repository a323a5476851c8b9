// The checker over bytes, where the program cannot show it: boot sectors
// with each field wrong, a floppy whose folder cannot be read, and tables
// with every field wrong in turn.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "fat_check.h"
#include "floppy_cases.h"

using floppy_cases::Finding;

namespace {

// Reads floppy n of the drive image as the shell tool reads a slot.
struct SlotReader {
    // Descriptor of the open drive image; it is owned and closed by whoever builds the reader.
    int fd;
    // Byte offset of the slot within the image, added to every offset the checker asks for.
    uint64_t start;
    bool operator()(uint64_t offset, void* buffer, size_t count) const {
        // Only a read that fills all `count` bytes counts as success, so a short read at the
        // image's end reports failure just as an error does.
        return pread(fd, buffer, count, static_cast<off_t>(start + offset)) == static_cast<ssize_t>(count);
    }
};

// Reduces problems to (where, kind) pairs and sorts them, so tests compare findings without
// depending on the order the checker reports them in.
std::vector<Finding> findings(const std::vector<fat_check::Problem>& problems) {
    std::vector<Finding> out;
    for (const auto& p : problems) out.push_back({p.where, p.kind});
    std::sort(out.begin(), out.end());
    return out;
}

// One indented line per problem with its full text, appended to assertion messages so a failure
// shows everything the checker said.
std::string texts(const std::vector<fat_check::Problem>& problems) {
    std::string out;
    for (const auto& p : problems) out += "\n  " + p.where + ": " + p.what + " [" + p.kind + "]";
    return out;
}

// Checks floppy `n` as a 1.44M slot (1,474,560 bytes) starting at `start_sector`; the descriptor
// is closed once the report is built, since the reader is not used after `check_floppy` returns.
fat_check::FloppyReport check(const PreparedDrive& drive, int n, uint64_t start_sector) {
    int fd = open(drive.image().c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    auto report = fat_check::check_floppy(SlotReader{fd, start_sector * 512}, 1474560, n);
    close(fd);
    return report;
}

}  // namespace

// Each case overwrites one boot-sector field at its standard offset and expects a single
// boot-sector problem with the walk skipped; the saved bytes are written back after each case, so
// every case starts from a sound floppy.
TEST(FatCheck, AFloppyThatCannotBeMountedIsReportedAndNotWalked) {
    PreparedDrive drive(1);
    const uint64_t at = uint64_t(drive.start_sector(0)) * 512;
    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
        const char* text;
    } cases[] = {
        {"no sector size", 11, {0, 0}, "bytes per sector 0, must be 512, 1024, 2048 or 4096"},
        {"three sectors per cluster", 13, {3}, "sectors per cluster 3, must be a power of two from 1 to 128"},
        {"no reserved sector", 14, {0, 0}, "reserved sectors 0, must be at least 1"},
        {"no FAT", 16, {0}, "FAT count 0, must be at least 1"},
        {"no root folder", 17, {0, 0}, "root folder entries 0, a FAT12 volume needs some"},
        {"no sectors", 19, {0, 0}, "total sectors 0"},
        {"more sectors than the slot",
         19,
         {0x41, 0x0B},
         "total sectors 2,881 (1,475,072 bytes) reach past the end of its slot (1,474,560 bytes)"},
        {"a FAT too small", 22, {2, 0}, "FAT size 2 sectors, too small for its 2,861 clusters"},
    };
    for (const Case& c : cases) {
        // Saved before patching so the restore at the end of the loop returns the exact original
        // bytes.
        auto saved = fixtures::read_bytes(drive.image(), at + c.offset, c.bytes.size());
        fixtures::write_bytes(drive.image(), at + c.offset, c.bytes);
        auto report = check(drive, 0, drive.start_sector(0));
        EXPECT_FALSE(report.mounted) << c.what;
        ASSERT_EQ(1u, report.problems.size()) << c.what << texts(report.problems);
        EXPECT_EQ("boot sector", report.problems[0].where) << c.what;
        EXPECT_EQ(c.text, report.problems[0].what) << c.what;
        fixtures::write_bytes(drive.image(), at + c.offset, saved);
    }
    // Confirms the restores left the floppy as sound as it was prepared.
    EXPECT_TRUE(check(drive, 0, drive.start_sector(0)).problems.empty());
}

TEST(FatCheck, AFolderThatCannotBeReadIsReportedAndTheWalkGoesOn) {
    PreparedDrive drive(1);
    drive.mtools("mmd", 0, "::/A ::/B");
    drive.mtools("mcopy", 0, "'" + drive.pc_file("f", "f") + "' ::/B/F.TXT");
    // Twenty empty files: A's first cluster holds its dot entries and 14 of
    // them, its second cluster the other 6.
    std::string empty = drive.pc_file("empty", "");
    for (int i = 0; i < 20; ++i) drive.mtools("mcopy", 0, "'" + empty + "' ::/A/F" + std::to_string(i) + ".TXT");
    int fd = open(drive.image().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const uint64_t start = uint64_t(drive.start_sector(0)) * 512;
    // Cluster 2 is A's.
    auto read = [&](uint64_t offset, void* buffer, size_t count) {
        // On the 1.44M layout the data area starts at sector 33, so this offset is cluster 2, A's
        // first cluster; failing only this read makes A unreadable while its second cluster and B
        // stay readable.
        if (offset == 33 * 512) return false;
        return SlotReader{fd, start}(offset, buffer, count);
    };
    auto report = fat_check::check_floppy(read, 1474560, 0);
    close(fd);
    EXPECT_EQ((std::vector<Finding>{{"/0/A", "unreadable"}}), findings(report.problems))
        << texts(report.problems);
    EXPECT_EQ(3u, report.folders) << "the root, A and B";
    // The 14 files in A's first cluster are lost with the failed read; the 6 in its second cluster
    // and B/F.TXT are still counted.
    EXPECT_EQ(6u + 1, report.files) << "the files in A's second cluster, and B/F.TXT";
}

TEST(FatCheck, TableFields) {
    // One table of 3 floppies of 1.44M on a drive of 20000 sectors, broken
    // one field at a time.
    auto sound = [] {
        // Zero-initialised, so `active_entry` starts at 0 and unused entries are empty.
        PartitionTableBlock t{};
        t.magic = PARTITION_TABLE_MAGIC;
        t.header_size = 20;
        t.version = 1;
        t.entry_count = 3;
        // Entries start 3072 sectors apart and hold 2880 sectors each (2880 × 512 = 1,474,560
        // bytes, a 1.44M floppy), numbered by their index.
        for (uint32_t i = 0; i < 3; ++i) t.entries[i] = {i * 3072, 2880, i};
        return t;
    };
    // 20000 − 25 = 19975, so a table of 25 sectors at the drive's end is where "into the table"
    // places its limit.
    const uint64_t disk = 20000;  // the table from sector 19975
    struct Case {
        const char* what;
        std::function<void(PartitionTableBlock&)> change;
        std::vector<std::string> texts;  // "where: what"
    } cases[] = {
        {"sound", [](PartitionTableBlock&) {}, {}},
        {"another magic",
         [](PartitionTableBlock& t) { t.magic = 0x12345678; },
         {"table: no floppy table: its magic is 0x12345678, not 0xAFED5EA7"}},
        {"header and version",
         [](PartitionTableBlock& t) { t.header_size = 24, t.version = 2; },
         {"table: header size 24, must be 20", "table: version 2, must be 1"}},
        {"too many entries",
         [](PartitionTableBlock& t) { t.entry_count = 5000; },
         {"table: 5,000 floppies, more than the 1,024 a table holds; its entries are not read"}},
        {"active past the entries",
         [](PartitionTableBlock& t) { t.active_entry = 3; },
         {"table: active floppy 3 is not one of its floppies (0 to 2)"}},
        {"active in an empty table",
         [](PartitionTableBlock& t) { t.entry_count = 0, t.active_entry = 1; },
         {"table: active floppy 1 is not one of its floppies (it has none)"}},
        {"a wrong number",
         [](PartitionTableBlock& t) { t.entries[1].number = 7; },
         {"entry 1: number 7, must be its index 1"}},
        {"a size of no floppy",
         [](PartitionTableBlock& t) { t.entries[2].sector_count = 2000; },
         {"entry 2: size 1,024,000 bytes (2,000 sectors), none of the floppy sizes 720K, 1.20M and 1.44M"}},
        {"past the drive",
         [](PartitionTableBlock& t) { t.entries[2].start_sector = 19000; },
         {"entry 2: sectors 19,000 to 21,879 lie beyond the end of the drive (20,000 sectors)"}},
        {"into the table",
         [](PartitionTableBlock& t) { t.entries[2].start_sector = 17100; },
         {"entry 2: sectors 17,100 to 19,979 reach into the table, from sector 19,975"}},
        {"overlapping",
         [](PartitionTableBlock& t) { t.entries[1].start_sector = 2000; },
         {"entry 0: sectors 0 to 2,879 overlap entry 1 (sectors 2,000 to 4,879)"}},
        {"overlapping out of order",
         [](PartitionTableBlock& t) { t.entries[0].start_sector = 6200; },
         {"entry 2: sectors 6,144 to 9,023 overlap entry 0 (sectors 6,200 to 9,079)"}},
    };
    // Each case changes a fresh sound table, so only its own change can raise problems. For
    // example, entry 2 moved to 19000 spans 19000 + 2880 − 1 = 21879, past the 20000-sector drive.
    for (const Case& c : cases) {
        PartitionTableBlock t = sound();
        c.change(t);
        auto report = fat_check::check_table(t, disk, 512);
        std::vector<std::string> got;
        for (const auto& p : report.problems) got.push_back(p.where + ": " + p.what);
        EXPECT_EQ(c.texts, got) << c.what;
    }
    // Entry 2 lies past the drive's end, so the per-entry `readable` flags mark only it unreadable
    // while entries 0 and 1 stay readable.
    auto beyond = sound();
    beyond.entries[2].start_sector = 19000;
    EXPECT_EQ((std::vector<bool>{true, true, false}), fat_check::check_table(beyond, disk, 512).readable);
}
