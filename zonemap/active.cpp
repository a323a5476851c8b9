// The active floppy: its data lies in slot 0, and floppy 0's data in the
// active floppy's slot. A change swaps whole floppies between slot 0 and
// their own slots, each in one transfer. Every write of a change is logged
// with what its target held before, and before a floppy slot is first
// overwritten its data is saved as a floppy image file in the recovery folder
// on the PC. When a transfer fails the change is undone; the files are
// removed once the change or its undo is on the drive in full, and kept,
// each named on the console, when neither is: no sequence of failures loses
// a floppy.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "zonemap.h"
#include "zonemap_internal.h"

namespace {

using zonemap_internal::names_floppy;
using zonemap_internal::say;

// The writes of one change, each with what its target held before.
class UndoLog {
public:
    explicit UndoLog(MyPartitionTable& pt) : pt_(pt) {}

    // Writes count bytes of data at offset, whose present contents the caller
    // holds in prior until the log is done with. When the target is a floppy
    // slot written for the first time, prior holds floppy's data, which is
    // saved in a recovery file first; floppy is -1 for the table, which is
    // kept in memory only. True when the data was written; false, with
    // nothing written, when the recovery file could not be saved.
    bool write(unsigned long long offset, const void* data, const void* prior, unsigned count, int floppy) {
        // Only a target's first write matters: what it held before the change.
        bool seen = std::any_of(saved_.begin(), saved_.end(), [&](const Saved& s) { return s.offset == offset; });
        if (!seen) {
            Saved s{offset, prior, count, floppy, std::string()};
            if (floppy >= 0 && !save(s)) return false;
            saved_.push_back(s);
        }
        return pt_.DiskWrite(offset, data, count);
    }

    // Writes back, latest first, what every target held before the change. A
    // write-back that fails does not stop the others. True when all of them
    // went through.
    bool undo() {
        bool all = true;
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            all = pt_.DiskWrite(it->offset, it->prior, it->count) && all;
        return all;
    }

    // The change or its undo is on the drive in full: the copies go.
    void discard() {
        for (const Saved& s : saved_)
            if (!s.file.empty()) std::remove(s.file.c_str());
    }

    // Neither the change nor its undo could be written in full: the copies
    // stay, and the console names each.
    void keep() {
        for (const Saved& s : saved_) {
            if (s.file.empty()) continue;
            std::string line = "The change of the active floppy could neither be finished nor undone: floppy " +
                               std::to_string(s.floppy) + " is kept in " + s.file;
            say(line.c_str());
        }
    }

private:
    struct Saved {
        unsigned long long offset;  // byte offset of the target on the drive
        const void* prior;          // what it held before the change
        unsigned count;             // bytes written there
        int floppy;                 // the floppy prior holds; -1 for the table
        std::string file;           // its recovery file; "" when none
    };

    // Saves s.prior as a floppy image file of the recovery folder.
    bool save(Saved& s) {
        std::string folder, why;
        if (host::recovery_folder(folder, why)) {
            char when[32];
            std::time_t now = std::time(nullptr);
            std::tm local;
            localtime_r(&now, &local);
            std::strftime(when, sizeof when, "%Y%m%d-%H%M%S", &local);
            char letter = pt_.GetDriveLetter() ? pt_.GetDriveLetter() : 'X';
            std::string stem = std::string(1, letter) + "-floppy" + std::to_string(s.floppy) + "-" + when;
            if (host::save_new_file(folder, stem, s.prior, s.count, s.file, why)) return true;
        }
        s.file.clear();
        std::string line = "Could not save a copy of floppy " + std::to_string(s.floppy) +
                           " before changing the active floppy: " + why;
        say(line.c_str());
        return false;
    }

    MyPartitionTable& pt_;       // the drive written
    std::vector<Saved> saved_;   // first write of each target, in order
};

// The floppy whose data lies in slot while floppy active is active.
int floppy_in_slot(int slot, uint32_t active) {
    if (slot == 0) return static_cast<int>(active);
    return static_cast<uint32_t>(slot) == active ? 0 : slot;
}

// What one exchange read from slot 0 and from the other slot; the undo log
// refers to it, so it lives as long as the change.
struct Exchange {
    std::unique_ptr<uint8_t[]> slot0;  // slot 0 as read
    std::unique_ptr<uint8_t[]> other;  // the other slot as read
};

// Exchanges n bytes at offset 0 with n bytes at other: both reads, then the
// other slot's data into slot 0 and slot 0's into the other slot. in_slot0
// and in_other are the floppies the two slots hold before. False at the first
// failed allocation, transfer or copy.
bool exchange(MyPartitionTable& pt, unsigned long long other, unsigned n, Exchange& x, UndoLog& log, int in_slot0,
              int in_other) {
    x.slot0.reset(new (std::nothrow) uint8_t[n]);
    x.other.reset(new (std::nothrow) uint8_t[n]);
    if (!x.slot0 || !x.other) return false;
    return pt.DiskRead(0, x.slot0.get(), n) && pt.DiskRead(other, x.other.get(), n) &&
           log.write(0, x.other.get(), x.slot0.get(), n, in_slot0) &&
           log.write(other, x.slot0.get(), x.other.get(), n, in_other);
}

// Where an exchange of slot 0 with floppy index's slot reads and writes: the
// floppy's byte size and the slot's byte offset. False when index is outside
// the table, or when the table is not sound for it: the floppy differs in
// size from floppy 0, does not fit one transfer, overlaps slot 0 or does not
// lie wholly before the table.
bool exchange_span(MyPartitionTable& pt, const PartitionTableBlock& table, int index, unsigned& n,
                   unsigned long long& offset) {
    if (!names_floppy(table, index)) return false;
    unsigned long long s = pt.GetDiskGeometry()->bytes_per_sector;
    unsigned long long sectors = table.entries[0].sector_count;  // every floppy has floppy 0's size
    unsigned long long start = table.entries[index].start_sector;
    if (s == 0 || table.entries[index].sector_count != sectors || sectors * s > UINT_MAX) return false;
    if (start != 0 && start < sectors) return false;
    // Both slots lie inside the drive, before the table; slot 0 is floppy 0's.
    if (!pt.SlotInsideDrive(0) || !pt.SlotInsideDrive(index)) return false;
    n = static_cast<unsigned>(sectors * s);
    offset = start * s;
    return true;
}

}  // namespace

bool MyPartitionTable::switch_active_partition(int index) {
    // True when slot 0 and the slot of entry index have exchanged their data
    // (two reads, two writes). False, with nothing written, when the table is
    // not valid, index is outside it or the table is not sound for it; false
    // after a failed transfer, when both slots are given back what they held
    // (or, if that fails too, their data stays in the recovery folder).
    if (!IsValidPartitionTable()) return false;
    unsigned n = 0;
    unsigned long long other = 0;
    if (!exchange_span(*this, table, index, n, other)) return false;
    UndoLog log(*this);
    Exchange x;
    bool done = exchange(*this, other, n, x, log, floppy_in_slot(0, table.active_entry),
                         floppy_in_slot(index, table.active_entry));
    if (done || log.undo())
        log.discard();
    else
        log.keep();
    return done;
}

bool MyPartitionTable::SetActiveEntry(int index) {
    // True when floppy index is active, on the drive and in memory; for the
    // floppy already active nothing is read or written. False, with nothing
    // written, for a table that is not valid, an index outside the table, a
    // stored active floppy outside it, or a table not sound for the exchange.
    // False after a failed transfer or copy: the change is undone, so that
    // each floppy lies where the stored table names it; when the undo fails
    // too, the data of every floppy it overwrote stays in the recovery
    // folder, each file named on the console. Either way the table in memory
    // is then the one the drive holds.
    if (index >= 0 && static_cast<uint32_t>(index) == table.active_entry) return true;
    if (!IsValidPartitionTable() || !names_floppy(table, index)) return false;
    const int old = static_cast<int>(table.active_entry);
    unsigned n = 0;
    unsigned long long old_slot = 0, new_slot = 0;
    if (!exchange_span(*this, table, old, n, old_slot) || !exchange_span(*this, table, index, n, new_slot))
        return false;

    const PartitionTableBlock stored = table;
    const unsigned long long table_at = pt_sector() * GetDiskGeometry()->bytes_per_sector;
    UndoLog log(*this);
    Exchange back, forth;
    // The active floppy goes back to its own slot and floppy 0 to slot 0,
    // then floppy index comes into slot 0 and floppy 0 goes to its slot.
    bool done = exchange(*this, old_slot, n, back, log, old, 0) && exchange(*this, new_slot, n, forth, log, 0, index);
    if (done) {
        table.active_entry = static_cast<uint32_t>(index);
        done = log.write(table_at, &table, &stored, sizeof table, -1);
    }
    if (done) {
        log.discard();
        return true;
    }
    table = stored;
    if (log.undo())
        log.discard();
    else
        log.keep();
    // A torn table write or a failed undo may have left the drive's table
    // otherwise than it was: hold what the drive holds.
    PartitionTableBlock now;
    if (DiskRead(table_at, &now, sizeof now)) table = now;
    return false;
}
