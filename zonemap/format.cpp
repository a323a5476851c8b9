// Formatting floppies: a slot becomes a FAT12 volume from the template of its
// size by writing only what such a volume needs (zeros over its metadata or
// over all of it, the heads of both FATs, the label entry) and its boot sector
// last, so a floppy whose formatting stopped part-way keeps its old one.
//
// The volume is laid out in the template's own 512-byte sectors from the
// slot's first byte, so a slot holds the same bytes as a floppy image of that
// size whatever the drive's sector size. The two 8-inch templates are not
// used: their 128-byte sectors cannot hold the 512-byte boot sector without
// it running over the first FAT.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include "zonemap.h"
#include "zonemap_internal.h"

namespace {

using namespace zonemap_internal;

constexpr unsigned kVolumeSectorSize = 512;  // the only sector size a floppy is formatted with
constexpr unsigned kDirEntrySize = 32;       // one FAT directory entry
constexpr size_t DIR_Attr = 11;              // attribute byte of a directory entry
constexpr uint8_t ATTR_VOLUME_ID = 0x08;     // the entry is the volume label
constexpr size_t kLabelLength = 11;          // a label fills the entry's name field

// The first template whose floppy holds exactly size bytes, or null.
const BootSectorTemplate* template_for(unsigned long long size) {
    for (const BootSectorTemplate& t : sects_floppy)
        if (template_floppy_bytes(t) == size) return &t;
    return nullptr;
}

}  // namespace

uint32_t template_floppy_bytes(const BootSectorTemplate& t) {
    return uint32_t{load16(t.bytes + BPB_BytsPerSec)} * load16(t.bytes + BPB_TotSec16);
}

void SeedSerialNumbers() {
    // The time alone gives two programs started in the same second the same
    // serials: the clock's nanoseconds, the process and the system's own
    // randomness go into the seed as well.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const unsigned long long ns =
        static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    unsigned seed = static_cast<unsigned>(ns ^ (ns >> 32)) ^ (static_cast<unsigned>(getpid()) << 16);
    try {
        std::random_device system;
        seed ^= system();
    } catch (const std::exception&) {
        // No such source here: the clock and the process remain.
    }
    std::srand(seed);
}

bool MyPartitionTable::FormatPartition(int index, bool quick, std::string label) {
    // True when the boot sector, the last structure, was written. False, with
    // nothing written, for an index outside the table, a slot size without a
    // template of 512-byte sectors (with the console line) or a slot that does
    // not lie wholly before the table; false, without a boot sector, when any
    // earlier write fails.
    if (!names_floppy(table, index)) return false;
    unsigned s = GetDiskGeometry()->bytes_per_sector;
    if (s == 0) return false;
    const PartitionEntry& entry = table.entries[index];
    const BootSectorTemplate* t = template_for(static_cast<unsigned long long>(s) * entry.sector_count);
    if (!t || load16(t->bytes + BPB_BytsPerSec) != kVolumeSectorSize) {
        say("Could not find a matching floppy size to part. size");
        return false;
    }
    if (!SlotInsideDrive(index)) return false;

    BootSectorTemplate boot = *t;
    boot.bytes[BS_Signature] = 0x55;
    boot.bytes[BS_Signature + 1] = 0xAA;
    store32(boot.bytes + BS_VolID, static_cast<uint32_t>(std::rand()));
    std::memcpy(boot.bytes + BS_OEMName, "MSDOS5.0", 8);

    const unsigned long long sector = kVolumeSectorSize;
    const unsigned reserved = load16(t->bytes + BPB_RsvdSecCnt);
    const unsigned fat_sectors = load16(t->bytes + BPB_FATSz16);
    const unsigned root_start = reserved + t->bytes[BPB_NumFATs] * fat_sectors;  // first root-directory sector
    const unsigned long long base = static_cast<unsigned long long>(entry.start_sector) * s;

    // Quick: the reserved sector, both FATs and the whole root directory
    // (readers that do not stop at the first free entry would take old bytes
    // behind it for files); full: the whole floppy. A floppy whose old
    // contents could not be cleared is not reported as formatted.
    const unsigned root_sectors = (load16(t->bytes + BPB_RootEntCnt) * kDirEntrySize + kVolumeSectorSize - 1) /
                                  kVolumeSectorSize;
    std::vector<uint8_t> zeros(sector * (quick ? root_start + root_sectors : load16(t->bytes + BPB_TotSec16)), 0);
    if (!DiskWrite(base, zeros.data(), static_cast<unsigned>(zeros.size()))) return false;

    // FAT[0] carries the media byte, FAT[1] the end-of-chain mark.
    const uint8_t fat_head[4] = {t->bytes[BPB_Media], 0xFF, 0xFF, 0x00};
    const unsigned long long fat1 = base + reserved * sector;
    if (!DiskWrite(fat1, fat_head, sizeof fat_head)) return false;
    if (!DiskWrite(fat1 + fat_sectors * sector, fat_head, sizeof fat_head)) return false;

    // The label entry opens the root directory: the name padded with blanks,
    // no time or date.
    uint8_t label_entry[kDirEntrySize] = {};
    std::memset(label_entry, ' ', kLabelLength);
    std::memcpy(label_entry, label.data(), std::min(label.size(), kLabelLength));
    label_entry[DIR_Attr] = ATTR_VOLUME_ID;
    if (!DiskWrite(base + root_start * sector, label_entry, sizeof label_entry)) return false;

    return DiskWrite(base, boot.bytes, sizeof boot.bytes);
}

bool MyPartitionTable::FormatAll(bool quick) {
    // Always true: each floppy's own result is not looked at.
    FormatAll(quick, nullptr);
    return true;
}

bool MyPartitionTable::FormatAll(bool quick, const std::function<bool(int index, bool formatted)>& after_each) {
    bool all = true;
    for (int i = 0; names_floppy(table, i); ++i) {
        int number = i + 1;
        const bool formatted =
            FormatPartition(i, quick, "FLOPPY" + std::string(number < 10 ? "0" : "") + std::to_string(number));
        all = all && formatted;
        if (after_each && !after_each(i, formatted)) return false;
    }
    return all;
}
