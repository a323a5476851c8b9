// The read-only check of a prepared drive's floppies: each floppy's FAT12
// volume (boot sector, FAT copies, every folder and every chain). The table's
// own rules are in zonemap (table_check.h). Nothing here writes anything.
//
// The shell tool's check and the explorer's both call it: check_table for
// the table, then check_floppies for the floppies they check (or
// check_floppy for one). What they do with the reports is theirs.
//
// Every finding is a Problem in words a user understands. Names in them are
// UTF-8, with the "%XX" stand-in for bytes that mean nothing in code page 932.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "table_check.h"
#include "zonemap.h"

namespace fat_check {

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

// Checks the floppy numbered number whose slot holds floppy_bytes bytes,
// read through read. Its findings name files and folders by whole paths,
// drive + "/3/GAMES/DOOM.WAD" ("E:/3/GAMES/DOOM.WAD" for the drive "E:"), as
// the shell tool's commands take them.
FloppyReport check_floppy(const ReadBytes& read, uint64_t floppy_bytes, int number, const std::string& drive = "");

// ---- The floppies of an open drive -------------------------------------------

// Checks floppy n of the open drive (a FatFs object will do), its paths
// under the drive's letter ("E:/3/..."), reading its slot's bytes through
// drive.DiskRead: the slot the table entry places, as
// read when the drive was opened, of the entry's size. A floppy whose entry
// places it on the drive is read even where the entry is wrong in other ways
// (check_table reports those). Otherwise, and for an n that names no floppy
// of a valid table, the report holds one problem at "entry N" of kind
// "unreadable" and nothing is read. The drive's current floppy and path are
// left as they are.
FloppyReport check_floppy(MyPartitionTable& drive, int n);

// One floppy that check_floppies has checked.
struct FloppyChecked {
    int number;                  // the floppy's number
    const FloppyReport& report;  // what check_floppy found on it
    unsigned done;               // floppies checked so far, this one among them: 1 for the first
    unsigned total;              // floppies the run checks: last - first + 1
};

// Called once each floppy is checked, on the thread that runs the check; a
// window shows "floppy done of total" from it. Returning false stops the
// run there, before the next floppy: a Cancel takes effect between floppies,
// never inside one.
using AfterFloppy = std::function<bool(const FloppyChecked&)>;

// Checks floppies first to last of the open drive, both included, in order,
// each with check_floppy(drive, n), calling after_each (when given) after
// each. Returns how many were checked: last - first + 1 unless after_each
// stopped the run; 0 when last < first. The caller holds the drive's lock
// for the whole run (shared is enough: nothing is written) and names
// floppies of the table (0 <= first, last < check_table(drive).floppies).
unsigned check_floppies(MyPartitionTable& drive, int first, int last, const AfterFloppy& after_each);

}  // namespace fat_check
