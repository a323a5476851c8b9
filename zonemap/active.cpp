// The active floppy: its data lies in slot 0, and floppy 0's data in the
// active floppy's slot. A change swaps whole floppies between slot 0 and
// their own slots, each in one transfer. Every write of a change is logged
// with what its target held before, so that when any transfer fails the drive
// is put back as its stored table describes it and no floppy is lost.
#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <vector>

#include "zonemap.h"
#include "zonemap_internal.h"

namespace {

using zonemap_internal::before_table;
using zonemap_internal::names_floppy;

// The writes of one change, each with what its target held before.
class UndoLog {
public:
    explicit UndoLog(MyPartitionTable& pt) : pt_(pt) {}

    // Writes count bytes of data at offset, whose present contents the caller
    // holds in prior until the log is done with. True when the write succeeded.
    bool write(unsigned long long offset, const void* data, const void* prior, unsigned count) {
        // Only a target's first write matters: what it held before the change.
        bool seen = std::any_of(saved_.begin(), saved_.end(), [&](const Saved& s) { return s.offset == offset; });
        if (!seen) saved_.push_back(Saved{offset, prior, count});
        return pt_.DiskWrite(offset, data, count);
    }

    // Writes back, latest first, what every target held before the change. A
    // write-back that fails does not stop the others.
    void undo() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) pt_.DiskWrite(it->offset, it->prior, it->count);
    }

private:
    struct Saved {
        unsigned long long offset;  // byte offset of the target on the drive
        const void* prior;          // what it held before the change
        unsigned count;             // bytes written there
    };
    MyPartitionTable& pt_;       // the drive written
    std::vector<Saved> saved_;   // first write of each target, in order
};

// What one exchange read from slot 0 and from the other slot; the undo log
// refers to it, so it lives as long as the change.
struct Exchange {
    std::unique_ptr<uint8_t[]> slot0;  // slot 0 as read
    std::unique_ptr<uint8_t[]> other;  // the other slot as read
};

// Exchanges n bytes at offset 0 with n bytes at other: both reads, then the
// other slot's data into slot 0 and slot 0's into the other slot. False at
// the first failed allocation or transfer.
bool exchange(MyPartitionTable& pt, unsigned long long other, unsigned n, Exchange& x, UndoLog& log) {
    x.slot0.reset(new (std::nothrow) uint8_t[n]);
    x.other.reset(new (std::nothrow) uint8_t[n]);
    if (!x.slot0 || !x.other) return false;
    return pt.DiskRead(0, x.slot0.get(), n) && pt.DiskRead(other, x.other.get(), n) &&
           log.write(0, x.other.get(), x.slot0.get(), n) && log.write(other, x.slot0.get(), x.other.get(), n);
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
    if (!before_table(pt, 0, sectors) || !before_table(pt, start, sectors)) return false;
    n = static_cast<unsigned>(sectors * s);
    offset = start * s;
    return true;
}

}  // namespace

bool MyPartitionTable::switch_active_partition(int index) {
    // True when slot 0 and the slot of entry index have exchanged their data
    // (two reads, two writes). False, with nothing written, when index is
    // outside the table or the table is not sound for it; false after a failed
    // transfer, when both slots are given back what they held.
    unsigned n = 0;
    unsigned long long other = 0;
    if (!exchange_span(*this, table, index, n, other)) return false;
    UndoLog log(*this);
    Exchange x;
    if (exchange(*this, other, n, x, log)) return true;
    log.undo();
    return false;
}

bool MyPartitionTable::SetActiveEntry(int index) {
    // True when floppy index is active, on the drive and in memory; for the
    // floppy already active nothing is read or written. False, with nothing
    // written, for an index outside the table, a stored active floppy outside
    // it, or a table not sound for the exchange. False after a failed transfer:
    // every slot and the stored table are then given back what they held, so
    // each floppy lies where the stored table names it, and active_entry in
    // memory keeps its old value too.
    if (index >= 0 && static_cast<uint32_t>(index) == table.active_entry) return true;
    if (!names_floppy(table, index)) return false;
    const int old = static_cast<int>(table.active_entry);
    unsigned n = 0;
    unsigned long long old_slot = 0, new_slot = 0;
    if (!exchange_span(*this, table, old, n, old_slot) || !exchange_span(*this, table, index, n, new_slot))
        return false;

    UndoLog log(*this);
    Exchange back, forth;
    // The active floppy goes back to its own slot and floppy 0 to slot 0,
    // then floppy index comes into slot 0 and floppy 0 goes to its slot.
    if (!exchange(*this, old_slot, n, back, log) || !exchange(*this, new_slot, n, forth, log)) {
        log.undo();
        return false;
    }
    const PartitionTableBlock stored = table;
    table.active_entry = static_cast<uint32_t>(index);
    unsigned s = GetDiskGeometry()->bytes_per_sector;
    if (log.write(pt_sector() * s, &table, &stored, sizeof table)) return true;
    table.active_entry = stored.active_entry;
    log.undo();
    return false;
}
