// The rules a floppy table must meet, checked without writing anything: the
// header, and each entry's place, number and size. The shell tool's check
// and the explorer's report what they find; this library holds them so
// that every program reads a table by the same rules.
//
// Every finding is a Problem in words a user understands. The floppy
// checker (fatfs/floppy_check.h) reports in the same form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zonemap.h"

namespace fat_check {

// One finding.
struct Problem {
    std::string where;  // what it is about: "table", "entry 4", "boot sector", "FAT", "E:/3/GAMES/DOOM.WAD"
    std::string kind;   // a fixed word for scripts: "cross-link", "size", "lost", "table", ...
    std::string what;   // the finding in words
    std::string path;   // the file or folder it is about, as where names it; "" for a place of the drive
    std::optional<uint32_t> cluster;  // the cluster it names (the first of them for lost clusters), if any
};

struct TableReport {
    bool has_table = false;         // the magic is right; nothing else is checked without it
    unsigned floppies = 0;          // entries that name floppies (at most 1024)
    std::vector<Problem> problems;  // what is wrong with the header and the entries (kind "table")
    std::vector<bool> readable;     // per floppy: its sectors lie on the drive, so it can be read
};

// Checks the table of a drive of disk_sectors sectors of sector_size bytes
// (not 0): magic, header size, version, entry count, active index, and each
// entry's place (inside the drive, below the table, overlapping no other),
// number and size (one of 720K, 1.20M and 1.44M).
TableReport check_table(const PartitionTableBlock& table, uint64_t disk_sectors, unsigned sector_size);

// The same for the table of the open drive, as read when it was opened,
// and what the drive holds for it: a change of the active floppy left
// unfinished (UnfinishedExchanges), and slot 0 or the active floppy's slot
// labelled as another floppy (ActiveSlotsByLabel).
TableReport check_table(MyPartitionTable& drive);

// True when the entry's sectors lie on a drive of disk_sectors sectors, so
// that its floppy can be read (an entry of no sectors places nothing).
bool entry_on_drive(const PartitionEntry& entry, uint64_t disk_sectors);

// ---- Texts the checks share -------------------------------------------------

// A count with thousands separators: 1000000 gives "1,000,000".
std::string grouped(uint64_t value);
// A value in hexadecimal with at least digits digits: hex(0x7F, 2) gives "0x7F".
std::string hex(uint64_t value, int digits);

}  // namespace fat_check
