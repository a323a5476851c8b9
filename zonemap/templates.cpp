// The boot-sector templates of the classic floppy sizes. Each row is a FAT12
// boot sector with an empty OEM name, serial and label and no boot code or
// signature; formatting fills those in.
#include "zonemap.h"
#include "zonemap_internal.h"

namespace {

using namespace zonemap_internal;

// The fields in which the rows differ.
struct FloppyGeometry {
    uint16_t bytes_per_sector;     // BPB_BytsPerSec
    uint8_t sectors_per_cluster;   // BPB_SecPerClus
    uint16_t root_entries;         // BPB_RootEntCnt
    uint16_t total_sectors;        // BPB_TotSec16
    uint8_t media;                 // BPB_Media
    uint16_t fat_sectors;          // BPB_FATSz16
    uint16_t sectors_per_track;    // BPB_SecPerTrk
    uint16_t heads;                // BPB_NumHeads
    uint32_t hidden_sectors;       // BPB_HiddSec
};

// One template: the fields every row shares, then the row's own.
constexpr BootSectorTemplate make_template(const FloppyGeometry& g) {
    BootSectorTemplate t{};
    uint8_t* b = t.bytes;
    b[BS_jmpBoot] = 0xEB;
    b[BS_jmpBoot + 1] = 0x58;
    b[BS_jmpBoot + 2] = 0x90;
    store16(b + BPB_BytsPerSec, g.bytes_per_sector);
    b[BPB_SecPerClus] = g.sectors_per_cluster;
    store16(b + BPB_RsvdSecCnt, 1);
    b[BPB_NumFATs] = 2;
    store16(b + BPB_RootEntCnt, g.root_entries);
    store16(b + BPB_TotSec16, g.total_sectors);
    b[BPB_Media] = g.media;
    store16(b + BPB_FATSz16, g.fat_sectors);
    store16(b + BPB_SecPerTrk, g.sectors_per_track);
    store16(b + BPB_NumHeads, g.heads);
    store32(b + BPB_HiddSec, g.hidden_sectors);
    store32(b + BPB_TotSec32, 0);
    b[BS_DrvNum] = 0x00;
    b[BS_Reserved1] = 0;
    b[BS_BootSig] = 0x29;
    const char type[8] = {'F', 'A', 'T', '1', '2', ' ', ' ', 0};
    for (size_t i = 0; i < sizeof type; ++i) b[BS_FilSysType + i] = static_cast<uint8_t>(type[i]);
    return t;
}

}  // namespace

// Row 4 has 8 sectors per track, row 9 the media byte 0xF9; rows 2 and 5 are
// the 8-inch formats with 128-byte sectors.
const BootSectorTemplate sects_floppy[SECTS_FLOPPY_COUNT] = {
    make_template({512, 1, 64, 320, 0xFE, 1, 8, 1, 0}),     // 160 KB
    make_template({512, 1, 64, 360, 0xFC, 2, 9, 1, 0}),     // 180 KB
    make_template({128, 4, 68, 2002, 0xFE, 6, 26, 1, 3}),   // 250 KB, 8-inch single-sided
    make_template({512, 2, 112, 640, 0xFF, 1, 8, 2, 0}),    // 320 KB
    make_template({512, 2, 112, 720, 0xFD, 2, 8, 2, 0}),    // 360 KB
    make_template({128, 4, 68, 4004, 0xFD, 6, 26, 2, 0}),   // 500 KB, 8-inch double-sided
    make_template({512, 2, 112, 1440, 0xF9, 3, 9, 2, 0}),   // 720 KB
    make_template({512, 1, 224, 2400, 0xF9, 7, 15, 2, 0}),  // 1.2 MB
    make_template({512, 1, 224, 2880, 0xF0, 9, 18, 2, 0}),  // 1.44 MB
    make_template({512, 2, 240, 5760, 0xF9, 9, 36, 2, 0}),  // 2.88 MB
};
