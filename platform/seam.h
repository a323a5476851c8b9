// Test seam of the drive access layers: counts and, on request, fails the
// transfers of every DiskIO object of the process, refuses write access to
// chosen drive files, and stands in for the host's mount table. Only tests
// set it; DiskIO and the host layer consult it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace diskio_test {

enum Op : unsigned { kRead = 1, kWrite = 2, kAny = 3 };

struct Transfer {
    Op op;                 // kRead or kWrite
    uint64_t offset;       // byte offset on the device
    unsigned int count;    // byte count
};

// A pattern of failing transfers. Transfers of the kinds in ops are counted
// from the call of fail() on, the first being number 1; a failing transfer
// reports EIO.
struct Faults {
    unsigned ops = kAny;        // kinds of transfer counted
    std::vector<unsigned> at;   // numbers of the counted transfers that fail
    unsigned from = 0;          // every counted transfer from this number on fails; 0 = none
    unsigned torn = 0;          // bytes the first failing write still writes (at most its count)
    unsigned kill = 0;          // the counted transfer of this number ends the process with SIGKILL,
                                // once the torn bytes of it are written when it is a write; 0 = none
};

// Sets the pattern; also clears the transfer log.
void fail(const Faults& faults);
// Makes the nth counted transfer of the given kinds fail, nothing written;
// n = 0 fails none. Also clears the transfer log.
void fail_nth(unsigned n, unsigned ops = kAny);
// Starts (or stops) logging transfers; starting clears the log.
void log_transfers(bool on);
// The transfers logged since log_transfers(true), in order.
const std::vector<Transfer>& logged();

// While on, every transfer waits (on the thread that makes it) until it is
// turned off again: a worker's first transfer holds it there, so that a test
// can act while the worker is surely still running.
void hold_transfers(bool on);
// Lets the next count transfers through and then holds every later one, as
// hold_transfers(true) does, until hold_transfers(false): a worker that is
// under way when its hold begins.
void hold_transfers_after(unsigned count);
// How many transfers are waiting in the hold right now (a worker is known to
// have reached one).
unsigned held_transfers();

// From now on, opening this file (an image of the drive folder) for writing
// fails with error, as for a user without the right to write it. Opening it
// for reading still works.
void deny_write(const std::string& file, int error);

// One mount of the stand-in mount table.
struct Mount {
    std::string device;  // what is mounted: a device or image file
    std::string point;   // the folder it is mounted on
    bool stuck;          // unmounting it fails, as for a busy file system
};

// Replaces the host's mount table with these mounts. Unmounting one that is
// not stuck takes it out of the table.
void fake_mounts(const std::vector<Mount>& mounts);

// Replaces /sys/block, where the host looks for removable and USB disks, with
// a folder of the test's own (entries named like disks, each with its
// "removable" file, or links into a stand-in device tree).
void fake_sys_block(const std::string& folder);

// Ends every fault, hold, refusal and stand-in above, and stops logging.
void reset();

// ---- Consulted by DiskIO and the host layer --------------------------------

// Counts one transfer; true when it is to fail. For the first failing write,
// prefix is set to the bytes it writes before it fails; 0 for every other.
bool intercept(Op op, uint64_t offset, unsigned int count, unsigned int& prefix);
// Called by a transfer that intercept failed, once it has written its torn
// prefix: ends the process with SIGKILL when the pattern says that this one
// kills, as a job killed mid-write ends.
void failed_transfer_ends();
// The error an open of path with these open(2) flags is to fail with; 0 for
// none.
int refused_open(const std::string& path, int flags);
// True while the mount table is stood in for; out is then that table.
bool faked_mounts(std::vector<Mount>& out);
// Unmounts point from the stand-in table; false when it is stuck or not there.
bool fake_unmount(const std::string& point);
// Where the host's block devices are listed: /sys/block, or its stand-in.
std::string sys_block();

}  // namespace diskio_test
