// Inside the FAT module: on-disk layout, the volume and its sector window,
// the FAT, directories and names. Shared by the module's source files only.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "ff.h"
#include "ffdisk.h"

namespace ff {

// ---- Little-endian fields over byte buffers --------------------------------

inline WORD ld16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline DWORD ld32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}
inline void st16(BYTE* p, WORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
inline void st32(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// ---- On-disk layout (offsets named as the FAT on-disk format names them) ---

// Boot sector and BPB.
constexpr UINT BS_jmpBoot = 0;
constexpr UINT BPB_BytsPerSec = 11;
constexpr UINT BPB_SecPerClus = 13;
constexpr UINT BPB_RsvdSecCnt = 14;
constexpr UINT BPB_NumFATs = 16;
constexpr UINT BPB_RootEntCnt = 17;
constexpr UINT BPB_TotSec16 = 19;
constexpr UINT BPB_FATSz16 = 22;
constexpr UINT BPB_TotSec32 = 32;
constexpr UINT BS_Signature = 510;  // 0x55 0xAA
// Partition table of a boot record: four 16-byte entries.
constexpr UINT MBR_Table = 446;
constexpr UINT PTE_System = 4;      // partition type, 0 for an unused entry
constexpr UINT PTE_StartLBA = 8;    // first sector of the partition

// Directory entry.
constexpr UINT DIR_Name = 0;
constexpr UINT DIR_Attr = 11;
constexpr UINT DIR_NTRes = 12;
constexpr UINT DIR_CrtTimeTenth = 13;
constexpr UINT DIR_CrtTime = 14;
constexpr UINT DIR_CrtDate = 16;
constexpr UINT DIR_LstAccDate = 18;
constexpr UINT DIR_FstClusHI = 20;
constexpr UINT DIR_WrtTime = 22;
constexpr UINT DIR_WrtDate = 24;
constexpr UINT DIR_FstClusLO = 26;
constexpr UINT DIR_FileSize = 28;
// Long-name entry.
constexpr UINT LDIR_Ord = 0;
constexpr UINT LDIR_Attr = 11;
constexpr UINT LDIR_Type = 12;
constexpr UINT LDIR_Chksum = 13;
constexpr UINT LDIR_FstClusLO = 26;

constexpr UINT SZ_DIRE = 32;                          // bytes per directory entry
constexpr UINT DIRE_PER_SECTOR = FF_SECTOR_SIZE / SZ_DIRE;
constexpr DWORD MAX_DIR_ENTRIES = 65536;              // a folder holds at most this many entries
constexpr BYTE DDE = 0xE5;                            // first byte of a deleted entry
constexpr BYTE NDDE = 0x05;                           // stands for a name's first byte 0xE5
constexpr BYTE LLE = 0x40;                            // flag of the last long-name entry of a name
constexpr UINT LFN_CHARS = 13;                        // UTF-16 units per long-name entry
constexpr BYTE NTRES_BODY_LOWER = 0x08;               // DIR_NTRes: the name part is shown in lower case
constexpr BYTE NTRES_EXT_LOWER = 0x10;                // DIR_NTRes: the extension is shown in lower case
constexpr DWORD NO_SECTOR = 0xFFFFFFFFu;              // FATFS::winsect when the window holds nothing
constexpr DWORD NO_INDEX = 0xFFFFFFFFu;               // no long-name entry belongs to the object

// ---- The volume ------------------------------------------------------------

// Finds the volume a path names (its drive prefix is consumed) and mounts it
// when needed. FR_OK with fs set; FR_INVALID_DRIVE, FR_NOT_ENABLED,
// FR_NOT_READY, FR_WRITE_PROTECTED (for write), FR_DISK_ERR or
// FR_NO_FILESYSTEM otherwise.
FRESULT find_volume(const TCHAR** path, FATFS** fs, bool write);
// FR_OK when a handle's volume is still the one it was opened on.
FRESULT validate(const FATFS* fs, WORD id);

// Sector transfers inside the volume. FR_INT_ERR for sectors outside it (no
// transfer), FR_DISK_ERR when the disk fails.
FRESULT read_sectors(FATFS* fs, BYTE* buf, DWORD sect, UINT count);
FRESULT write_sectors(FATFS* fs, const BYTE* buf, DWORD sect, UINT count);
// Writes the window when it holds changes (FAT sectors to every FAT copy).
FRESULT sync_window(FATFS* fs);
// Makes the window hold sect, writing back what it held.
FRESULT move_window(FATFS* fs, DWORD sect);
// sync_window, then the disk is asked to finish its writes.
FRESULT sync_fs(FATFS* fs);

// First sector of a cluster; 0 for a number outside 2 .. n_fatent - 1.
DWORD clust2sect(const FATFS* fs, DWORD clst);
// Bytes per cluster.
inline DWORD cluster_bytes(const FATFS* fs) { return static_cast<DWORD>(fs->csize) * FF_SECTOR_SIZE; }

// ---- The FAT ---------------------------------------------------------------

// The raw FAT entry of cluster clst. FR_INT_ERR for a cluster number
// outside the volume, FR_DISK_ERR.
FRESULT get_fat(FATFS* fs, DWORD clst, DWORD& value);
// Stores a FAT entry (in the window; sync_window writes it to every copy).
FRESULT put_fat(FATFS* fs, DWORD clst, DWORD value);
// The cluster after clst in its chain: FR_OK with next 0 at the chain's end
// marker, else a valid cluster number. FR_INT_ERR when the entry is free,
// reserved, bad or points outside the volume.
FRESULT next_cluster(FATFS* fs, DWORD clst, DWORD& next);
// Extends the chain that ends at clst by one free cluster (clst 0 starts a
// new chain); when clst already has a successor that one is given. FR_OK
// with out 0 when no cluster is free.
FRESULT create_chain(FATFS* fs, DWORD clst, DWORD& out);
// Frees the chain from clst on. A chain that ends in a free cluster ends
// there; one that points outside the volume gives FR_INT_ERR after freeing
// what it could.
FRESULT remove_chain(FATFS* fs, DWORD clst);
// The clusters of the chain from clst that remove_chain frees, into n:
// counted the same way, up to where freeing stops (FR_INT_ERR for a chain
// that leads outside the volume, with the clusters before it counted).
// Changes nothing.
FRESULT chain_length(FATFS* fs, DWORD clst, DWORD& n);
// The value that ends a chain on this volume.
DWORD end_of_chain(const FATFS* fs);

// ---- Names -----------------------------------------------------------------

// Flags of a parsed name.
constexpr BYTE NS_LOSS = 0x01;  // the short name lost characters: it takes a numeric tail
constexpr BYTE NS_LFN = 0x02;   // the name needs long-name entries
constexpr BYTE NS_LAST = 0x04;  // the last component of the path
constexpr BYTE NS_BODY = NTRES_BODY_LOWER;  // no long name; the name part is lower case
constexpr BYTE NS_EXT = NTRES_EXT_LOWER;    // no long name; the extension is lower case
constexpr BYTE NS_DOT = 0x20;   // "." or ".."
constexpr BYTE NS_RAW = 0x40;   // holds a byte that forms no character: names a short name only
constexpr BYTE NS_UNFIT = 0x80; // a pair without a character ends in a byte no short name may hold

// A byte of a name that forms no character of code page 932 (a lead byte
// without a valid second byte, a pair the code page leaves empty, a single
// byte it leaves empty) stands for itself as this unit, which no character
// converts to (a lone low surrogate). Such a byte is never '.', '/' or NUL.
constexpr WCHAR RAW_UNIT_BASE = 0xDC00;
inline WCHAR raw_unit(BYTE b) { return static_cast<WCHAR>(RAW_UNIT_BASE | b); }
inline bool is_raw_unit(WCHAR w) { return (w & 0xFF00) == RAW_UNIT_BASE; }

// One path component as the module stores it.
struct Name {
    BYTE sfn[11];             // the short name, blank-padded, code page 932
    BYTE flags;               // NS_ flags
    WCHAR* lfn;               // the long name (UTF-16), FF_MAX_LFN + 1 units, NUL-terminated after exact_len
    UINT lfn_len;             // units of the name as the module makes it: trailing blanks and dots dropped
    UINT exact_len;           // units as the path spells it, trailing blanks and dots kept (>= lfn_len)
};

// The module's name buffer from ff_memalloc, returned on scope exit.
struct LfnBuffer {
    WCHAR* units;             // FF_MAX_LFN + 1 units, or null when the heap refused
    LfnBuffer() : units(static_cast<WCHAR*>(ff_memalloc((FF_MAX_LFN + 1) * sizeof(WCHAR)))) {}
    ~LfnBuffer() { ff_memfree(units); }
    LfnBuffer(const LfnBuffer&) = delete;
    LfnBuffer& operator=(const LfnBuffer&) = delete;
};

// Parses the path component at *path into name (whose lfn buffer the caller
// provides) and moves *path past it and the separators behind it.
// FR_INVALID_NAME for an empty or overlong name or a forbidden character.
// Bytes that form no character of code page 932 are kept as they are
// (raw_unit): such a name is a short name spelled exactly (NS_RAW, matching
// short names only, created without a long name), and one that would need a
// long name or lose a character is FR_INVALID_NAME. A pair without a
// character whose second byte no short name may hold (a lower-case letter,
// "[", "\\", "]", "|") gives NS_UNFIT: such a name finds an entry that
// exists, but no entry is made under it (name_creatable).
// Trailing blanks and dots are no part of a name the module makes
// (lfn_len, sfn): "a.txt." makes "a.txt". A long name read from a disk may
// still end in them, and the path that spells it exactly (exact_len) finds
// it first (see follow_path). A name of blanks and dots alone ("...", not
// "." or "..") is FR_INVALID_NAME.
FRESULT create_name(Name& name, const TCHAR** path);
// Whether an entry may be made under a name create_name gave: not "." or
// "..", nor a name with NS_UNFIT.
inline bool name_creatable(const Name& name) { return !(name.flags & (NS_DOT | NS_UNFIT)); }
// Code page 932 lead byte / trail byte of a double-byte character.
inline bool is_lead(BYTE c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
inline bool is_trail(BYTE c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }
// UTF-16 of a code page 932 character (single byte below 0x100, else lead
// << 8 | trail); 0 when it has none.
WCHAR oem_to_uni(WORD oem);
// Code page 932 of a UTF-16 unit; 0 when the code page lacks it.
WORD uni_to_oem(WCHAR uni);
// Upper case of a UTF-16 unit, for comparing long names.
WCHAR uni_upper(WCHAR c);
// Checksum of a short name, kept in its long-name entries.
BYTE sfn_sum(const BYTE* sfn);
// True when a short name on the disk may be shown and used: no control
// character, no separator, no ':', and not a dot name outside a dot entry.
bool sfn_usable(const BYTE* entry, bool subdir);
// True when a long name read from the disk may be shown and used.
bool lfn_usable(const WCHAR* lfn, UINT len);
// The short name with numeric tail n ("NAME~n"), into out.
void numbered_sfn(const BYTE* sfn, DWORD n, BYTE* out);
// Converts a long name to code page 932 into out (size bytes with the
// NUL). False when a character has no form there or it does not fit.
bool lfn_to_oem(const WCHAR* lfn, UINT len, TCHAR* out, UINT size);
// The short name as "NAME.EXT", lower-cased as DIR_NTRes asks, into out[13].
void sfn_to_text(const BYTE* entry, TCHAR* out);

// ---- Directories -----------------------------------------------------------

// A position in one folder.
struct Cursor {
    FATFS* fs;                // the volume
    DWORD sclust;             // first cluster of the folder, 0 for the root
    DWORD clust;              // cluster holding the entry (0 in the root)
    DWORD sect;               // sector holding the entry, 0 past the end
    DWORD index;              // entry index in the folder
};

// Positions c at entry index of its folder. FR_INT_ERR when the folder's
// chain is broken or shorter, FR_DISK_ERR.
FRESULT cursor_seek(Cursor& c, DWORD index);
// Moves c to the next entry. FR_NO_FILE past the last entry (with stretch,
// a full folder grows by a zeroed cluster; FR_DENIED when it cannot).
FRESULT cursor_next(Cursor& c, bool stretch);
// The entry at c, in the window. FR_OK with *entry set.
FRESULT cursor_entry(Cursor& c, BYTE** entry);
// First cluster an entry names.
inline DWORD entry_cluster(const BYTE* entry) { return ld16(entry + DIR_FstClusLO); }
inline void set_entry_cluster(BYTE* entry, DWORD clst) {
    st16(entry + DIR_FstClusLO, static_cast<WORD>(clst));
    st16(entry + DIR_FstClusHI, 0);
}

// What following a path found.
struct Lookup {
    Cursor dir;               // the folder searched last; at the entry when found
    Name name;                // the last component
    DWORD lfn_index;          // first long-name entry of the object, NO_INDEX for none
    DWORD free_index;         // where the search saw room for the name first (a run of deleted
                              // entries or the end marker), NO_INDEX when it saw none
    bool origin;              // the path names a folder without an entry (the root, or "")
};

// Follows path (its drive prefix consumed) from the root or the current
// directory. FR_OK: lk.dir at the entry, or lk.origin with lk.dir at the
// folder's start. FR_NO_FILE: the last component is missing (lk.dir is the
// folder it would go in). FR_NO_PATH: a folder on the way is missing.
// FR_INT_ERR: a folder on the way names no cluster of the volume.
FRESULT follow_path(FATFS* fs, const TCHAR* path, Lookup& lk, WCHAR* lfn_buf);
// The frame every call on a path starts with: the volume, the name buffer
// and the lookup.
struct PathCall {
    FATFS* fs = nullptr;      // the volume of the path
    LfnBuffer buf;            // the name buffer of the call
    Lookup lk;                // what following the path found
    // Mounts the volume of path (its drive prefix consumed) and follows the
    // rest: a mount result, FR_NOT_ENOUGH_CORE, or follow_path's result.
    FRESULT follow(const TCHAR* path, bool write) {
        FRESULT res = find_volume(&path, &fs, write);
        if (res != FR_OK) return res;
        if (!buf.units) return FR_NOT_ENOUGH_CORE;
        return follow_path(fs, path, lk, buf.units);
    }
};

// Finds room for the entries of lk.name in folder lk.dir, from
// lk.free_index on: start is the first of them, past_end tells that they
// reach over the folder's end marker. With stretch, a folder that ends
// first grows by zeroed clusters (FR_DENIED when it cannot); without,
// nothing changes and grow tells how many clusters it would take (FR_DENIED
// when it could not grow: the root, too many entries, a chain that loops).
FRESULT find_room(Lookup& lk, bool stretch, DWORD& start, bool& past_end, DWORD& grow);
// Adds entries for lk.name in folder lk.dir (short name with a numeric tail
// when needed, long-name entries when needed); lk.dir ends at the new short
// entry, zeroed but for its name and DIR_NTRes. FR_DENIED when the folder is
// full, FR_EXIST when no numeric tail is free.
FRESULT dir_register(Lookup& lk);
// Marks the object at lk (and its long-name entries) deleted.
FRESULT dir_remove(Lookup& lk);
// Fills fno from the short entry at c, with the long name in lfn (len 0 for
// none).
void get_fileinfo(const BYTE* entry, const WCHAR* lfn, UINT lfn_len, FILINFO* fno);

}  // namespace ff
