// The active floppy: its data lies in slot 0, and floppy 0's data in the
// active floppy's slot. A change swaps whole floppies between slot 0 and
// their own slots, each in one transfer. Before a slot is first overwritten,
// the floppy it holds is saved as a floppy image file in the recovery folder
// on the PC, and the change's record there (exchange_record.h) names the
// copy, so that a job that dies mid-way leaves behind what the next opening
// of the drive needs to finish or undo it. Every write of a change is logged
// with what its target held before; when a transfer fails the change is
// undone. The record and the copies are removed once the change or its undo
// is on the drive in full and the drive has been flushed, and kept, each
// copy named on the console, when neither is: no sequence of failures loses
// a floppy.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "exchange_record.h"
#include "zonemap.h"
#include "zonemap_internal.h"

using namespace zonemap_internal;

namespace {

// The writes of one change, each with what its target held before, and the
// change's record.
class UndoLog {
public:
    UndoLog(MyPartitionTable& pt, ExchangeRecord record) : pt_(pt), record_(std::move(record)) {}

    // Writes count bytes of data at offset, whose present contents the caller
    // holds in prior until the log is done with. When the target is a slot
    // of the record written for the first time, prior holds the floppy it
    // held before the change, which is saved in a recovery file, and the
    // record saved naming it, first; the table is kept in memory only. True
    // when the data was written; false, with nothing written, when the copy
    // or the record could not be saved.
    bool write(unsigned long long offset, const void* data, const void* prior, unsigned count) {
        // Only a target's first write matters: what it held before the change.
        bool seen = std::any_of(saved_.begin(), saved_.end(), [&](const Saved& s) { return s.offset == offset; });
        if (!seen) {
            for (ExchangeRecord::Slot& slot : record_.slots)
                if (slot.offset == offset && !save(slot, prior, count)) return false;
            saved_.push_back(Saved{offset, prior, count});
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

    // The change or its undo is written in full: once the drive has it, the
    // record and the copies go. When the drive cannot be flushed they stay
    // for the next opening, as after a failed undo.
    void settle() {
        if (pt_.get_diskio()->Sync() == 0)
            drop_record(record_);
        else
            keep();
    }

    // Neither the change nor its undo is surely on the drive: the copies and
    // the record stay for the next opening, and notes on the console name
    // each copy.
    void keep() {
        for (const ExchangeRecord::Slot& s : record_.slots) {
            if (s.copy.empty()) continue;
            host::ConsoleLine(host::ConsoleKind::kNote,
                              "The change of the active floppy could neither be finished nor undone: floppy " +
                                  std::to_string(s.floppy) + " is kept in " + record_.folder + "/" + s.copy);
        }
        if (record_.path.empty()) return;
        host::ConsoleLine(host::ConsoleKind::kNote,
                          "The next opening of " + std::string(1, record_.letter ? record_.letter : 'X') +
                              ": finishes or undoes the change from these copies; its record is " + record_.path);
    }

private:
    struct Saved {
        unsigned long long offset;  // byte offset of the target on the drive
        const void* prior;          // what it held before the change
        unsigned count;             // bytes written there
    };

    // Saves prior, the floppy that slot held before the change, as a floppy
    // image file of the recovery folder, and then the record naming it.
    bool save(ExchangeRecord::Slot& slot, const void* prior, unsigned count) {
        std::string folder, why, file;
        if (host::recovery_folder(folder, why)) {
            char when[32];
            std::time_t now = std::time(nullptr);
            std::tm local;
            localtime_r(&now, &local);
            std::strftime(when, sizeof when, "%Y%m%d-%H%M%S", &local);
            char letter = pt_.GetDriveLetter() ? pt_.GetDriveLetter() : 'X';
            std::string stem = std::string(1, letter) + "-floppy" + std::to_string(slot.floppy) + "-" + when;
            if (host::save_new_file(folder, stem, prior, count, file, why)) {
                slot.copy = file.substr(file.rfind('/') + 1);
                slot.crc = crc_of(prior, count);
                if (save_record(record_, why)) return true;
                host::remove_file(file);
                slot.copy.clear();
            }
        }
        std::string line = "Could not save a copy of floppy " + std::to_string(slot.floppy) +
                           " before changing the active floppy: " + why;
        say(line.c_str());
        return false;
    }

    MyPartitionTable& pt_;       // the drive written
    ExchangeRecord record_;      // what the change does, for the next opening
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
// the first failed allocation, transfer or copy.
bool exchange(MyPartitionTable& pt, unsigned long long other, unsigned n, Exchange& x, UndoLog& log) {
    x.slot0.reset(new (std::nothrow) uint8_t[n]);
    x.other.reset(new (std::nothrow) uint8_t[n]);
    if (!x.slot0 || !x.other) return false;
    return pt.DiskRead(0, x.slot0.get(), n) && pt.DiskRead(other, x.other.get(), n) &&
           log.write(0, x.other.get(), x.slot0.get(), n) && log.write(other, x.slot0.get(), x.other.get(), n);
}

}  // namespace

bool zonemap_internal::exchange_span(MyPartitionTable& pt, const PartitionTableBlock& table, int index,
                                     unsigned& n, unsigned long long& offset) {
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
    // What an earlier change left unfinished is put right first: its record
    // describes the drive as that change found it.
    if (!settle_unfinished_exchanges(*this, drive_letter)) return false;
    UndoLog log(*this, new_record(*this, static_cast<int>(table.active_entry), -1, n, {0, index}));
    Exchange x;
    bool done = exchange(*this, other, n, x, log);
    if (done || log.undo())
        log.settle();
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
    // What an earlier change left unfinished is put right first: its record
    // describes the drive as that change found it. Settling never changes
    // the table, which names the floppy the settled change left active.
    if (!settle_unfinished_exchanges(*this, drive_letter)) return false;

    const PartitionTableBlock stored = table;
    const unsigned long long table_at = pt_sector() * GetDiskGeometry()->bytes_per_sector;
    UndoLog log(*this, new_record(*this, old, index, n, {0, old, index}));
    Exchange back, forth;
    // The active floppy goes back to its own slot and floppy 0 to slot 0,
    // then floppy index comes into slot 0 and floppy 0 goes to its slot. The
    // table is the last write: once it names floppy index, a later opening
    // finishes the change rather than undoing it.
    bool done = exchange(*this, old_slot, n, back, log) && exchange(*this, new_slot, n, forth, log);
    if (done) {
        table.active_entry = static_cast<uint32_t>(index);
        done = log.write(table_at, &table, &stored, sizeof table);
    }
    if (done) {
        log.settle();
        return true;
    }
    table = stored;
    if (log.undo())
        log.settle();
    else
        log.keep();
    // A torn table write or a failed undo may have left the drive's table
    // otherwise than it was: hold what the drive holds.
    PartitionTableBlock now;
    if (DiskRead(table_at, &now, sizeof now)) table = now;
    return false;
}

namespace {

constexpr unsigned kLabelSector = 512;  // floppies are laid out in 512-byte sectors
constexpr size_t kEntry = 32;           // a folder entry
constexpr uint8_t kVolumeId = 0x08;     // the attribute of the volume label's entry
constexpr uint8_t kLongName = 0x0F;     // the attributes of a long-name entry

// The label of the floppy in slot index, from the label entry of its root
// folder, as the formatter writes it; "" when it has none that can be read.
std::string slot_label(MyPartitionTable& pt, int index) {
    if (!pt.SlotInsideDrive(index)) return "";
    const unsigned long long base =
        static_cast<unsigned long long>(pt.GetEntry(index)->start_sector) * pt.GetDiskGeometry()->bytes_per_sector;
    uint8_t boot[kLabelSector];
    if (!pt.DiskRead(base, boot, sizeof boot) || load16(boot + BPB_BytsPerSec) != kLabelSector) return "";
    const unsigned long long root =
        base + (load16(boot + BPB_RsvdSecCnt) + boot[BPB_NumFATs] * 1ull * load16(boot + BPB_FATSz16)) * kLabelSector;
    const unsigned entries = std::min<unsigned>(load16(boot + BPB_RootEntCnt), 512);
    const unsigned long long floppy = static_cast<unsigned long long>(pt.GetEntry(index)->sector_count) *
                                      pt.GetDiskGeometry()->bytes_per_sector;
    if (root - base + entries * kEntry > floppy) return "";
    std::vector<uint8_t> folder(entries * kEntry);
    if (folder.empty() || !pt.DiskRead(root, folder.data(), static_cast<unsigned>(folder.size()))) return "";
    for (size_t at = 0; at < folder.size(); at += kEntry) {
        const uint8_t* e = folder.data() + at;
        if (e[0] == 0) break;
        if (e[0] == 0xE5 || e[11] == kLongName || !(e[11] & kVolumeId)) continue;
        std::string label(reinterpret_cast<const char*>(e), 11);
        while (!label.empty() && label.back() == ' ') label.pop_back();
        return label;
    }
    return "";
}

// The floppy that a label the formatter gives names (FLOPPY01 is floppy 0);
// -1 for any other label.
int floppy_of_label(const std::string& label) {
    const std::string stem = "FLOPPY";
    if (label.compare(0, stem.size(), stem) != 0 || label.size() < stem.size() + 2) return -1;
    int number = 0;
    for (size_t i = stem.size(); i < label.size(); ++i) {
        if (label[i] < '0' || label[i] > '9' || number > 100000) return -1;
        number = number * 10 + (label[i] - '0');
    }
    if (number < 1) return -1;
    const std::string formatted = stem + (number < 10 ? "0" : "") + std::to_string(number);
    return label == formatted ? number - 1 : -1;
}

}  // namespace

std::vector<std::string> ActiveSlotsByLabel(MyPartitionTable& drive) {
    std::vector<std::string> out;
    const PartitionTableBlock& t = *drive.GetPartitionTable();
    if (!drive.IsOpen() || !drive.IsValidPartitionTable() || !names_floppy(t, static_cast<int>(t.active_entry)))
        return out;
    const int active = static_cast<int>(t.active_entry);
    std::vector<int> slots{0};
    if (active != 0) slots.push_back(active);
    for (int slot : slots) {
        const std::string label = slot_label(drive, slot);
        const int holds = floppy_of_label(label);
        const int should = floppy_in_slot(slot, t.active_entry);
        if (holds < 0 || holds >= static_cast<int>(t.entry_count) || holds == should) continue;
        out.push_back("slot " + std::to_string(slot) + " holds the floppy labelled " + label + " (floppy " +
                      std::to_string(holds) + "), where floppy " + std::to_string(should) +
                      " should lie while the table names floppy " + std::to_string(active) + " active");
    }
    return out;
}
