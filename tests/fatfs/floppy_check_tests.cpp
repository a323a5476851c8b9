// The floppy checker over bytes, where the shell tool cannot show it: boot
// sectors with each field wrong, a floppy whose folder cannot be read.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "floppy_check.h"
#include "floppy_cases.h"

using floppy_cases::Finding;

namespace {

// Reads floppy n of the drive image as the shell tool reads a slot.
struct SlotReader {
    int fd;
    uint64_t start;
    // start is the slot's byte offset in the image; every offset the checker asks for is added to
    // it.
    bool operator()(uint64_t offset, void* buffer, size_t count) const {
        // Succeeds only when pread returns the full count. A short read or an error counts as a
        // failed read.
        return pread(fd, buffer, count, static_cast<off_t>(start + offset)) == static_cast<ssize_t>(count);
    }
};

// Keeps where and kind and drops the text, then sorts, so the result compares with numbered()
// directly.
std::vector<Finding> findings(const std::vector<fat_check::Problem>& problems) {
    std::vector<Finding> out;
    for (const auto& p : problems) out.push_back({p.where, p.kind});
    std::sort(out.begin(), out.end());
    return out;
}

// One line per problem, used only to make failure messages readable.
std::string texts(const std::vector<fat_check::Problem>& problems) {
    std::string out;
    for (const auto& p : problems) out += "\n  " + p.where + ": " + p.what + " [" + p.kind + "]";
    return out;
}

// The image is opened read-only, so this check path cannot write to it.
fat_check::FloppyReport check(const PreparedDrive& drive, int n, uint64_t start_sector) {
    int fd = open(drive.image().c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    // 1,474,560 bytes is 2880 × 512, one 1.44M slot. The descriptor is closed before the report is
    // returned.
    auto report = fat_check::check_floppy(SlotReader{fd, start_sector * 512}, 1474560, n);
    close(fd);
    return report;
}

}  // namespace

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
        {"a FAT of one sector", 22, {1, 0}, "FAT size 1 sector, too small for its 2,863 clusters"},
    };
    // Each case patches one boot-sector field, checks, and then restores the saved bytes, so every
    // case starts from a sound floppy.
    for (const Case& c : cases) {
        // The original bytes are saved before the patch overwrites them.
        auto saved = fixtures::read_bytes(drive.image(), at + c.offset, c.bytes.size());
        fixtures::write_bytes(drive.image(), at + c.offset, c.bytes);
        auto report = check(drive, 0, drive.start_sector(0));
        EXPECT_FALSE(report.mounted) << c.what;
        ASSERT_EQ(1u, report.problems.size()) << c.what << texts(report.problems);
        EXPECT_EQ("boot sector", report.problems[0].where) << c.what;
        EXPECT_EQ(c.text, report.problems[0].what) << c.what;
        fixtures::write_bytes(drive.image(), at + c.offset, saved);
    }
    // After all restores the floppy checks clean, which proves each restore was whole.
    EXPECT_TRUE(check(drive, 0, drive.start_sector(0)).problems.empty());
}

TEST(FatCheck, AFolderThatCannotBeReadIsReportedAndTheWalkGoesOn) {
    PreparedDrive drive(1);
    drive.mtools("mmd", 0, "::/A ::/B");
    drive.mtools("mcopy", 0, "'" + drive.pc_file("f", "f") + "' ::/B/F.TXT");
    // Twenty empty files: A's first cluster holds its dot entries and 14 of
    // them, its second cluster the other 6.
    std::string empty = drive.pc_file("empty", "");
    // The empty files cost no data clusters, only folder entries in A.
    for (int i = 0; i < 20; ++i) drive.mtools("mcopy", 0, "'" + empty + "' ::/A/F" + std::to_string(i) + ".TXT");
    int fd = open(drive.image().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const uint64_t start = uint64_t(drive.start_sector(0)) * 512;
    // Cluster 2 is A's.
    auto read = [&](uint64_t offset, void* buffer, size_t count) {
        // Byte 33 × 512 is the start of cluster 2, A's first cluster. Only that read fails; every
        // other read passes through to the image.
        if (offset == 33 * 512) return false;
        return SlotReader{fd, start}(offset, buffer, count);
    };
    // Checks the slot with the reader alone and no drive object, so paths carry floppy number 0.
    auto report = fat_check::check_floppy(read, 1474560, 0);
    close(fd);
    EXPECT_EQ((std::vector<Finding>{{"/0/A", "unreadable"}}), findings(report.problems))
        << texts(report.problems);
    EXPECT_EQ(3u, report.folders) << "the root, A and B";
    EXPECT_EQ(6u + 1, report.files) << "the files in A's second cluster, and B/F.TXT";
}

TEST(FatCheck, TheFloppiesOfAnOpenDriveReadThroughTheDriveObject) {
    // Floppy 1 cross-linked, floppy 3's entry past the end of the drive.
    PreparedDrive drive(4, 16ull << 20);
    // Entry 0 is the cross-linked case.
    const floppy_cases::Damage& cross = floppy_cases::damages()[0];
    cross.make(drive, 1);
    uint64_t table = 0;
    {
        MyPartitionTable pt;
        ASSERT_TRUE(pt.OpenDisk("E"));
        table = pt.pt_sector() * 512;
        pt.CloseDisk();
    }
    // Entry 3's start field at table + 56 becomes 0x00010000 in little-endian order. That is
    // sector 65,536, or 32 MiB, past the end of the 16 MiB drive.
    fixtures::write_bytes(drive.image(), table + 20 + 12 * 3, {0x00, 0x00, 0x01, 0x00});  // sector 65,536
    // A snapshot of the whole image, compared at the end to show the check wrote nothing.
    const std::string before = fixtures::slurp(drive.image());

    FatFs fs;
    ASSERT_TRUE(fs.OpenDisk("E"));
    // A current path inside a floppy, so the test can show that the check restores it.
    ASSERT_TRUE(fs.ChangeDirectory("/2"));
    const fat_check::TableReport table_report = fat_check::check_table(fs);
    EXPECT_EQ(4u, table_report.floppies);
    EXPECT_EQ((std::vector<bool>{true, true, true, false}), table_report.readable);

    struct Seen {
        int number;
        unsigned done, total;
        std::vector<Finding> findings;
    };
    std::vector<Seen> seen;
    auto collect = [&seen](const fat_check::FloppyChecked& c) {
        seen.push_back({c.number, c.done, c.total, findings(c.report.problems)});
        return true;
    };
    // Floppies 0 to 3, both ends included, so four are checked.
    EXPECT_EQ(4u, fat_check::check_floppies(fs, 0, 3, collect));
    ASSERT_EQ(4u, seen.size());
    const std::vector<std::vector<Finding>> expected = {
        {}, floppy_cases::numbered(cross.floppy, 1), {}, {{"entry 3", "unreadable"}}};
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(n, seen[n].number);
        EXPECT_EQ(unsigned(n + 1), seen[n].done);
        EXPECT_EQ(4u, seen[n].total);
        EXPECT_EQ(expected[n], seen[n].findings) << "floppy " << n;
    }
    EXPECT_EQ("FLOPPY03", fat_check::check_floppy(fs, 2).label);
    EXPECT_EQ("/2", fs.GetPath()) << "the drive's current path is left as it was";

    // Stopped after the second of a range, as a Cancel stops it.
    seen.clear();
    // Returning false stops the run. After the second floppy done is 2, so the run ends there.
    auto stop_after_two = [&](const fat_check::FloppyChecked& c) { return collect(c) && c.done < 2; };
    EXPECT_EQ(2u, fat_check::check_floppies(fs, 1, 3, stop_after_two));
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(2, seen[1].number);
    EXPECT_EQ(3u, seen[1].total);
    // A first number past the last checks nothing.
    EXPECT_EQ(0u, fat_check::check_floppies(fs, 2, 1, collect));

    // A number the table does not have is reported, not read.
    for (int n : {4, -1, 5000}) {
        const auto report = fat_check::check_floppy(fs, n);
        ASSERT_EQ(1u, report.problems.size()) << n;
        EXPECT_EQ("entry " + std::to_string(n), report.problems[0].where);
        EXPECT_EQ("the table has no floppy " + std::to_string(n), report.problems[0].what);
    }
    fs.CloseDisk();
    EXPECT_TRUE(before == fixtures::slurp(drive.image())) << "the check wrote to the drive";
}
