// The floppy table's rules: its header, and each entry against the drive,
// the table and the other entries.
#include "table_check.h"

#include <algorithm>
#include <cstdio>

namespace fat_check {
namespace {

// The byte sizes of the formatting tool's three floppies.
constexpr uint64_t FLOPPY_SIZES[] = {737280, 1228800, 1474560};

// Used for fixed limits and indices; values read from the drive go through grouped.
std::string num(uint64_t v) { return std::to_string(v); }

}  // namespace

// For "1234567", a comma goes before i=1 (6 digits left) and i=4 (3 left), giving "1,234,567"; i>0
// keeps a comma from leading.
std::string grouped(uint64_t value) {
    std::string digits = std::to_string(value), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string hex(uint64_t v, int digits) {
    char buf[24];
    // digits is a minimum width padded with zeros: hex(5, 4) gives "0x0005".
    std::snprintf(buf, sizeof buf, "0x%0*llX", digits, static_cast<unsigned long long>(v));
    return buf;
}

bool entry_on_drive(const PartitionEntry& e, uint64_t disk_sectors) {
    // The sum is taken in 64 bits, so a start of 0xFFFFFFFF plus 2 sectors gives 4294967297 rather
    // than wrapping to 1.
    return e.sector_count != 0 && uint64_t(e.start_sector) + e.sector_count <= disk_sectors;
}

TableReport check_table(const PartitionTableBlock& t, uint64_t disk_sectors, unsigned s) {
    TableReport r;
    // Every problem this overload adds has kind "table", no path and no cluster.
    auto add = [&r](const std::string& where, const std::string& what) {
        r.problems.push_back({where, "table", what, std::string(), std::nullopt});
    };
    if (t.magic != PARTITION_TABLE_MAGIC) {
        add("table", "no floppy table: its magic is " + hex(t.magic, 8) + ", not " + hex(PARTITION_TABLE_MAGIC, 8));
        // Without the magic the report keeps has_table false, floppies 0 and readable empty.
        return r;
    }
    r.has_table = true;
    if (t.header_size != PARTITION_TABLE_HEADER_SIZE)
        add("table", "header size " + grouped(t.header_size) + ", must be " + num(PARTITION_TABLE_HEADER_SIZE));
    if (t.version != PARTITION_TABLE_VERSION)
        add("table", "version " + grouped(t.version) + ", must be " + num(PARTITION_TABLE_VERSION));
    const unsigned count = t.entry_count;
    // A count over 1024 would walk past the entries array, so no entry is looked at.
    if (count > MAX_PARTITION_ENTRIES) {
        add("table", grouped(count) + " floppies, more than the 1,024 a table holds; its entries are not read");
        return r;
    }
    r.floppies = count;
    // With no floppies the active index must be 0; otherwise it must be 0 to count-1, so count 3
    // with active 3 is reported with "(0 to 2)".
    if (count == 0 ? t.active_entry != 0 : t.active_entry >= count)
        add("table", "active floppy " + grouped(t.active_entry) + " is not one of its floppies" +
                         (count ? " (0 to " + num(count - 1) + ")" : std::string(" (it has none)")));

    // This matches pt_sector: with 512-byte sectors, (512 + 12308) / 512 = 25, so on a drive of
    // 1000 sectors the table starts at 975; a drive of 25 sectors or fewer gives 0.
    const uint64_t reserve = (uint64_t(s) + sizeof(PartitionTableBlock)) / s;
    const uint64_t table_start = disk_sectors > reserve ? disk_sectors - reserve : 0;
    // end is one past the last sector, so the text shows end - 1.
    auto sectors = [](uint64_t first, uint64_t end) { return "sectors " + grouped(first) + " to " + grouped(end - 1); };
    r.readable.assign(count, false);
    for (unsigned i = 0; i < count; ++i) {
        const PartitionEntry& e = t.entries[i];
        const std::string where = "entry " + num(i);
        const uint64_t end = uint64_t(e.start_sector) + e.sector_count;
        if (e.number != i) add(where, "number " + grouped(e.number) + ", must be its index " + num(i));
        const uint64_t bytes = uint64_t(e.sector_count) * s;
        // Sizes are compared in bytes: 2880 sectors of 512 bytes is 1474560 and matches, while
        // 2880 sectors of 4096 bytes does not.
        if (std::find(std::begin(FLOPPY_SIZES), std::end(FLOPPY_SIZES), bytes) == std::end(FLOPPY_SIZES))
            add(where, "size " + grouped(bytes) + " bytes (" + grouped(e.sector_count) +
                           " sectors), none of the floppy sizes 720K, 1.20M and 1.44M");
        // An empty entry still gets its size problem, but it has no place to check, stays
        // unreadable and is left out of the overlap pass.
        if (e.sector_count == 0) continue;
        // An entry past the drive end gets only that problem; one that reaches into the table is
        // still marked readable, since entry_on_drive checks only the drive end.
        if (end > disk_sectors)
            add(where, sectors(e.start_sector, end) + " lie beyond the end of the drive (" + grouped(disk_sectors) +
                           " sectors)");
        else if (end > table_start)
            add(where, sectors(e.start_sector, end) + " reach into the table, from sector " + grouped(table_start));
        r.readable[i] = entry_on_drive(e, disk_sectors);
    }
    // Overlaps, in drive order: each entry against the one before it that
    // reaches furthest.
    std::vector<unsigned> order;
    for (unsigned i = 0; i < count; ++i)
        if (t.entries[i].sector_count) order.push_back(i);
    // The stable sort keeps index order among equal starts, so the report order is the same on
    // every run.
    std::stable_sort(order.begin(), order.end(),
                     [&t](unsigned a, unsigned b) { return t.entries[a].start_sector < t.entries[b].start_sector; });
    auto end_of = [&t](unsigned i) { return uint64_t(t.entries[i].start_sector) + t.entries[i].sector_count; };
    // reach is the position in order of the entry ending furthest so far. With A at 0-100, B at
    // 10-20 and C at 50-60, C is checked against A, not B. Each entry is reported against one
    // other at most.
    for (size_t k = 1, reach = 0; k < order.size(); ++k) {
        const unsigned a = order[reach], b = order[k];
        if (t.entries[b].start_sector < end_of(a))
            add("entry " + num(a), sectors(t.entries[a].start_sector, end_of(a)) + " overlap entry " + num(b) + " (" +
                                       sectors(t.entries[b].start_sector, end_of(b)) + ")");
        if (end_of(b) > end_of(a)) reach = k;
    }
    return r;
}

TableReport check_table(MyPartitionTable& drive) {
    // The entries from the two lists below take an empty path and no cluster, by aggregate
    // initialisation.
    TableReport report =
        check_table(*drive.GetPartitionTable(), drive.GetDiskSize(), drive.GetDiskGeometry()->bytes_per_sector);
    // Beyond the table's own fields: a change of the active floppy left
    // unfinished, and slot 0 or the active floppy's slot holding another
    // floppy than the table says (as far as the formatter's labels tell).
    for (const std::string& line : UnfinishedExchanges(drive)) report.problems.push_back({"table", "unfinished-change", line});
    for (const std::string& line : ActiveSlotsByLabel(drive)) report.problems.push_back({"table", "active-slot", line});
    return report;
}

}  // namespace fat_check
