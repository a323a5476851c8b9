// Laying out and writing the partition table.
#include <cstring>

#include "image_transfer.h"
#include "zonemap_test_util.h"

using fixtures::DriveFolder;

namespace {

// 1 GiB is 2097152 sectors of 512 bytes.
constexpr uint64_t k1GiB = 1ull << 30;

}  // namespace

TEST(CreateTable, LaysOutOneAndAHalfMebibyteSlotsByteForByte) {
    DriveFolder folder;
    std::string image = folder.add("E.img", k1GiB);  // 2097152 sectors
    MyPartitionTable pt;
    ASSERT_TRUE(pt.OpenDisk("E"));
    // The table takes the last 25 sectors, from 2097127. Its 20-byte header holds magic, header
    // size, version, entry count and active entry at offsets 0 to 16. Then come 1024 entries of 12
    // bytes (start, count, number), ending at byte 12308.
    EXPECT_EQ(2097152u - 25, pt.pt_sector());
    ASSERT_TRUE(pt.CreateTable(682, 1474560));
    pt.CloseDisk();

    auto stored = fixtures::read_bytes(image, (2097152ull - 25) * 512, 512 * 25);
    ASSERT_EQ(25u * 512, stored.size());
    EXPECT_EQ(0xAFED5EA7u, le32(stored, 0));
    EXPECT_EQ(20u, le32(stored, 4));
    EXPECT_EQ(1u, le32(stored, 8));
    EXPECT_EQ(682u, le32(stored, 12));
    EXPECT_EQ(0u, le32(stored, 16));
    // Entry i starts at 3072 x i, a 1.5 MiB slot holding the 2880 sectors of a 1.44M floppy.
    for (uint32_t i : {0u, 1u, 681u}) {
        EXPECT_EQ(3072 * i, le32(stored, 20 + 12 * i)) << i;
        EXPECT_EQ(2880u, le32(stored, 24 + 12 * i)) << i;
        EXPECT_EQ(i, le32(stored, 28 + 12 * i)) << i;
    }
    for (size_t at = 20 + 12 * 682; at < 12308; ++at) ASSERT_EQ(0, stored[at]) << "unused entries are zero, byte " << at;
    // Bytes 12308 to 12799 of the 25-sector reserve lie past the table block.
    for (size_t at = 12308; at < stored.size(); ++at) ASSERT_EQ(0, stored[at]) << "the rest of the last sector is untouched";
    // The in-memory table block is compared with the first 12308 bytes written to the drive.
    EXPECT_EQ(0, std::memcmp(stored.data(), pt.GetPartitionTable(), 12308)) << "memory and drive agree";

    // Reading it back through a new object gives the same table.
    MyPartitionTable again;
    ASSERT_TRUE(again.OpenDisk("E:"));
    EXPECT_TRUE(again.IsValidPartitionTable());
    EXPECT_EQ(682, again.CountEntries());
    EXPECT_EQ(3072u * 681, again.GetEntry(681)->start_sector);
    // GetEntry past the entry count still returns an entry, and here it is all zero.
    EXPECT_EQ(0u, again.GetEntry(682)->sector_count);
    again.CloseDisk();
}

// Sector counts round down: 1474560 + 511 bytes is still 2880 sectors, and 737791 bytes is still
// 1440. In the worked strides, 2880 sectors take 3072 (192 spare) and 1440 take 2048 (608 spare),
// while 2400, 1953 and 2881 sectors each get 672 spare, giving 3072, 2625 and 3553. Each
// CreateTable lays out the same open drive again.
TEST(CreateTable, StridesAndGapsBySize) {
    DriveFolder folder;
    folder.add("E.img", 64ull << 20);
    MyPartitionTable pt;
    ASSERT_TRUE(pt.OpenDisk("E"));
    struct Case {
        unsigned long long bytes;
        uint32_t sectors;
        uint32_t stride;
    } cases[] = {
        {1474560, 2880, 3072},        {1474560 + 511, 2880, 3072},  // still the 1.44 MB gap
        {1474560 + 512, 2881, 3553},  // 344064-byte gap beyond it
        {737280, 1440, 2048},         {737791, 1440, 2048},  {1228800, 2400, 3072},
        {1000000, 1953, 2625},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(pt.CreateTable(3, c.bytes)) << c.bytes;
        EXPECT_EQ(c.sectors, pt.GetEntry(1)->sector_count) << c.bytes;
        EXPECT_EQ(c.stride, pt.GetEntry(1)->start_sector) << c.bytes;
        EXPECT_EQ(2 * c.stride, pt.GetEntry(2)->start_sector) << c.bytes;
        // Entry 3 lies past the count of 3, so its start, size and number all stay zero.
        EXPECT_EQ(0u, pt.GetEntry(3)->start_sector + pt.GetEntry(3)->sector_count + pt.GetEntry(3)->number);
        EXPECT_EQ(0u, pt.GetPartitionTable()->active_entry);
    }
    pt.CloseDisk();
}

TEST(CreateTable, CapacityLimits) {
    DriveFolder folder;
    std::string image = folder.add("E.img", k1GiB);
    MyPartitionTable pt;
    ASSERT_TRUE(pt.OpenDisk("E"));

    // 682 x 3072 + 25 <= 2097152 < 683 x 3072 + 25
    EXPECT_EQ(682u, pt.FloppiesThatFit(1474560));
    EXPECT_EQ(1023u, pt.FloppiesThatFit(737280)) << "1024 x 2048 leaves no room for the table";
    ASSERT_TRUE(pt.CreateTable(682, 1474560));
    // 683 slots need 683 x 3072 + 25 = 2098201 sectors, more than the 2097152 on the drive.
    EXPECT_FALSE(pt.CreateTable(683, 1474560));
    // The failed layout leaves the reset header with no entries, and the drive alone.
    EXPECT_TRUE(pt.IsValidPartitionTable());
    // After the refused layout, memory holds a count of 683, while the drive still stores 682 at
    // offset 12.
    EXPECT_EQ(683, pt.CountEntries());
    EXPECT_EQ(0u, pt.GetEntry(1)->start_sector);
    EXPECT_EQ(682u, le32(fixtures::read_bytes(image, pt.pt_sector() * 512, 16), 12));

    // More than 1024 floppies: refused and nothing changes, in memory either.
    ASSERT_TRUE(pt.CreateTable(5, 737280));
    PartitionTableBlock before;
    std::memcpy(&before, pt.GetPartitionTable(), sizeof before);
    EXPECT_FALSE(pt.CreateTable(1025, 737280));
    EXPECT_EQ(0, std::memcmp(&before, pt.GetPartitionTable(), sizeof before));

    // No floppies: a valid, empty table.
    ASSERT_TRUE(pt.CreateTable(0, 1474560));
    EXPECT_TRUE(pt.IsValidPartitionTable());
    EXPECT_EQ(0, pt.CountEntries());
    pt.CloseDisk();

    // 1024 floppies fit when the drive is large enough.
    std::string big = folder.add("F.img", 1024ull * 2048 * 512 + 25 * 512);
    MyPartitionTable wide;
    ASSERT_TRUE(wide.OpenDisk("F"));
    EXPECT_EQ(1024u, wide.FloppiesThatFit(737280));
    ASSERT_TRUE(wide.CreateTable(1024, 737280));
    EXPECT_EQ(1023u * 2048, wide.GetEntry(1023)->start_sector);
    EXPECT_FALSE(wide.CreateTable(1024, 1474560));
    wide.CloseDisk();
    // A table holds no more than 1024 however large the drive.
    folder.add("H.img", 4 * k1GiB);
    MyPartitionTable huge;
    ASSERT_TRUE(huge.OpenDisk("H"));
    EXPECT_EQ(1024u, huge.FloppiesThatFit(737280));
    huge.CloseDisk();

    // Just the reserve: 0 floppies fit, 1 does not.
    folder.add("G.img", 25 * 512);
    MyPartitionTable tiny;
    ASSERT_TRUE(tiny.OpenDisk("G"));
    EXPECT_EQ(0u, tiny.pt_sector());
    EXPECT_EQ(0u, tiny.FloppiesThatFit(1474560));
    EXPECT_TRUE(tiny.CreateTable(0, 1474560));
    EXPECT_FALSE(tiny.CreateTable(1, 1474560));
    tiny.CloseDisk();
}

TEST(CreateTable, FourKibibyteSectors) {
    DriveFolder folder;
    std::string image = folder.add("E.4096.img", k1GiB);  // 262144 sectors
    MyPartitionTable pt;
    ASSERT_TRUE(pt.OpenDisk("E"));
    EXPECT_EQ(4096, pt.GetDiskGeometry()->bytes_per_sector);
    EXPECT_EQ(262144u, pt.GetDiskSize());
    EXPECT_EQ(262144u - 4, pt.pt_sector());
    ASSERT_TRUE(pt.CreateTable(10, 1474560));
    EXPECT_EQ(360u, pt.GetEntry(0)->sector_count);
    EXPECT_EQ(384u, pt.GetEntry(1)->start_sector);
    EXPECT_EQ(0xAFED5EA7u, le32(fixtures::read_bytes(image, (262144ull - 4) * 4096, 4), 0));
    pt.CloseDisk();
}

// This object never opened a drive: each accessor gives its empty value, reads, writes and layouts
// fail, and the table block sits at the object's own address.
TEST(Table, AccessorsOfANewObject) {
    InspectTable pt;
    EXPECT_FALSE(pt.IsValidPartitionTable());
    EXPECT_FALSE(pt.IsOpen());
    EXPECT_EQ(0, pt.CountEntries());
    EXPECT_EQ(0, pt.GetDriveLetter());
    EXPECT_EQ(0u, pt.GetDiskSize());
    EXPECT_EQ(INVALID_HANDLE_VALUE, pt.handle());
    EXPECT_EQ(static_cast<void*>(&pt), static_cast<void*>(pt.GetPartitionTable())) << "the table comes first";
    EXPECT_NE(nullptr, pt.get_diskio());
    uint8_t buf[4];
    EXPECT_FALSE(pt.DiskRead(0, buf, 4));
    EXPECT_FALSE(pt.DiskWrite(0, buf, 4));
    EXPECT_FALSE(pt.CreateTable(1, 1474560)) << "no drive, no layout";
}

// The one rule for a slot that may be used, whatever a table read from a
// drive says: inside the drive, ending at or before the table. The image
// transfers refuse exactly the slots it refuses.
TEST(Table, SlotInsideDriveEndsAtOrBeforeTheTable) {
    // A slot is inside when start + count reaches no further than pt_sector, 26599 on this
    // 26624-sector drive. 0xFFFFFFFF - 100 plus 200 would wrap to 99 in 32 bits, yet it is
    // refused.
    struct Case {
        const char* what;
        uint32_t start;  // entry 1's start_sector
        uint32_t count;  // entry 1's sector_count
        bool inside;
    } cases[] = {
        {"as laid out", 3072, 2880, true},
        {"ending where the table begins", 26599 - 2880, 2880, true},
        {"no sectors, at the table", 26599, 0, true},
        {"one sector into the table", 26599 - 2880 + 1, 2880, false},
        {"ending at the drive's end, over the table", 26624 - 2880, 2880, false},
        {"starting past the drive's end", 40000, 2880, false},
        {"start at the 32-bit limit", 0xFFFFFFFFu, 2880, false},
        {"start and count that wrap 32 bits", 0xFFFFFFFFu - 100, 200, false},
        {"huge sector count", 3072, 0xFFFFFFFFu, false},
    };
    DriveFolder folder;
    MyPartitionTable pt;
    prepare_drive(folder, pt, 3, 1474560);
    ASSERT_EQ(26624u, pt.GetDiskSize());
    ASSERT_EQ(26599u, pt.pt_sector());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Entry 1 is changed in memory only, and both SlotInsideDrive and FindFloppySlot judge the
        // changed entry.
        pt.GetEntry(1)->start_sector = c.start;
        pt.GetEntry(1)->sector_count = c.count;
        EXPECT_EQ(c.inside, pt.SlotInsideDrive(1));
        PartitionEntry found{};
        EXPECT_EQ(c.inside ? ImageFailure::kNone : ImageFailure::kSlotOutside, FindFloppySlot(pt, 1, found));
    }
    // -1 is below zero, and 3, 1023 and 1024 are at or past the entry count of 3.
    for (int index : {-1, 3, 1023, 1024}) EXPECT_FALSE(pt.SlotInsideDrive(index)) << "no floppy " << index;
    // 5000 is over the 1024 entries a table holds, so even entry 0 is refused.
    pt.GetPartitionTable()->entry_count = 5000;
    EXPECT_FALSE(pt.SlotInsideDrive(0)) << "a table claiming more floppies than it has room for names none";
    pt.CloseDisk();
}
