// The read-only check of a prepared drive: its floppy table, and each
// floppy's FAT12 volume (boot sector, FAT copies, every folder and chain).
// It works on bytes the caller reads for it and never writes anything.
//
// Every finding is a Problem in words a user understands. Names in them are
// UTF-8, with the "%XX" stand-in for bytes that mean nothing in code page 932.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zonemap.h"

namespace fat_check {

// One finding.
struct Problem {
    std::string where;  // what it is about: "table", "entry 4", "boot sector", "FAT", "/3/GAMES/DOOM.WAD"
    std::string kind;   // a fixed word for scripts: "cross-link", "size", "lost", ...
    std::string what;   // the finding in words
};

// ---- The table -------------------------------------------------------------

struct TableReport {
    bool has_table = false;         // the magic is right; nothing else is checked without it
    unsigned floppies = 0;          // entries that name floppies (at most 1024)
    std::vector<Problem> problems;  // what is wrong with the header and the entries
    std::vector<bool> readable;     // per floppy: its sectors lie on the drive, so it can be read
};

// Checks the table of a drive of disk_sectors sectors of sector_size bytes
// (not 0): magic, header size, version, entry count, active index, and each
// entry's place (inside the drive, below the table, overlapping no other),
// number and size (one of 720K, 1.20M and 1.44M).
TableReport check_table(const PartitionTableBlock& table, uint64_t disk_sectors, unsigned sector_size);

// ---- One floppy ------------------------------------------------------------

// Reads count bytes at byte offset of the floppy into buffer. The checker
// asks only for bytes inside the floppy. False when they cannot be read.
using ReadBytes = std::function<bool(uint64_t offset, void* buffer, size_t count)>;

struct FloppyReport {
    std::string label;              // the volume label (root folder, else boot sector), UTF-8; "" when none
    bool mounted = false;           // the boot sector describes a FAT12 volume that was walked
    std::vector<Problem> problems;  // everything found, in the order the walk met it
    uint32_t files = 0;             // files reached
    uint32_t folders = 0;           // folders reached, the root among them
    uint32_t clusters = 0;          // clusters of the data area
    uint32_t free_clusters = 0;     // of them, marked free in the FAT
    uint32_t cluster_bytes = 0;     // bytes per cluster
};

// Checks the floppy numbered number (used in its paths, "/3/...") whose
// slot holds floppy_bytes bytes.
FloppyReport check_floppy(const ReadBytes& read, uint64_t floppy_bytes, int number);

// ---- Texts -----------------------------------------------------------------

// A count with thousands separators: 1000000 gives "1,000,000".
std::string grouped(uint64_t value);

}  // namespace fat_check
