// Damaged and sound floppies for the checker's tests: each damaged case fills
// one 1.44M floppy of a prepared drive with mtools and then patches its bytes
// (or the drive's table) the way a failing machine or program would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fatfs_test_util.h"

namespace floppy_cases {

// A finding the check must make: what it is about and its kind.
struct Finding {
    std::string where;  // "/N/..." and "/N" paths hold the floppy number as "N"
    std::string kind;
    bool operator<(const Finding& o) const { return where != o.where ? where < o.where : kind < o.kind; }
    bool operator==(const Finding& o) const { return where == o.where && kind == o.kind; }
};

struct Damage {
    const char* name;                               // the damage, in words
    std::function<void(PreparedDrive&, int)> make;  // fills floppy n and damages it
    std::vector<Finding> floppy;                    // what the check finds on the floppy
    std::vector<Finding> table;                     // what it finds in the table
};

// Every damaged case, one floppy each. A table case damages the table entry
// of its floppy (so it needs a floppy after it).
const std::vector<Damage>& damages();

// Fills floppy n with sound content written by mtools: long names, Japanese
// and Western names, deep folders, and a file that fills what is left.
void fill_with_mtools(PreparedDrive& drive, int n);
// Fills floppy n through the FAT access library, as the tools write: folders,
// long and Japanese names (one with a first byte 0xE5), files of several sizes.
void fill_with_fatfs(PreparedDrive& drive, int n);

// The findings of floppy n of drive E:, with the number written in and
// paths whole ("E:/3/A.TXT").
std::vector<Finding> numbered(const std::vector<Finding>& findings, int n);

// True when fsck.fat -n says more about floppy n than the label note that
// every floppy of the tools draws.
bool fsck_finds_damage(PreparedDrive& drive, int n);

}  // namespace floppy_cases
