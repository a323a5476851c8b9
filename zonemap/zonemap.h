// The partition table library: a prepared flash drive is a row of floppy
// slots from sector 0 with a table of its own in the drive's last sectors.
// One MyPartitionTable object stands for one opened flash drive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "diskio.h"
#include "platform.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the table is held in memory exactly as it is stored: little-endian");

constexpr uint32_t PARTITION_TABLE_MAGIC = 0xAFED5EA7u;
constexpr uint32_t PARTITION_TABLE_HEADER_SIZE = 20;
constexpr uint32_t PARTITION_TABLE_VERSION = 1;
constexpr unsigned MAX_PARTITION_ENTRIES = 1024;

// One floppy of the table.
struct PartitionEntry {
    uint32_t start_sector;  // first drive sector of the floppy's slot
    uint32_t sector_count;  // the floppy's size in drive sectors
    uint32_t number;        // the entry's index when the table was laid out
};
static_assert(sizeof(PartitionEntry) == 12, "a stored entry is 12 bytes");

// The table as stored in the last sectors of the drive, byte for byte.
struct PartitionTableBlock {
    uint32_t magic;         // PARTITION_TABLE_MAGIC on a prepared drive
    uint32_t header_size;   // 20, the offset of the first entry
    uint32_t version;       // 1
    uint32_t entry_count;   // number of floppies, 0 to 1024
    uint32_t active_entry;  // index of the floppy whose data lies in slot 0
    PartitionEntry entries[MAX_PARTITION_ENTRIES];  // unused records are all zero
};
static_assert(sizeof(PartitionTableBlock) == 12308, "the stored table is 12308 bytes");

// A FAT12 boot sector as the formatting templates hold it.
struct BootSectorTemplate {
    uint8_t bytes[512];  // the whole sector; fields at their FAT offsets
};
static_assert(sizeof(BootSectorTemplate) == 512, "a template is one 512-byte sector");

// The ten boot-sector templates, one per classic floppy size from 160 KB to
// 2.88 MB; rows 6, 7 and 8 are 720K, 1.20M and 1.44M.
constexpr int SECTS_FLOPPY_COUNT = 10;
extern const BootSectorTemplate sects_floppy[SECTS_FLOPPY_COUNT];
// The size in bytes of the floppy a template formats: its bytes per sector
// times its sectors.
uint32_t template_floppy_bytes(const BootSectorTemplate& t);

class MyPartitionTable {
public:
    MyPartitionTable();
    ~MyPartitionTable();
    MyPartitionTable(const MyPartitionTable&) = delete;
    MyPartitionTable& operator=(const MyPartitionTable&) = delete;

    // Opens the physical drive behind the drive letter (first character of
    // drive), dismounting its volume, and reads the table. A change of the
    // active floppy that an earlier job left unfinished on the drive is
    // finished or undone first (see ExchangeRepairNote); when it cannot be,
    // the drive does not open. Called on a closed object only.
    bool OpenDisk(std::string drive);
    // Gives back the volume and the drive; table and letter are kept.
    void CloseDisk();
    // Reads the table of the drive open through get_diskio(), which OpenDisk
    // does; a drive opened there directly is read with its volume left
    // mounted. False when the drive is too small to hold a table or the read
    // fails.
    bool ReadTable();

    PartitionTableBlock* GetPartitionTable();
    // True exactly when the magic value is right and the table claims no
    // more floppies than it has room for.
    bool IsValidPartitionTable();
    bool IsOpen();
    int CountEntries();
    // Drive size in sectors.
    unsigned long long GetDiskSize();
    DiskGeometryInfo* GetDiskGeometry();
    // Entry i, unchecked; the caller keeps i within 0..1023.
    PartitionEntry* GetEntry(int index);
    char GetDriveLetter();
    // First sector of the table: size - (s + 12308) / s.
    unsigned long long pt_sector();
    // True when floppy index may be read and written through its slot: index
    // names a floppy of the table, and the slot's sectors lie inside the open
    // drive, ending at or before the table. A table read from a drive may say
    // anything; no floppy is read or written through a slot that fails this,
    // so nothing written into a floppy reaches the table.
    bool SlotInsideDrive(int index);
    // Byte-addressed transfers; lengths need not be sector multiples.
    bool DiskRead(unsigned long long offset, void* buffer, unsigned int count);
    bool DiskWrite(unsigned long long offset, const void* buffer, unsigned int count);
    // Lays out a table for count floppies of floppy_bytes each and writes it.
    bool CreateTable(unsigned int count, unsigned long long floppy_bytes);
    // The most floppies of floppy_bytes each that CreateTable lays out on
    // the open drive: at most 1024; 0 when not even one fits.
    unsigned int FloppiesThatFit(unsigned long long floppy_bytes);
    DiskIO* get_diskio();

    // Formats floppy index as FAT12 with the given volume label.
    bool FormatPartition(int index, bool quick, std::string label);
    // Formats every floppy with the labels FLOPPY01, FLOPPY02, ...
    bool FormatAll(bool quick);
    // The same, telling after_each (when given) about each floppy once it is
    // done: its index and whether it was formatted. When after_each returns
    // false, no further floppy is touched. True when every floppy was
    // formatted.
    bool FormatAll(bool quick, const std::function<bool(int index, bool formatted)>& after_each);
    // Exchanges the data of slot 0 and the slot of entry index.
    bool switch_active_partition(int index);
    // Makes floppy index active and stores the table. Both keep a copy of
    // each floppy they overwrite in the PC's recovery folder, with a record
    // of the change, until the change or its undo is on the drive in full
    // and flushed; copies that cannot go are named on the console, and the
    // next OpenDisk of the drive finishes or undoes the change from them.
    // Nothing is changed on a table that is not valid.
    bool SetActiveEntry(int index);

protected:
    PartitionTableBlock table;  // the table exactly as read from or written to the drive
    DiskIO* disk;               // owned; lent to the FAT library
    HANDLE volume_handle;       // the dismounted volume, held while open
    char drive_letter;          // letter of the last successful OpenDisk; 0 at first
};

// What the last OpenDisk of this thread said about a change of the active
// floppy that an earlier job left unfinished on the drive: that it finished
// or undid it from the copies in the recovery folder, or why it could not
// and so did not open the drive. One line, also written to the console; ""
// when it found none. The windows show it in a box.
std::string ExchangeRepairNote();

// Whether OpenDisk finishes or undoes an unfinished change of the active
// floppy that it finds (it does unless told otherwise). A job that reads a
// drive as it is and writes nothing (the whole-drive check) turns it off and
// reports the change through UnfinishedExchanges.
void RepairExchangesOnOpen(bool on);

// The unfinished changes of the active floppy recorded for the open drive,
// one line each: which change, where its record lies, what each slot it
// writes holds and whether the next opening finishes or undoes it. None when
// there is none.
std::vector<std::string> UnfinishedExchanges(MyPartitionTable& drive);

// Where the table names floppy k active, slot 0 is to hold floppy k and
// slot k floppy 0. One line for each of the two that holds another floppy by
// the label the formatter gives (FLOPPY01 is floppy 0); none where the
// labels agree or are of another kind.
std::vector<std::string> ActiveSlotsByLabel(MyPartitionTable& drive);

// Seeds the C runtime's generator, from which formatting draws each
// floppy's volume serial number. Every program that formats calls it once
// at start; programs started in the same second get different serials.
void SeedSerialNumbers();

// Appends the letters D..Z of removable drives whose volume opens for
// reading and writing.
void DetectUsbDrives(std::vector<char>& out);

// Number and size texts.
unsigned long long bytes_to_sect(unsigned long long bytes, unsigned int sector_size);
unsigned long long StrToU64(std::string text, unsigned int base);
std::string U64ToStr(unsigned long long value, unsigned int base);
std::string size_str(unsigned long long count, int unit);

// Deciphers data in place with XTEA (32 rounds, ECB) under a 128-bit key.
// The bytes behind data are replaced; length rounds up to whole 8-byte blocks.
void Decrypt(const unsigned char* data, int length, const unsigned int* key);
// One XTEA decipherment of the block v[0], v[1].
void decipher_block(unsigned int rounds, uint32_t v[2], const unsigned int key[4]);
