// The drive object: the table in memory, its layout and the byte-addressed
// transfers.
#include <algorithm>
#include <cstring>
#include <new>

#include "zonemap.h"
#include "zonemap_internal.h"

namespace {

// Gaps that follow a floppy in its slot, by floppy size.
constexpr unsigned long long kGap144 = 98304;   // 1.44 MB floppy: 1.5 MiB slots
constexpr unsigned long long kGap720 = 311296;  // 720 KB floppy: 1 MiB slots
constexpr unsigned long long kGapOther = 344064;

unsigned long long gap_for(unsigned long long floppy_bytes) {
    if (floppy_bytes >= 1474560 && floppy_bytes <= 1475071) return kGap144;
    if (floppy_bytes >= 737280 && floppy_bytes <= 737791) return kGap720;
    return kGapOther;
}

// Sectors of s bytes that the table keeps at the end of the drive.
unsigned long long table_reserve(unsigned long long s) { return bytes_to_sect(sizeof(PartitionTableBlock), s) + 1; }

}  // namespace

MyPartitionTable::MyPartitionTable()
    : disk(new DiskIO), volume_handle(INVALID_HANDLE_VALUE), drive_letter(0) {
    std::memset(&table, 0, sizeof table);
}

// An object destroyed while its drive is open gives the volume back too.
MyPartitionTable::~MyPartitionTable() {
    CloseDisk();
    delete disk;
}

PartitionTableBlock* MyPartitionTable::GetPartitionTable() { return &table; }

bool MyPartitionTable::ReadTable() {
    const unsigned s = GetDiskGeometry()->bytes_per_sector;
    // A drive too small to hold even the table has no table to read.
    if (s == 0 || GetDiskSize() < table_reserve(s)) return false;
    return DiskRead(pt_sector() * s, &table, sizeof table);
}

bool MyPartitionTable::IsValidPartitionTable() {
    // A table that claims more floppies than it has room for is not one this
    // system wrote; every caller that walks the entries relies on the bound.
    return table.magic == PARTITION_TABLE_MAGIC && table.entry_count <= MAX_PARTITION_ENTRIES;
}

bool MyPartitionTable::IsOpen() { return disk->IsOpen(); }

int MyPartitionTable::CountEntries() { return static_cast<int>(table.entry_count); }

unsigned long long MyPartitionTable::GetDiskSize() {
    unsigned long long sectors = 0;
    disk->GetDiskSize(sectors);
    return sectors;
}

DiskGeometryInfo* MyPartitionTable::GetDiskGeometry() { return disk->GetDiskGeometry(); }

PartitionEntry* MyPartitionTable::GetEntry(int index) { return &table.entries[index]; }

char MyPartitionTable::GetDriveLetter() { return drive_letter; }

DiskIO* MyPartitionTable::get_diskio() { return disk; }

unsigned long long MyPartitionTable::pt_sector() {
    unsigned long long s = GetDiskGeometry()->bytes_per_sector;
    return GetDiskSize() - (s + sizeof(PartitionTableBlock)) / s;
}

bool MyPartitionTable::SlotInsideDrive(int index) {
    if (!zonemap_internal::names_floppy(table, index)) return false;
    if (GetDiskGeometry()->bytes_per_sector == 0) return false;  // no drive open
    const unsigned long long table_start = pt_sector();
    if (table_start > GetDiskSize()) return false;  // a drive too small for its table
    const PartitionEntry& entry = table.entries[index];
    return entry.start_sector <= table_start && entry.sector_count <= table_start - entry.start_sector;
}

bool MyPartitionTable::DiskRead(unsigned long long offset, void* buffer, unsigned int count) {
    if (disk->Seek(offset) != 0) return false;
    return disk->Read(buffer, count) == 0;
}

bool MyPartitionTable::DiskWrite(unsigned long long offset, const void* buffer, unsigned int count) {
    if (disk->Seek(offset) != 0) return false;
    return disk->Write(buffer, count) == 0;
}

unsigned int MyPartitionTable::FloppiesThatFit(unsigned long long floppy_bytes) {
    unsigned long long s = GetDiskGeometry()->bytes_per_sector;
    if (s == 0) return 0;
    unsigned long long floppy = floppy_bytes / s;
    unsigned long long stride = floppy + gap_for(floppy_bytes) / s;
    unsigned long long size = GetDiskSize();
    unsigned long long reserve = table_reserve(s);
    // Every slot, gap included, must end at or before the table; the start
    // and size of each slot must also fit the 32-bit fields.
    if (floppy > UINT32_MAX || size < reserve) return 0;
    unsigned long long fit = (size - reserve) / stride;
    fit = std::min(fit, UINT32_MAX / stride + 1);
    return static_cast<unsigned int>(std::min<unsigned long long>(fit, MAX_PARTITION_ENTRIES));
}

bool MyPartitionTable::CreateTable(unsigned int count, unsigned long long floppy_bytes) {
    if (count > MAX_PARTITION_ENTRIES) return false;
    unsigned int s = GetDiskGeometry()->bytes_per_sector;
    if (s == 0) return false;  // only an open, usable drive has a layout

    std::memset(&table, 0, sizeof table);
    table.magic = PARTITION_TABLE_MAGIC;
    table.header_size = PARTITION_TABLE_HEADER_SIZE;
    table.version = PARTITION_TABLE_VERSION;
    table.entry_count = count;

    unsigned long long floppy = floppy_bytes / s;
    unsigned long long stride = floppy + gap_for(floppy_bytes) / s;
    if (floppy > UINT32_MAX || table_reserve(s) > GetDiskSize() || count > FloppiesThatFit(floppy_bytes))
        return false;
    for (unsigned int i = 0; i < count; ++i) {
        table.entries[i].start_sector = static_cast<uint32_t>(i * stride);
        table.entries[i].sector_count = static_cast<uint32_t>(floppy);
        table.entries[i].number = i;
    }
    return DiskWrite(pt_sector() * s, &table, sizeof table);
}
