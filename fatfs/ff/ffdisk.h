// What the FAT module asks of the library around it: five disk calls that
// know only a drive number, a sector number and a count, the clock and the
// heap. The disk glue (glue.cpp) answers them for the selected floppy of the
// open flash drive, and offers the library the calls that set that floppy.
#pragma once

#include <cstdint>

#include "ff.h"

struct SYSTEMTIME;

typedef BYTE DSTATUS;

// Drive status bits.
constexpr DSTATUS STA_NOINIT = 0x01;   // the drive is not initialised
constexpr DSTATUS STA_NODISK = 0x02;   // no medium
constexpr DSTATUS STA_PROTECT = 0x04;  // the medium is write-protected

// Results of the disk calls.
typedef enum {
    RES_OK = 0,      // done
    RES_ERROR = 1,   // the transfer failed
    RES_WRPRT = 2,   // write-protected
    RES_NOTRDY = 3,  // the drive is not ready
    RES_PARERR = 4   // an argument is wrong
} DRESULT;

// Commands of disk_ioctl.
constexpr BYTE CTRL_SYNC = 0;         // finish pending writes
constexpr BYTE GET_SECTOR_COUNT = 1;  // the disk's sector count, as a DWORD
constexpr BYTE GET_SECTOR_SIZE = 2;   // the disk's sector size, as a DWORD

extern "C" {

// ---- Called by the module -------------------------------------------------

DSTATUS disk_initialize(BYTE drv);
DSTATUS disk_status(BYTE drv);
// Transfers count whole sectors from sector on.
DRESULT disk_read(BYTE drv, BYTE* buf, DWORD sector, BYTE count);
DRESULT disk_write(BYTE drv, const BYTE* buf, DWORD sector, BYTE count);
DRESULT disk_ioctl(BYTE drv, BYTE cmd, void* buf);
// The current local time as a FAT time stamp: bits 31-25 year - 1980, 24-21
// month, 20-16 day, 15-11 hour, 10-5 minute, 4-0 seconds / 2.
DWORD get_fattime(void);
// The module's heap for its name buffers.
void* ff_memalloc(UINT size);
void ff_memfree(void* block);

// ---- Offered by the glue to the library -----------------------------------

// The open flash drive's DiskIO object (not owned by the glue).
void disk_set_diskio(void* diskio);
// The partition window: module sector s is drive sector start + s, and the
// disk has count sectors.
void disk_set_part(uint64_t start, uint64_t count);
// Shows text in an information box captioned "DLL Message".
void SomeFunction(const char* text);

}  // extern "C"

// The FAT time stamp of a local time, as get_fattime packs it.
DWORD pack_fattime(const SYSTEMTIME& t);
