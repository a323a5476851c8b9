// The floppy table's rules, over tables with every field wrong in turn.
#include <gtest/gtest.h>

#include <functional>

#include "table_check.h"

// Each case starts from a sound table, applies one change, and compares every problem reported, as
// "where: what" text and in order.
TEST(TableCheck, TableFields) {
    // One table of 3 floppies of 1.44M on a drive of 20000 sectors, broken
    // one field at a time.
    auto sound = [] {
        PartitionTableBlock t{};
        t.magic = PARTITION_TABLE_MAGIC;
        t.header_size = 20;
        t.version = 1;
        t.entry_count = 3;
        // Entries are {start_sector, sector_count, number}: 1.44M floppies of 2880 sectors at
        // sectors 0, 3072 and 6144, each numbered by its index.
        for (uint32_t i = 0; i < 3; ++i) t.entries[i] = {i * 3072, 2880, i};
        return t;
    };
    // 20000 less the 25-sector reserve gives 19975.
    const uint64_t disk = 20000;  // the table from sector 19975
    // Sector ranges in the texts include both ends: entry 2 moved to 19000 covers 19000 + 2880 - 1
    // = 21879, and moved to 17100 it ends at 19979, past 19975. With entry 1 shortened to
    // 500..1939, entry 0 is reported against both entry 1 and entry 2. When entry 0 moves to 6200,
    // the entry that starts first, entry 2 at 6144, is named first.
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
        {"a third overlapping the first past a shorter second",
         [](PartitionTableBlock& t) { t.entries[1] = {500, 1440, 1}, t.entries[2].start_sector = 2000; },
         {"entry 0: sectors 0 to 2,879 overlap entry 1 (sectors 500 to 1,939)",
          "entry 0: sectors 0 to 2,879 overlap entry 2 (sectors 2,000 to 4,879)"}},
        {"overlapping out of order",
         [](PartitionTableBlock& t) { t.entries[0].start_sector = 6200; },
         {"entry 2: sectors 6,144 to 9,023 overlap entry 0 (sectors 6,200 to 9,079)"}},
    };
    for (const Case& c : cases) {
        PartitionTableBlock t = sound();
        c.change(t);
        // The 512 is the bytes per sector, which turns 2000 sectors into the 1,024,000 bytes of
        // the size text.
        auto report = fat_check::check_table(t, disk, 512);
        std::vector<std::string> got;
        for (const auto& p : report.problems) got.push_back(p.where + ": " + p.what);
        EXPECT_EQ(c.texts, got) << c.what;
    }
    // readable holds one flag per entry; only the entry that runs past the drive is marked false.
    auto beyond = sound();
    beyond.entries[2].start_sector = 19000;
    EXPECT_EQ((std::vector<bool>{true, true, false}), fat_check::check_table(beyond, disk, 512).readable);
}
