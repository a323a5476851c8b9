// Formatting floppies: what lands where, in which transfers, and what is
// refused without writing anything.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zonemap_test_util.h"

using fixtures::DriveFolder;
namespace seam = diskio_test;

namespace {

constexpr unsigned long long k144 = 1474560;
constexpr unsigned long long k720 = 737280;

// The first offset at which two byte strings differ, for failure messages.
std::string first_difference(const std::vector<uint8_t>& want, const std::vector<uint8_t>& got) {
    if (want.size() != got.size()) return "sizes " + std::to_string(want.size()) + " and " + std::to_string(got.size());
    for (size_t i = 0; i < want.size(); ++i)
        if (want[i] != got[i])
            return "byte " + std::to_string(i) + ": expected " + std::to_string(want[i]) + ", got " + std::to_string(got[i]);
    return "none";
}

void put(std::vector<uint8_t>& image, size_t at, const void* data, size_t count) {
    std::memcpy(image.data() + at, data, count);
}

// The 11-byte label field as it should be stored: the text padded with blanks.
std::string label_field(const std::string& text) { return (text + std::string(11, ' ')).substr(0, 11); }

std::string label_at(const std::string& image, unsigned long long offset) {
    auto entry = fixtures::read_bytes(image, offset, 12);
    return std::string(entry.begin(), entry.begin() + 11);
}

// Writes of the transfer log, as (offset, count) pairs.
std::vector<std::pair<uint64_t, unsigned>> writes_logged() {
    std::vector<std::pair<uint64_t, unsigned>> out;
    for (const seam::Transfer& t : seam::logged())
        if (t.op == seam::kWrite) out.emplace_back(t.offset, t.count);
    return out;
}

// Stops logging and failing when a test ends, whatever it asserted.
struct SeamReset {
    ~SeamReset() {
        seam::fail_nth(0);
        seam::log_transfers(false);
    }
};

}  // namespace

TEST(FormatPartition, WritesTheFiveStructuresOfEachSize) {
    struct Case {
        const char* what;
        unsigned long long bytes;
        int row;           // template row
        unsigned fat2;     // sector of the second FAT within the floppy (the first is at 1)
        unsigned label;    // first root-directory sector
        unsigned data;     // first sector after the root directory
        uint8_t media;     // first byte of both FAT heads
    } cases[] = {
        {"1.44M", k144, 8, 10, 19, 33, 0xF0},
        {"720K", k720, 6, 4, 7, 14, 0xF9},
        {"1.2M", 1228800, 7, 8, 15, 29, 0xF9},
        {"2.88M: media 0xF9 like its template", 2949120, 9, 10, 19, 34, 0xF9},
        {"160K: the FAT head carries the template's media byte 0xFE", 163840, 0, 2, 3, 7, 0xFE},
        {"360K", 368640, 4, 3, 5, 12, 0xFD},
    };
    SeamReset reset;
    for (const Case& c : cases) {
        for (bool quick : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (quick ? ", quick" : ", full"));
            DriveFolder folder;
            MyPartitionTable pt;
            std::string image = prepare_drive(folder, pt, 3, c.bytes);
            const uint64_t slot = slot_offset(pt, 1), stride = slot_offset(pt, 2) - slot;
            const uint64_t end = slot_offset(pt, 2) + stride;
            // Old contents everywhere, so that whatever is zeroed shows.
            auto want = fixtures::pattern(end, 7);
            fixtures::write_bytes(image, 0, want);

            std::srand(99);
            const uint32_t serial = static_cast<uint32_t>(std::rand());
            std::srand(99);
            seam::log_transfers(true);
            ASSERT_TRUE(pt.FormatPartition(1, quick, "FLOPPY01"));

            // Quick zeroes up to the data area, the whole root directory included.
            const uint64_t zeroed = quick ? c.data * 512ull : c.bytes;
            const uint8_t head[4] = {c.media, 0xFF, 0xFF, 0x00};
            uint8_t entry[32] = {'F', 'L', 'O', 'P', 'P', 'Y', '0', '1', ' ', ' ', ' ', 0x08};
            BootSectorTemplate boot = sects_floppy[c.row];
            boot.bytes[510] = 0x55;
            boot.bytes[511] = 0xAA;
            std::memcpy(boot.bytes + 3, "MSDOS5.0", 8);
            std::memcpy(boot.bytes + 39, &serial, 4);

            EXPECT_EQ((std::vector<std::pair<uint64_t, unsigned>>{{slot, unsigned(zeroed)},
                                                                   {slot + 512, 4},
                                                                   {slot + c.fat2 * 512ull, 4},
                                                                   {slot + c.label * 512ull, 32},
                                                                   {slot, 512}}),
                      writes_logged())
                << "one transfer per structure, the boot sector last";
            EXPECT_EQ(5u, seam::logged().size()) << "and nothing read";

            std::fill(want.begin() + slot, want.begin() + slot + zeroed, 0);
            put(want, slot + 512, head, 4);
            put(want, slot + c.fat2 * 512ull, head, 4);
            put(want, slot + c.label * 512ull, entry, 32);
            put(want, slot, boot.bytes, 512);
            auto got = fixtures::read_bytes(image, 0, end);
            EXPECT_TRUE(want == got) << "first difference: " << first_difference(want, got);
            pt.CloseDisk();
        }
    }
}

TEST(FormatAll, NumberedLabelsAndOneSerialPerFloppy) {
    // 1000 floppies of 160K: the labels run from FLOPPY01 to FLOPPY1000.
    DriveFolder folder;
    MyPartitionTable pt;
    std::string image = prepare_drive(folder, pt, 1000, 163840);
    std::srand(4242);
    std::vector<uint32_t> serials;
    for (int i = 0; i < 1000; ++i) serials.push_back(static_cast<uint32_t>(std::rand()));
    std::srand(4242);
    ASSERT_TRUE(pt.FormatAll(true));
    pt.CloseDisk();

    for (int i = 0; i < 1000; ++i) {
        char text[24];
        std::snprintf(text, sizeof text, "FLOPPY%02d", i + 1);
        const uint64_t slot = uint64_t(i) * (163840 + 344064);
        ASSERT_EQ(label_field(text), label_at(image, slot + 3 * 512)) << "floppy " << i;
        auto boot = fixtures::read_bytes(image, slot, 512);
        ASSERT_EQ(serials[i], le32(boot, 39)) << "floppy " << i << " draws the next rand value";
        ASSERT_EQ(0xAA55, le16(boot, 510)) << "floppy " << i;
    }
    EXPECT_EQ("FLOPPY1000 ", label_at(image, 999ull * (163840 + 344064) + 3 * 512));
}

// The seed is not the time alone: programs started in the same second, as
// two seedings one right after the other are, draw serials of their own.
TEST(SeedSerialNumbers, TwoSeedingsInOneSecondDrawDifferentSerials) {
    SeedSerialNumbers();
    const int first = std::rand();
    SeedSerialNumbers();
    EXPECT_NE(first, std::rand());
}

TEST(FormatAll, NoFloppiesWritesNothing) {
    SeamReset reset;
    DriveFolder folder;
    MyPartitionTable pt;
    prepare_drive(folder, pt, 0, k144);
    seam::log_transfers(true);
    EXPECT_TRUE(pt.FormatAll(false));
    EXPECT_EQ(0u, seam::logged().size());
    pt.CloseDisk();
}

TEST(FormatPartition, SlotSizeWithoutATemplate) {
    struct Case {
        const char* what;
        unsigned long long bytes;
    } cases[] = {
        {"1000000 bytes: 1953 sectors, no row of that size", 1000000},
        {"one sector more than 1.44M", k144 + 512},
        {"512512 bytes: the 8-inch row, whose 128-byte sectors are not laid out", 512512},
    };
    SeamReset reset;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriveFolder folder;
        MyPartitionTable pt;
        prepare_drive(folder, pt, 3, c.bytes);
        seam::log_transfers(true);
        std::string out = console_of([&] { EXPECT_FALSE(pt.FormatPartition(1, true, "X")); });
        EXPECT_EQ("Could not find a matching floppy size to part. size\n", out);
        out = console_of([&] { EXPECT_TRUE(pt.FormatAll(false)); });
        std::string line = "Could not find a matching floppy size to part. size\n";
        EXPECT_EQ(line + line + line, out) << "one line per floppy";
        EXPECT_EQ(0u, seam::logged().size()) << "nothing written";
        pt.CloseDisk();
    }
}

TEST(FormatPartition, IndexOutsideTheTableOrNoDrive) {
    SeamReset reset;
    DriveFolder folder;
    MyPartitionTable pt;
    prepare_drive(folder, pt, 3, k144);
    seam::log_transfers(true);
    for (int index : {-1, 3, 1023, 1024, INT_MAX, INT_MIN}) {
        std::string out = console_of([&] { EXPECT_FALSE(pt.FormatPartition(index, true, "X")) << index; });
        EXPECT_EQ("", out) << index;
    }
    EXPECT_EQ(0u, seam::logged().size());
    pt.CloseDisk();  // the table stays in memory, the drive is gone
    EXPECT_FALSE(pt.FormatPartition(0, true, "X"));
    EXPECT_TRUE(pt.FormatAll(true));
}

TEST(FormatPartition, HostileTableWritesNothingOutsideSoundSlots) {
    struct Case {
        const char* what;
        uint32_t start;  // entry 1's start_sector; 0 keeps it
        uint32_t count;  // entry 1's sector_count; 0 keeps it
        const char* line;
    } cases[] = {
        {"slot past the end of the drive", 40000, 0, ""},
        {"slot running past the table and the drive's end", 26624 - 2000, 0, ""},
        {"slot ending at the drive's end, over the table", 26624 - 2880, 0, ""},
        {"slot running one sector into the table", 26599 - 2880 + 1, 0, ""},
        {"start at the 32-bit limit", 0xFFFFFFFFu, 0, ""},
        {"huge sector count", 0, 0xFFFFFFFFu, "Could not find a matching floppy size to part. size\n"},
    };
    SeamReset reset;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriveFolder folder;
        MyPartitionTable pt;
        std::string image = prepare_drive(folder, pt, 3, k144);
        ASSERT_EQ(26624u, pt.GetDiskSize());
        ASSERT_EQ(26599u, pt.pt_sector());
        if (c.start) pt.GetEntry(1)->start_sector = c.start;
        if (c.count) pt.GetEntry(1)->sector_count = c.count;
        store_and_reopen(pt);
        auto table_before = fixtures::read_bytes(image, pt.pt_sector() * 512, 25 * 512);

        seam::log_transfers(true);
        std::string out = console_of([&] { EXPECT_FALSE(pt.FormatPartition(1, true, "X")); });
        EXPECT_EQ(c.line, out);
        EXPECT_EQ(0u, seam::logged().size()) << "nothing written";
        console_of([&] { EXPECT_TRUE(pt.FormatAll(true)); });
        for (auto w : writes_logged()) {
            bool in_slot0 = w.first + w.second <= k144;
            bool in_slot2 = w.first >= 2 * 3072 * 512ull && w.first + w.second <= 2 * 3072 * 512ull + k144;
            EXPECT_TRUE(in_slot0 || in_slot2) << "write at " << w.first << " of " << w.second;
        }
        EXPECT_EQ(10u, writes_logged().size()) << "floppies 0 and 2 formatted";
        EXPECT_TRUE(table_before == fixtures::read_bytes(image, pt.pt_sector() * 512, 25 * 512));
        pt.CloseDisk();
    }

    DriveFolder folder;
    MyPartitionTable pt;
    prepare_drive(folder, pt, 3, k144);
    pt.GetEntry(1)->start_sector = 26599 - 2880;
    EXPECT_TRUE(pt.FormatPartition(1, true, "X")) << "a slot that ends where the table begins is sound";

    // A table claiming more floppies than it has room for names none.
    pt.GetPartitionTable()->entry_count = 5000;
    store_and_reopen(pt);
    seam::log_transfers(true);
    EXPECT_FALSE(pt.FormatPartition(1, true, "X"));
    EXPECT_TRUE(pt.FormatAll(true));
    EXPECT_EQ(0u, seam::logged().size());
    pt.CloseDisk();
}

TEST(FormatPartition, FailedWriteLeavesNoVolume) {
    // Writes in order: zero area, FAT 1, FAT 2, label, boot sector. A failed
    // zero area ends the floppy with its old contents; any later failure
    // leaves the boot sector zeroed, so nothing takes the floppy for a volume.
    SeamReset reset;
    for (unsigned failing = 1; failing <= 5; ++failing) {
        SCOPED_TRACE("write " + std::to_string(failing) + " fails");
        DriveFolder folder;
        MyPartitionTable pt;
        std::string image = prepare_drive(folder, pt, 2, k144);
        auto old_boot = fixtures::pattern(512, failing);
        fixtures::write_bytes(image, slot_offset(pt, 1), old_boot);
        seam::fail_nth(failing, seam::kWrite);
        seam::log_transfers(true);
        EXPECT_FALSE(pt.FormatPartition(1, false, "FLOPPY02"));
        EXPECT_EQ(failing, writes_logged().size()) << "no write after the failed one";
        auto boot = fixtures::read_bytes(image, slot_offset(pt, 1), 512);
        EXPECT_TRUE(boot == (failing == 1 ? old_boot : std::vector<uint8_t>(512, 0)));
        pt.CloseDisk();
    }
}

TEST(FormatPartition, SameFloppyBytesOnLargeSectors) {
    // On 4096-byte sectors the floppy is laid out in its own 512-byte sectors
    // from the slot's first byte: the slot holds what a 512-byte drive holds.
    for (unsigned long long bytes : {k144, k720, 1228800ull}) {
        for (bool quick : {true, false}) {
            SCOPED_TRACE(std::to_string(bytes) + (quick ? " quick" : " full"));
            DriveFolder folder;
            std::vector<uint8_t> floppy[2];
            const char* names[2] = {"E.img", "F.4096.img"};
            for (int d = 0; d < 2; ++d) {
                MyPartitionTable pt;
                std::string image = prepare_drive(folder, pt, 2, bytes, names[d]);
                EXPECT_EQ(bytes, uint64_t(pt.GetEntry(1)->sector_count) * pt.GetDiskGeometry()->bytes_per_sector);
                fixtures::write_bytes(image, slot_offset(pt, 1), fixtures::pattern(bytes, 3));
                std::srand(17);
                EXPECT_TRUE(pt.FormatPartition(1, quick, "FLOPPY02"));
                floppy[d] = fixtures::read_bytes(image, slot_offset(pt, 1), bytes);
                pt.CloseDisk();
            }
            EXPECT_TRUE(floppy[0] == floppy[1]) << "first difference: " << first_difference(floppy[0], floppy[1]);
        }
    }
}
