// The FAT module: files and folders on FAT12 and FAT16 volumes of 512-byte
// sectors, reached through the five disk callbacks of ffdisk.h.
//
// A volume is registered with f_mount and mounted from its boot sector at the
// next access. Paths may begin with a drive prefix ("0:"); "/" separates
// components and a run of "/" counts as one; a path without a leading "/" is
// taken from the volume's current directory. Names are code page 932.
//
// Every open file and folder carries the mount id of its volume: after the
// volume is registered again (or remounted) the handle is refused with
// FR_INVALID_OBJECT.
//
// A folder entry whose first cluster lies outside the volume (below 2, or
// past its last cluster; only ".." names the root, by cluster 0) is damaged:
// a path that goes into it, and every call on it as a folder, gives
// FR_INT_ERR.
#pragma once

#include <cstdint>

#include "ffconf.h"

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef uint16_t WCHAR;
typedef char TCHAR;

// Results of the f_ functions.
typedef enum {
    FR_OK = 0,                 // succeeded
    FR_DISK_ERR = 1,           // a sector transfer failed
    FR_INT_ERR = 2,            // the volume's structures are inconsistent
    FR_NOT_READY = 3,          // the drive does not work
    FR_NO_FILE = 4,            // no such file
    FR_NO_PATH = 5,            // no such folder on the way
    FR_INVALID_NAME = 6,       // the path is malformed
    FR_DENIED = 7,             // refused: full, read-only, not empty, wrong mode
    FR_EXIST = 8,              // the name exists already
    FR_INVALID_OBJECT = 9,     // the file or folder handle is not valid (any more)
    FR_WRITE_PROTECTED = 10,   // the medium is write-protected
    FR_INVALID_DRIVE = 11,     // the drive number is out of range
    FR_NOT_ENABLED = 12,       // no work area is registered for the volume
    FR_NO_FILESYSTEM = 13,     // no FAT12/FAT16 volume there
    FR_MKFS_ABORTED = 14,      // (formatting is not built in)
    FR_TIMEOUT = 15,           // (no locking is built in)
    FR_LOCKED = 16,            // (no locking is built in)
    FR_NOT_ENOUGH_CORE = 17,   // no memory for the name buffer, or a buffer too small
    FR_TOO_MANY_OPEN_FILES = 18, // (no locking is built in)
    FR_INVALID_PARAMETER = 19  // an argument is out of range
} FRESULT;

// Open modes of f_open.
constexpr BYTE FA_READ = 0x01;
constexpr BYTE FA_OPEN_EXISTING = 0x00;
constexpr BYTE FA_WRITE = 0x02;
constexpr BYTE FA_CREATE_NEW = 0x04;
constexpr BYTE FA_CREATE_ALWAYS = 0x08;
constexpr BYTE FA_OPEN_ALWAYS = 0x10;

// State bits the module keeps in FIL::flag beside the open mode.
constexpr BYTE FIL_WRITTEN = 0x20;  // size or data changed: the entry needs updating
constexpr BYTE FIL_DIRTY = 0x40;    // the file's sector buffer holds unwritten data
constexpr BYTE FIL_ERROR = 0x80;    // a hard error happened; the file refuses further transfers

// Attribute bits of directory entries.
constexpr BYTE AM_RDO = 0x01;
constexpr BYTE AM_HID = 0x02;
constexpr BYTE AM_SYS = 0x04;
constexpr BYTE AM_VOL = 0x08;
constexpr BYTE AM_LFN = 0x0F;
constexpr BYTE AM_DIR = 0x10;
constexpr BYTE AM_ARC = 0x20;
constexpr BYTE AM_MASK = 0x3F;

// Volume types in FATFS::fs_type.
constexpr BYTE FS_FAT12 = 1;
constexpr BYTE FS_FAT16 = 2;

// One volume's work area, owned by the caller and registered with f_mount.
// Sector numbers are the disk's (the callbacks' numbering).
struct FATFS {
    BYTE fs_type;      // FS_FAT12 or FS_FAT16 while mounted, 0 while not
    BYTE drv;          // drive number passed to the callbacks
    BYTE csize;        // sectors per cluster
    BYTE n_fats;       // number of FAT copies, 1 or 2
    BYTE wflag;        // 1 while win holds changes not yet written
    WORD id;           // mount id; handles opened under another id are refused
    WORD n_rootdir;    // entries in the root directory
    DWORD last_clust;  // last cluster allocated; the next search starts after it
    DWORD free_clust;  // free clusters, 0xFFFFFFFF while not counted
    DWORD cdir;        // first cluster of the current directory, 0 for the root
    DWORD n_fatent;    // clusters + 2: the valid cluster numbers are 2 .. n_fatent - 1
    DWORD fsize;       // sectors per FAT copy
    DWORD volbase;     // the volume's boot sector
    DWORD volsize;     // the volume's sector count; nothing outside volbase .. volbase + volsize - 1 is touched
    DWORD fatbase;     // first sector of the first FAT copy
    DWORD dirbase;     // first sector of the root directory
    DWORD database;    // first sector of cluster 2
    DWORD winsect;     // sector held in win, 0xFFFFFFFF for none
    BYTE win[FF_SECTOR_SIZE];  // the volume's sector window for FAT and directory sectors
};

// An open file, owned by the caller; carries its own sector buffer, so data
// written reach the disk when a later transfer leaves the sector, or on
// f_sync / f_close.
struct FIL {
    FATFS* fs;         // the volume, null once closed
    WORD id;           // mount id of the volume when opened
    BYTE flag;         // open mode (FA_READ, FA_WRITE) and the FIL_ state bits
    BYTE pad1;         // unused
    DWORD fptr;        // file position in bytes
    DWORD fsize;       // file size in bytes
    DWORD sclust;      // first cluster, 0 for an empty file
    DWORD clust;       // cluster holding byte fptr - 1 (0 while fptr is 0)
    DWORD dsect;       // sector held in buf, 0 for none
    DWORD dir_sect;    // sector of the file's directory entry
    UINT dir_ofs;      // byte offset of the entry in that sector
    BYTE buf[FF_SECTOR_SIZE];  // the file's sector buffer
};

// An open folder, owned by the caller; f_readdir walks its entries in order.
struct DIR {
    FATFS* fs;         // the volume, null while not open
    WORD id;           // mount id of the volume when opened
    WORD pad1;         // unused
    DWORD index;       // index of the next entry to look at
    DWORD sclust;      // first cluster of the folder, 0 for the root
    DWORD clust;       // cluster holding entry index
    DWORD sect;        // sector holding entry index, 0 once the end is reached
};

// What f_readdir and f_stat report of one entry.
struct FILINFO {
    DWORD fsize;       // file size in bytes
    WORD fdate;        // last write date: bits 15-9 year - 1980, 8-5 month, 4-0 day
    WORD ftime;        // last write time: bits 15-11 hour, 10-5 minute, 4-0 seconds / 2
    BYTE fattrib;      // attribute bits (AM_)
    TCHAR fname[13];   // the short name as "NAME.EXT", code page 932; empty at the end of a folder
    TCHAR* lfname;     // caller's buffer for the long name in code page 932, or null
    UINT lfsize;       // size of that buffer in bytes
};

#define f_eof(fp) (((fp)->fptr == (fp)->fsize) ? 1 : 0)
#define f_error(fp) (((fp)->flag & FIL_ERROR) ? 1 : 0)
#define f_tell(fp) ((fp)->fptr)
#define f_size(fp) ((fp)->fsize)

extern "C" {

// Registers fs as the work area of volume vol (null unregisters). Whatever
// was registered before is marked unmounted, so its open files and folders
// become invalid. Touches no disk. FR_INVALID_DRIVE for vol >= FF_VOLUMES.
FRESULT f_mount(BYTE vol, FATFS* fs);

// The work area registered as volume vol; null when none is, or for vol >=
// FF_VOLUMES.
FATFS* f_registered(BYTE vol);

// Opens or creates a file. FR_NO_FILE / FR_NO_PATH when missing, FR_EXIST for
// FA_CREATE_NEW on an existing name, FR_DENIED for a folder, a read-only file
// opened for writing or a full folder, FR_INVALID_NAME for a bad path or the
// root, plus the mount results.
FRESULT f_open(FIL* fp, const TCHAR* path, BYTE mode);

// Reads up to btr bytes at the file position; *br tells how many (fewer only
// at the end of the file). FR_DENIED when not opened for reading, FR_INT_ERR
// for a broken cluster chain (one that ends before the size says, or, for a
// file open for reading only, goes on after it or loops) or a file with its
// error set, FR_DISK_ERR.
FRESULT f_read(FIL* fp, void* buff, UINT btr, UINT* br);

// Writes btw bytes at the file position; *bw tells how many (fewer when the
// volume is full). FR_DENIED when not opened for writing, else as f_read.
FRESULT f_write(FIL* fp, const void* buff, UINT btw, UINT* bw);

// Moves the file position to ofs. Beyond the end a file opened for writing
// grows (as far as free clusters reach); a read-only one stops at its end.
FRESULT f_lseek(FIL* fp, DWORD ofs);

// Writes the file's buffered data and its directory entry.
FRESULT f_sync(FIL* fp);

// f_sync, then the object is closed (only when that succeeded).
FRESULT f_close(FIL* fp);

// Cuts the file at the file position and frees the clusters behind it.
FRESULT f_truncate(FIL* fp);

// Takes a file that was open when its volume was mounted before back onto
// the volume as it is mounted now (after f_mount registered it again, say),
// where position, chain and entry stay what they were. The caller vouches
// that the volume is the same one and that nothing changed the file since;
// the file must have been synced then (no pending data or entry change). FR_OK when the file's
// entry still lies where it did, in use, with the first cluster and size
// the file knows; FR_INVALID_OBJECT, with nothing changed, otherwise; the
// mount results of the volume.
FRESULT f_reattach(FIL* fp);

// Opens a folder for f_readdir. FR_NO_PATH when it is missing or a file.
FRESULT f_opendir(DIR* dj, const TCHAR* path);

// Reads the next entry of the folder into fno; fname[0] is 0 at the end (also
// where a damaged folder's cluster chain loops back). A null fno rewinds. Volume labels, deleted entries and entries whose short
// name holds a separator or a control character are skipped.
FRESULT f_readdir(DIR* dj, FILINFO* fno);

// The entry of a file or folder. FR_INVALID_NAME for the root.
FRESULT f_stat(const TCHAR* path, FILINFO* fno);

// Free clusters of the volume of path, and that volume's work area.
FRESULT f_getfree(const TCHAR* path, DWORD* nclst, FATFS** fatfs);

// Whether an entry of the name path ends in can be made in its folder, and
// the clusters the folder would grow by for it (*nclst, 0 when it has room).
// Changes nothing. FR_EXIST when the name exists, FR_DENIED when the folder
// cannot take it (a full root folder), FR_INVALID_NAME for the root or a
// name that cannot be created, else the results of following a path.
FRESULT f_newentry(const TCHAR* path, DWORD* nclst);

// The clusters that the chain of the entry at path holds (*nclst): as many
// as truncating the file or removing the entry gives back, whatever its size
// field says. A chain that loops counts each cluster once; one that leads
// outside the volume gives FR_INT_ERR, with the clusters before counted.
// Changes nothing. FR_INVALID_NAME for the root, else the results of
// following a path.
FRESULT f_chainlen(const TCHAR* path, DWORD* nclst);

// Removes a file or an empty folder. FR_DENIED for a read-only entry, a
// folder that is not empty or the current directory.
FRESULT f_unlink(const TCHAR* path);

// Creates a folder. FR_EXIST when the name exists, FR_DENIED when the volume
// or the parent folder is full.
FRESULT f_mkdir(const TCHAR* path);

// Changes the attribute bits in mask (AM_RDO, AM_HID, AM_SYS, AM_ARC) to
// those of value.
FRESULT f_chmod(const TCHAR* path, BYTE value, BYTE mask);

// Sets the last write date and time of an entry from fno->fdate / ftime.
FRESULT f_utime(const TCHAR* path, const FILINFO* fno);

// Renames or moves an entry within its volume; path_new is taken on the same
// volume (a drive prefix on it is skipped). FR_EXIST when the new name is
// taken by another entry, FR_DENIED when a folder would move into itself.
FRESULT f_rename(const TCHAR* path_old, const TCHAR* path_new);

// Makes drv the current volume for paths without a drive prefix.
FRESULT f_chdrive(BYTE drv);

// Makes a folder the current directory of its volume.
FRESULT f_chdir(const TCHAR* path);

// The current directory of the current volume as "N:/dir/sub".
// FR_NOT_ENOUGH_CORE when it does not fit len bytes.
FRESULT f_getcwd(TCHAR* buff, UINT len);

}  // extern "C"
