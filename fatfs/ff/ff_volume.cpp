// The volume: registration, mounting from the boot sector, the sector
// window, and the FAT with its cluster chains.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ff_internal.h"

namespace ff {
namespace {

FATFS* g_volumes[FF_VOLUMES];  // registered work areas
WORD g_mount_id = 0;           // id of the last mount
BYTE g_current_volume = 0;     // volume of paths without a drive prefix

// Volume number of a path's drive prefix ("12:"), consumed; the current
// volume when there is none. FR_INVALID_DRIVE for a number out of range.
FRESULT volume_of(const TCHAR** path, UINT& vol) {
    const TCHAR* p = *path;
    const TCHAR* q = p;
    UINT n = 0;
    for (; *q >= '0' && *q <= '9'; ++q)
        if (n < FF_VOLUMES) n = n * 10 + static_cast<UINT>(*q - '0');
    if (q != p && *q == ':') {
        if (n >= FF_VOLUMES) return FR_INVALID_DRIVE;
        *path = q + 1;
        vol = n;
        return FR_OK;
    }
    vol = g_current_volume;
    return FR_OK;
}

// Reads a disk sector that belongs to no mounted volume yet (the boot
// sectors), provided the disk has it.
FRESULT read_raw(FATFS* fs, DWORD sect, DWORD disk_sectors) {
    fs->winsect = NO_SECTOR;
    fs->wflag = 0;
    if (sect >= disk_sectors) return FR_NO_FILESYSTEM;
    if (disk_read(fs->drv, fs->win, sect, 1) != RES_OK) return FR_DISK_ERR;
    fs->winsect = sect;
    return FR_OK;
}

bool power_of_two(UINT v) { return v != 0 && (v & (v - 1)) == 0; }

// True when the window holds a boot sector with a BIOS parameter block
// worth validating: a jump instruction and plausible sector and cluster
// sizes. A boot record with only a partition table fails this.
bool looks_like_fat(const BYTE* b) {
    bool jump = (b[BS_jmpBoot] == 0xEB && b[BS_jmpBoot + 2] == 0x90) || b[BS_jmpBoot] == 0xE9;
    UINT bps = ld16(b + BPB_BytsPerSec);
    return jump && power_of_two(bps) && bps >= 128 && bps <= 4096 && power_of_two(b[BPB_SecPerClus]) &&
           ld16(b + BPB_RsvdSecCnt) != 0 && b[BPB_NumFATs] != 0;
}

bool has_signature(const BYTE* b) { return b[BS_Signature] == 0x55 && b[BS_Signature + 1] == 0xAA; }

// Validates the BPB in the window (the boot sector at bsect) field by field
// and fills in the volume. FR_NO_FILESYSTEM for anything this module does
// not take as a FAT12 or FAT16 volume lying wholly on the disk.
FRESULT load_bpb(FATFS* fs, DWORD bsect, DWORD disk_sectors) {
    const BYTE* b = fs->win;
    if (ld16(b + BPB_BytsPerSec) != FF_SECTOR_SIZE) return FR_NO_FILESYSTEM;
    UINT csize = b[BPB_SecPerClus];
    if (!power_of_two(csize) || csize > 128) return FR_NO_FILESYSTEM;
    UINT nfats = b[BPB_NumFATs];
    if (nfats != 1 && nfats != 2) return FR_NO_FILESYSTEM;
    UINT rsvd = ld16(b + BPB_RsvdSecCnt);
    if (rsvd == 0) return FR_NO_FILESYSTEM;
    UINT nroot = ld16(b + BPB_RootEntCnt);
    if (nroot == 0 || nroot % DIRE_PER_SECTOR != 0) return FR_NO_FILESYSTEM;
    DWORD fatsz = ld16(b + BPB_FATSz16);
    if (fatsz == 0) return FR_NO_FILESYSTEM;  // FAT32 keeps its FAT size elsewhere
    uint64_t total = ld16(b + BPB_TotSec16);
    if (total == 0) total = ld32(b + BPB_TotSec32);
    uint64_t sysect = rsvd + uint64_t(nfats) * fatsz + nroot / DIRE_PER_SECTOR;
    if (total <= sysect) return FR_NO_FILESYSTEM;
    uint64_t clusters = (total - sysect) / csize;
    if (clusters == 0) return FR_NO_FILESYSTEM;
    BYTE type;
    uint64_t fat_bytes;
    if (clusters < 4085) {
        type = FS_FAT12;
        fat_bytes = ((clusters + 2) * 3 + 1) / 2;
    } else if (clusters < 65525) {
        type = FS_FAT16;
        fat_bytes = (clusters + 2) * 2;
    } else {
        return FR_NO_FILESYSTEM;  // FAT32 by its cluster count
    }
    if (fat_bytes > uint64_t(fatsz) * FF_SECTOR_SIZE) return FR_NO_FILESYSTEM;
    // The volume must lie on the disk: nothing outside the partition window
    // may ever be touched.
    if (bsect + total > disk_sectors) return FR_NO_FILESYSTEM;

    fs->csize = static_cast<BYTE>(csize);
    fs->n_fats = static_cast<BYTE>(nfats);
    fs->n_rootdir = static_cast<WORD>(nroot);
    fs->n_fatent = static_cast<DWORD>(clusters + 2);
    fs->fsize = fatsz;
    fs->volbase = bsect;
    fs->volsize = static_cast<DWORD>(total);
    fs->fatbase = bsect + rsvd;
    fs->dirbase = fs->fatbase + nfats * fatsz;
    fs->database = static_cast<DWORD>(bsect + sysect);
    fs->last_clust = 1;
    fs->free_clust = 0xFFFFFFFFu;
    fs->cdir = 0;
    fs->fs_type = type;
    return FR_OK;
}

// Mounts the volume from the disk: the boot sector at sector 0, or, when
// sector 0 is a boot record without a FAT volume, the first partition of
// its table.
FRESULT mount(FATFS* fs, UINT vol, bool write) {
    fs->fs_type = 0;
    fs->drv = static_cast<BYTE>(vol);
    DSTATUS st = disk_initialize(fs->drv);
    if (st & STA_NOINIT) return FR_NOT_READY;
    if (write && (st & STA_PROTECT)) return FR_WRITE_PROTECTED;
    DWORD disk_sectors = 0;
    if (disk_ioctl(fs->drv, GET_SECTOR_COUNT, &disk_sectors) != RES_OK) return FR_DISK_ERR;

    FRESULT res = read_raw(fs, 0, disk_sectors);
    if (res != FR_OK) return res;
    if (!has_signature(fs->win)) return FR_NO_FILESYSTEM;
    DWORD bsect = 0;
    if (!looks_like_fat(fs->win)) {
        const BYTE* pte = fs->win + MBR_Table;
        if (pte[PTE_System] == 0) return FR_NO_FILESYSTEM;
        bsect = ld32(pte + PTE_StartLBA);
        if (bsect == 0) return FR_NO_FILESYSTEM;
        res = read_raw(fs, bsect, disk_sectors);
        if (res != FR_OK) return res;
        if (!has_signature(fs->win) || !looks_like_fat(fs->win)) return FR_NO_FILESYSTEM;
    }
    res = load_bpb(fs, bsect, disk_sectors);
    if (res != FR_OK) return res;
    fs->id = ++g_mount_id;
    return FR_OK;
}

bool in_volume(const FATFS* fs, DWORD sect, UINT count) {
    return sect >= fs->volbase && uint64_t(sect) + count <= uint64_t(fs->volbase) + fs->volsize;
}

bool is_end_marker(const FATFS* fs, DWORD v) { return fs->fs_type == FS_FAT12 ? v >= 0xFF8 : v >= 0xFFF8; }

}  // namespace

FRESULT find_volume(const TCHAR** path, FATFS** out, bool write) {
    *out = nullptr;
    UINT vol;
    FRESULT res = volume_of(path, vol);
    if (res != FR_OK) return res;
    FATFS* fs = g_volumes[vol];
    if (!fs) return FR_NOT_ENABLED;
    *out = fs;
    if (fs->fs_type) {
        DSTATUS st = disk_status(fs->drv);
        if (!(st & STA_NOINIT)) {
            if (write && (st & STA_PROTECT)) return FR_WRITE_PROTECTED;
            return FR_OK;
        }
    }
    return mount(fs, vol, write);
}

FRESULT validate(const FATFS* fs, WORD id) {
    if (!fs || !fs->fs_type || fs->id != id) return FR_INVALID_OBJECT;
    if (disk_status(fs->drv) & STA_NOINIT) return FR_NOT_READY;
    return FR_OK;
}

FRESULT read_sectors(FATFS* fs, BYTE* buf, DWORD sect, UINT count) {
    if (!in_volume(fs, sect, count)) return FR_INT_ERR;
    if (disk_read(fs->drv, buf, sect, static_cast<BYTE>(count)) != RES_OK) return FR_DISK_ERR;
    return FR_OK;
}

FRESULT write_sectors(FATFS* fs, const BYTE* buf, DWORD sect, UINT count) {
    if (!in_volume(fs, sect, count)) return FR_INT_ERR;
    if (disk_write(fs->drv, buf, sect, static_cast<BYTE>(count)) != RES_OK) return FR_DISK_ERR;
    return FR_OK;
}

FRESULT sync_window(FATFS* fs) {
    if (!fs->wflag) return FR_OK;
    DWORD sect = fs->winsect;
    FRESULT res = write_sectors(fs, fs->win, sect, 1);
    if (res != FR_OK) return res;
    if (sect >= fs->fatbase && sect < fs->fatbase + fs->fsize) {
        for (UINT i = 1; i < fs->n_fats; ++i) {
            res = write_sectors(fs, fs->win, sect + i * fs->fsize, 1);
            if (res != FR_OK) return res;
        }
    }
    fs->wflag = 0;
    return FR_OK;
}

FRESULT move_window(FATFS* fs, DWORD sect) {
    if (sect == fs->winsect) return FR_OK;
    FRESULT res = sync_window(fs);
    if (res != FR_OK) return res;
    res = read_sectors(fs, fs->win, sect, 1);
    if (res != FR_OK) {
        fs->winsect = NO_SECTOR;
        return res;
    }
    fs->winsect = sect;
    return FR_OK;
}

FRESULT sync_fs(FATFS* fs) {
    FRESULT res = sync_window(fs);
    if (res != FR_OK) return res;
    return disk_ioctl(fs->drv, CTRL_SYNC, nullptr) == RES_OK ? FR_OK : FR_DISK_ERR;
}

DWORD clust2sect(const FATFS* fs, DWORD clst) {
    if (clst < 2 || clst >= fs->n_fatent) return 0;
    return fs->database + (clst - 2) * fs->csize;
}

DWORD end_of_chain(const FATFS* fs) { return fs->fs_type == FS_FAT12 ? 0xFFF : 0xFFFF; }

FRESULT get_fat(FATFS* fs, DWORD clst, DWORD& value) {
    if (clst < 2 || clst >= fs->n_fatent) return FR_INT_ERR;
    FRESULT res;
    if (fs->fs_type == FS_FAT12) {
        // A 12-bit entry takes a byte and a half; the two bytes holding it
        // may lie in two sectors.
        DWORD bc = clst + clst / 2;
        res = move_window(fs, fs->fatbase + bc / FF_SECTOR_SIZE);
        if (res != FR_OK) return res;
        UINT lo = fs->win[bc % FF_SECTOR_SIZE];
        ++bc;
        res = move_window(fs, fs->fatbase + bc / FF_SECTOR_SIZE);
        if (res != FR_OK) return res;
        UINT w = lo | (static_cast<UINT>(fs->win[bc % FF_SECTOR_SIZE]) << 8);
        value = (clst & 1) ? (w >> 4) : (w & 0xFFF);
        return FR_OK;
    }
    res = move_window(fs, fs->fatbase + clst * 2 / FF_SECTOR_SIZE);
    if (res != FR_OK) return res;
    value = ld16(fs->win + clst * 2 % FF_SECTOR_SIZE);
    return FR_OK;
}

// The first FAT copy as far as the entries reach, read in few transfers
// into fat once the window is written back, so that it is what the volume
// holds.
static FRESULT read_fat(FATFS* fs, std::unique_ptr<BYTE[]>& fat) {
    FRESULT res = sync_window(fs);
    if (res != FR_OK) return res;
    const DWORD last = fs->n_fatent - 1;
    const DWORD bytes = (fs->fs_type == FS_FAT12 ? last + last / 2 : last * 2) + 2;  // through its second byte
    const DWORD sectors = (bytes + FF_SECTOR_SIZE - 1) / FF_SECTOR_SIZE;
    fat.reset(new (std::nothrow) BYTE[sectors * FF_SECTOR_SIZE]);
    if (!fat) return FR_NOT_ENOUGH_CORE;
    constexpr DWORD kMostPerRead = 128;  // a transfer counts its sectors in a byte
    for (DWORD at = 0; at < sectors; at += kMostPerRead) {
        res = read_sectors(fs, fat.get() + at * FF_SECTOR_SIZE, fs->fatbase + at, std::min(kMostPerRead, sectors - at));
        if (res != FR_OK) return res;
    }
    return FR_OK;
}

// Entry clst of a FAT held in memory from its first byte.
inline UINT entry_of(const BYTE* fat, DWORD clst, bool fat12) {
    if (!fat12) return ld16(fat + clst * 2);
    // A FAT12 entry takes a byte and a half.
    const BYTE* p = fat + clst + clst / 2;
    const UINT w = p[0] | static_cast<UINT>(p[1]) << 8;
    return (clst & 1) ? w >> 4 : w & 0xFFF;
}

FRESULT put_fat(FATFS* fs, DWORD clst, DWORD value) {
    if (clst < 2 || clst >= fs->n_fatent) return FR_INT_ERR;
    FRESULT res;
    if (fs->fs_type == FS_FAT12) {
        DWORD bc = clst + clst / 2;
        res = move_window(fs, fs->fatbase + bc / FF_SECTOR_SIZE);
        if (res != FR_OK) return res;
        BYTE* p = fs->win + bc % FF_SECTOR_SIZE;
        *p = (clst & 1) ? static_cast<BYTE>((*p & 0x0F) | ((value & 0x0F) << 4)) : static_cast<BYTE>(value);
        fs->wflag = 1;
        ++bc;
        res = move_window(fs, fs->fatbase + bc / FF_SECTOR_SIZE);
        if (res != FR_OK) return res;
        p = fs->win + bc % FF_SECTOR_SIZE;
        *p = (clst & 1) ? static_cast<BYTE>(value >> 4)
                        : static_cast<BYTE>((*p & 0xF0) | ((value >> 8) & 0x0F));
        fs->wflag = 1;
        return FR_OK;
    }
    res = move_window(fs, fs->fatbase + clst * 2 / FF_SECTOR_SIZE);
    if (res != FR_OK) return res;
    st16(fs->win + clst * 2 % FF_SECTOR_SIZE, static_cast<WORD>(value));
    fs->wflag = 1;
    return FR_OK;
}

FRESULT next_cluster(FATFS* fs, DWORD clst, DWORD& next) {
    DWORD v;
    FRESULT res = get_fat(fs, clst, v);
    if (res != FR_OK) return res;
    if (is_end_marker(fs, v)) {
        next = 0;
        return FR_OK;
    }
    if (v < 2 || v >= fs->n_fatent) return FR_INT_ERR;  // free, reserved, bad or outside
    next = v;
    return FR_OK;
}

FRESULT create_chain(FATFS* fs, DWORD clst, DWORD& out) {
    out = 0;
    DWORD start;
    if (clst == 0) {
        start = fs->last_clust;
        if (start < 2 || start >= fs->n_fatent) start = 1;
    } else {
        DWORD v;
        FRESULT res = get_fat(fs, clst, v);
        if (res != FR_OK) return res;
        if (!is_end_marker(fs, v)) {
            if (v < 2 || v >= fs->n_fatent) return FR_INT_ERR;
            out = v;  // the chain goes on already
            return FR_OK;
        }
        start = clst;
    }
    if (fs->free_clust == 0) return FR_OK;
    // Search forward from start, wrapping to cluster 2, at most once round.
    // Without a last cluster to start after (a fresh mount, as every path
    // brings) the search begins at cluster 2 and crosses every cluster in
    // use: it reads them from a copy of the FAT, with the same result.
    DWORD ncl = start;
    if (start == 1) {
        std::unique_ptr<BYTE[]> fat;
        FRESULT res = read_fat(fs, fat);
        if (res != FR_OK) return res;
        const bool fat12 = fs->fs_type == FS_FAT12;
        DWORD c = 2;
        while (c < fs->n_fatent && entry_of(fat.get(), c, fat12) != 0) ++c;
        if (c == fs->n_fatent) {
            fs->free_clust = 0;
            return FR_OK;
        }
        ncl = c - 1;  // the loop below takes the next cluster, c, at once
    }
    for (DWORD scanned = 0;; ) {
        ++ncl;
        if (ncl >= fs->n_fatent) ncl = 2;
        DWORD v;
        FRESULT res = get_fat(fs, ncl, v);
        if (res != FR_OK) return res;
        if (v == 0) break;
        if (++scanned >= fs->n_fatent - 2) {
            fs->free_clust = 0;
            return FR_OK;
        }
    }
    FRESULT res = put_fat(fs, ncl, end_of_chain(fs));
    if (res == FR_OK && clst != 0) res = put_fat(fs, clst, ncl);
    if (res != FR_OK) return res;
    fs->last_clust = ncl;
    if (fs->free_clust != 0xFFFFFFFFu && fs->free_clust > 0) --fs->free_clust;
    out = ncl;
    return FR_OK;
}

namespace {

// Walks the chain from clst as freeing it goes, handing each cluster it
// holds to take, in order: up to the end marker, a free entry, or a cluster
// passed before (where a chain loops back). FR_INT_ERR for a chain that
// starts or leads outside the volume, after the clusters before; the results
// of reading the FAT and of take.
template <typename Take>
FRESULT walk_chain(FATFS* fs, DWORD clst, Take take) {
    std::vector<bool> passed(fs->n_fatent, false);
    for (;;) {
        if (clst < 2 || clst >= fs->n_fatent) return FR_INT_ERR;
        if (passed[clst]) return FR_OK;
        DWORD v;
        FRESULT res = get_fat(fs, clst, v);
        if (res != FR_OK) return res;
        if (v == 0) return FR_OK;  // already free: the chain ended here
        passed[clst] = true;
        res = take(clst);
        if (res != FR_OK) return res;
        if (is_end_marker(fs, v)) return FR_OK;
        clst = v;
    }
}

}  // namespace

FRESULT remove_chain(FATFS* fs, DWORD clst) {
    return walk_chain(fs, clst, [fs](DWORD c) {
        FRESULT res = put_fat(fs, c, 0);
        if (res == FR_OK && fs->free_clust != 0xFFFFFFFFu) ++fs->free_clust;
        return res;
    });
}

FRESULT chain_length(FATFS* fs, DWORD clst, DWORD& n) {
    n = 0;
    return walk_chain(fs, clst, [&n](DWORD) {
        ++n;
        return FR_OK;
    });
}

}  // namespace ff

using namespace ff;

extern "C" {

FRESULT f_mount(BYTE vol, FATFS* fs) {
    if (vol >= FF_VOLUMES) return FR_INVALID_DRIVE;
    if (g_volumes[vol]) g_volumes[vol]->fs_type = 0;
    if (fs) {
        fs->fs_type = 0;
        fs->winsect = NO_SECTOR;
        fs->wflag = 0;
    }
    g_volumes[vol] = fs;
    return FR_OK;
}

FATFS* f_registered(BYTE vol) { return vol < FF_VOLUMES ? g_volumes[vol] : nullptr; }

FRESULT f_getfree(const TCHAR* path, DWORD* nclst, FATFS** fatfs) {
    FATFS* fs;
    FRESULT res = find_volume(&path, &fs, false);
    if (fatfs) *fatfs = fs;
    if (res != FR_OK) return res;
    if (fs->free_clust > fs->n_fatent - 2) {
        // The entries are read from a copy of the FAT: a volume is mounted
        // afresh for each path that names its floppy, and counts again after
        // each mount.
        const bool fat12 = fs->fs_type == FS_FAT12;
        std::unique_ptr<BYTE[]> fat;
        res = read_fat(fs, fat);
        if (res != FR_OK) return res;
        // A run of 16 entries (24 bytes of FAT12, 32 of FAT16) that is all
        // zeros, as most of a floppy's FAT is, counts at once.
        auto zeros = [fat12](const BYTE* p) {
            uint64_t word[4] = {0, 0, 0, 0};
            if (fat12)
                std::memcpy(word, p, 24);
            else
                std::memcpy(word, p, 32);
            return (word[0] | word[1] | word[2] | word[3]) == 0;
        };
        DWORD n = 0;
        DWORD c = 2;
        for (; c + 16 <= fs->n_fatent; c += 16) {
            if (zeros(fat.get() + (fat12 ? c + c / 2 : c * 2))) {
                n += 16;
                continue;
            }
            for (DWORD k = c; k < c + 16; ++k) n += entry_of(fat.get(), k, fat12) == 0;
        }
        for (; c < fs->n_fatent; ++c) n += entry_of(fat.get(), c, fat12) == 0;
        fs->free_clust = n;
    }
    if (nclst) *nclst = fs->free_clust;
    return FR_OK;
}

FRESULT f_chdrive(BYTE drv) {
    if (drv >= FF_VOLUMES) return FR_INVALID_DRIVE;
    g_current_volume = drv;
    return FR_OK;
}

}  // extern "C"
