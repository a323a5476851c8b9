// The record of a change of the active floppy, and what the next opening of
// the drive does with one that a job left behind.
#include "exchange_record.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <sstream>

#include "zonemap_internal.h"

namespace zonemap_internal {
namespace {

constexpr const char* kRecordHeading = "quorin exchange record 1";
constexpr const char* kRecordSuffix = ".exchange";

std::atomic<bool> g_repair{true};  // OpenDisk settles what it finds
thread_local std::string g_note;   // what the last opening of this thread said

// Says the line on the console, as a note for the user, and keeps it for
// ExchangeRepairNote.
void note(const std::string& line) {
    host::ConsoleLine(host::ConsoleKind::kNote, line);
    g_note = line;
}

std::string drive_name(char letter) { return std::string(1, letter ? letter : 'X') + ":"; }

// The record's own words for the change: "a change of the active floppy
// from floppy 0 to floppy 9", or an exchange of two slots.
std::string change_text(const ExchangeRecord& r) {
    if (r.to < 0) {
        const int other = r.slots.size() > 1 ? r.slots.back().index : 0;
        return "an exchange of slot 0 with slot " + std::to_string(other);
    }
    return "a change of the active floppy from floppy " + std::to_string(r.from) + " to floppy " +
           std::to_string(r.to);
}

uint32_t table_crc(const PartitionTableBlock& t) {
    PartitionTableBlock copy = t;
    copy.active_entry = 0;
    return crc_of(&copy, sizeof copy);
}

std::string record_text(const ExchangeRecord& r) {
    std::ostringstream out;
    out << kRecordHeading << "\n"
        << "drive " << r.letter << "\n"
        << "sector_size " << r.sector_size << "\n"
        << "sectors " << r.sectors << "\n"
        << "table_crc " << r.table_crc << "\n"
        << "from " << r.from << "\n"
        << "to " << r.to << "\n"
        << "bytes " << r.bytes << "\n";
    for (const ExchangeRecord::Slot& s : r.slots)
        out << "slot " << s.index << " " << s.floppy << " " << s.crc << " " << (s.copy.empty() ? "-" : s.copy)
            << "\n";
    return out.str();
}

// Reads a record's file; false for one that is not a whole record.
bool read_record(const std::string& path, ExchangeRecord& r) {
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line) || line != kRecordHeading) return false;
    unsigned seen = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "drive") {
            fields >> r.letter;
        } else if (key == "sector_size") {
            fields >> r.sector_size;
        } else if (key == "sectors") {
            fields >> r.sectors;
        } else if (key == "table_crc") {
            fields >> r.table_crc;
        } else if (key == "from") {
            fields >> r.from;
        } else if (key == "to") {
            fields >> r.to;
        } else if (key == "bytes") {
            fields >> r.bytes;
        } else if (key == "slot") {
            ExchangeRecord::Slot s;
            fields >> s.index >> s.floppy >> s.crc >> s.copy;
            if (s.copy == "-") s.copy.clear();
            // A copy is a name of the recovery folder, never a path elsewhere.
            if (s.copy.find('/') != std::string::npos || s.copy == "." || s.copy == "..") return false;
            r.slots.push_back(s);
            if (fields.fail()) return false;
            continue;
        } else {
            return false;
        }
        if (fields.fail()) return false;
        ++seen;
    }
    if (seen != 7 || r.slots.empty()) return false;
    r.path = path;
    r.folder = path.substr(0, path.rfind('/'));
    return true;
}

// Reads a whole PC file of count bytes; false when it is not that size.
bool read_copy(const std::string& path, uint8_t* out, unsigned count) {
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(out), count)) return false;
    return in.peek() == std::ifstream::traits_type::eof();
}

// What a record finds on the drive.
struct Findings {
    enum Verdict {
        kOtherDrive,  // the record was made on another drive
        kDamaged,     // made on this drive, which holds what no step of the change wrote
        kFits,        // the drive is as some moment of the change left it
    } verdict = kOtherDrive;
    std::string why;                                      // for kDamaged
    std::map<int, std::unique_ptr<uint8_t[]>> data;       // each floppy the change moves, by number
    std::vector<int> holds;                               // for each record slot: the floppy it holds; -1 a mix
    bool finish = false;                                  // the table names the floppy the change went to
};

// Whether the drive has the record's size, sector size and table but for
// the active floppy, which names the floppy the change left or reached.
bool same_drive(MyPartitionTable& pt, const ExchangeRecord& r) {
    const PartitionTableBlock& t = *pt.GetPartitionTable();
    if (!pt.IsValidPartitionTable() || pt.GetDiskGeometry()->bytes_per_sector != r.sector_size ||
        pt.GetDiskSize() != r.sectors || table_crc(t) != r.table_crc)
        return false;
    return t.active_entry == static_cast<uint32_t>(r.from) || (r.to >= 0 && t.active_entry == static_cast<uint32_t>(r.to));
}

// Looks at every slot the record names. The drive's table has passed
// same_drive.
Findings examine(MyPartitionTable& pt, ExchangeRecord& r) {
    Findings f;
    const PartitionTableBlock& t = *pt.GetPartitionTable();
    const unsigned n = r.bytes;
    unsigned span = 0;
    for (ExchangeRecord::Slot& s : r.slots)
        if (!exchange_span(pt, t, s.index, span, s.offset) || span != n) return f;
    const unsigned block = r.sector_size;
    if (block == 0 || n % block != 0) return f;
    f.finish = r.to >= 0 && t.active_entry == static_cast<uint32_t>(r.to);

    // Each floppy's data: from its copy where its slot was written, else
    // from the slot itself, which the change had not reached.
    std::vector<std::unique_ptr<uint8_t[]>> now;
    for (const ExchangeRecord::Slot& s : r.slots) {
        std::unique_ptr<uint8_t[]> in(new (std::nothrow) uint8_t[n]);
        std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[n]);
        if (!in || !data) {
            f.verdict = Findings::kDamaged;
            f.why = "there is not memory enough to read the floppies";
            return f;
        }
        if (!pt.DiskRead(s.offset, in.get(), n)) {
            f.verdict = Findings::kDamaged;
            f.why = "slot " + std::to_string(s.index) + " could not be read";
            return f;
        }
        if (s.copy.empty()) {
            std::memcpy(data.get(), in.get(), n);
        } else if (!read_copy(r.folder + "/" + s.copy, data.get(), n) || crc_of(data.get(), n) != s.crc) {
            f.verdict = Findings::kDamaged;
            f.why = "the copy " + r.folder + "/" + s.copy + " of floppy " + std::to_string(s.floppy) +
                    " is missing or damaged";
            return f;
        }
        f.data[s.floppy] = std::move(data);
        now.push_back(std::move(in));
    }

    // Each written slot holds one of the floppies, or (where a write was cut
    // short) each of its blocks is the same block of one of them.
    for (size_t i = 0; i < r.slots.size(); ++i) {
        const uint8_t* in = now[i].get();
        int holds = -2;
        for (const auto& d : f.data)
            if (std::memcmp(in, d.second.get(), n) == 0) holds = d.first;
        for (unsigned at = 0; holds == -2 && at < n; at += block) {
            bool known = false;
            for (const auto& d : f.data) known = known || std::memcmp(in + at, d.second.get() + at, block) == 0;
            if (known) continue;
            if (at == 0) return f;  // not even its first sector: another drive's floppy
            f.verdict = Findings::kDamaged;
            f.why = "slot " + std::to_string(r.slots[i].index) +
                    " holds data that none of the floppies the change moved holds";
            return f;
        }
        f.holds.push_back(holds == -2 ? -1 : holds);
    }
    f.verdict = Findings::kFits;
    return f;
}

// The floppy a record slot is to hold once the change is finished or undone.
int target_of(const ExchangeRecord& r, const ExchangeRecord::Slot& s, bool finish) {
    return finish ? floppy_in_slot(s.index, static_cast<uint32_t>(r.to)) : s.floppy;
}

// "slot 0 holds floppy 9, slot 9 holds floppy 9"
std::string holdings_text(const ExchangeRecord& r, const Findings& f) {
    std::string text;
    for (size_t i = 0; i < r.slots.size(); ++i) {
        if (!text.empty()) text += ", ";
        text += "slot " + std::to_string(r.slots[i].index) +
                (f.holds[i] < 0 ? " is partly written" : " holds floppy " + std::to_string(f.holds[i]));
    }
    return text;
}

// The records of the letter's drive in the recovery folder.
std::vector<std::string> records_of(char letter) {
    return host::recovery_files(std::string(1, letter) + "-", kRecordSuffix);
}

}  // namespace

uint32_t crc_of(const void* data, size_t count) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const Bytef* at = static_cast<const Bytef*>(data);
    while (count > 0) {
        const uInt step = static_cast<uInt>(std::min<size_t>(count, 1u << 30));
        crc = crc32(crc, at, step);
        at += step;
        count -= step;
    }
    return static_cast<uint32_t>(crc);
}

int floppy_in_slot(int slot, uint32_t active) {
    if (slot == 0) return static_cast<int>(active);
    return static_cast<uint32_t>(slot) == active ? 0 : slot;
}

ExchangeRecord new_record(MyPartitionTable& pt, int from, int to, unsigned bytes, const std::vector<int>& slots) {
    ExchangeRecord r;
    r.letter = pt.GetDriveLetter();
    r.sector_size = pt.GetDiskGeometry()->bytes_per_sector;
    r.sectors = pt.GetDiskSize();
    r.table_crc = table_crc(*pt.GetPartitionTable());
    r.from = from;
    r.to = to;
    r.bytes = bytes;
    unsigned span = 0;
    for (int index : slots) {
        if (std::any_of(r.slots.begin(), r.slots.end(), [&](const ExchangeRecord::Slot& s) { return s.index == index; }))
            continue;
        ExchangeRecord::Slot s;
        s.index = index;
        s.floppy = floppy_in_slot(index, static_cast<uint32_t>(from));
        exchange_span(pt, *pt.GetPartitionTable(), index, span, s.offset);
        r.slots.push_back(s);
    }
    return r;
}

bool save_record(ExchangeRecord& r, std::string& why) {
    const std::string text = record_text(r);
    if (!r.path.empty()) return host::replace_file(r.path, text.data(), text.size(), why);
    if (!host::recovery_folder(r.folder, why)) return false;
    char when[32];
    std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%Y%m%d-%H%M%S", &local);
    const std::string stem = std::string(1, r.letter ? r.letter : 'X') + "-change-" + when;
    return host::save_new_file(r.folder, stem, text.data(), text.size(), r.path, why, kRecordSuffix);
}

void drop_record(const ExchangeRecord& r) {
    // The record goes first: a copy is never missing while a record names it.
    if (!r.path.empty()) host::remove_file(r.path);
    for (const ExchangeRecord::Slot& s : r.slots)
        if (!s.copy.empty()) host::remove_file(r.folder + "/" + s.copy);
}

void clear_repair_note() { g_note.clear(); }

bool settle_unfinished_exchanges(MyPartitionTable& pt, char letter) {
    if (letter == 0) return true;  // a drive not opened by its letter has no records
    for (const std::string& path : records_of(letter)) {
        ExchangeRecord r;
        const std::string name = drive_name(letter);
        if (!read_record(path, r) || r.letter != letter) {
            note(name + " the record " + path + " of a change of the active floppy cannot be read; it was left as it is");
            continue;
        }
        if (!same_drive(pt, r)) continue;
        if (!g_repair) continue;  // the caller reports it, writing nothing
        const std::string cut = name + " " + change_text(r) + " was left unfinished";
        const std::string copies = "the copies are in " + r.folder + " and the record in " + r.path;
        if (!pt.get_diskio()->Writable()) {
            note(cut + "; the drive may only be read here, so it is neither finished nor undone and the drive is not "
                       "used: open it where it may be written (" + copies + ")");
            return false;
        }
        host::ExclusiveUse use;
        if (use.Take(letter) != host::DriveLock::kTaken) {
            note(cut + "; another program is using the drive, so it is neither finished nor undone now and the "
                       "drive is not used: open it again once it is free");
            return false;
        }
        Findings f = examine(pt, r);
        if (f.verdict == Findings::kOtherDrive) continue;
        if (f.verdict == Findings::kDamaged) {
            note(cut + ", but " + f.why + ", so nothing was written and the drive is not used (" + copies + ")");
            return false;
        }
        bool wrote = false;
        for (size_t i = 0; i < r.slots.size(); ++i) {
            const ExchangeRecord::Slot& s = r.slots[i];
            const int target = target_of(r, s, f.finish);
            if (f.holds[i] == target) continue;
            if (!pt.DiskWrite(s.offset, f.data[target].get(), r.bytes)) {
                note(cut + "; slot " + std::to_string(s.index) + " could not be written, so it is neither finished "
                           "nor undone and the drive is not used (" + copies + ")");
                return false;
            }
            wrote = true;
        }
        if (pt.get_diskio()->Flush() != 0) {
            note(cut + "; the drive could not be flushed, so the drive is not used (" + copies + ")");
            return false;
        }
        drop_record(r);
        const int active = f.finish ? r.to : r.from;
        std::string outcome;
        if (wrote)
            outcome = f.finish ? "; it was finished from the copies kept on this PC"
                               : "; it was undone from the copies kept on this PC";
        else
            outcome = f.finish ? " once it was on the drive; nothing was left to do"
                               : " before it changed anything; nothing was left to do";
        note(cut + outcome + " (floppy " + std::to_string(active) + " is active)");
    }
    return true;
}

}  // namespace zonemap_internal

std::string ExchangeRepairNote() { return zonemap_internal::g_note; }

void RepairExchangesOnOpen(bool on) { zonemap_internal::g_repair = on; }

std::vector<std::string> UnfinishedExchanges(MyPartitionTable& drive) {
    using namespace zonemap_internal;
    std::vector<std::string> out;
    if (!drive.IsOpen()) return out;
    for (const std::string& path : records_of(drive.GetDriveLetter())) {
        ExchangeRecord r;
        if (!read_record(path, r) || r.letter != drive.GetDriveLetter() || !same_drive(drive, r)) continue;
        Findings f = examine(drive, r);
        if (f.verdict == Findings::kOtherDrive) continue;
        std::string line = change_text(r) + " was left unfinished (its record is " + r.path + "): ";
        if (f.verdict == Findings::kDamaged)
            line += f.why + ", so it cannot be finished or undone";
        else
            line += holdings_text(r, f) + "; the next job that opens the drive " +
                    (f.finish ? "finishes" : "undoes") + " it";
        out.push_back(line);
    }
    return out;
}
