// The disk glue: the FAT module's volume 0 is the selected floppy of the open
// flash drive. Module sector s is drive sector (window start + s); the window
// is the only partitioning the module sees.
#include <cstdio>
#include <cstdlib>

#include "diskio.h"
#include "ffdisk.h"
#include "platform.h"

namespace {

DiskIO* g_disk = nullptr;         // the open flash drive; not owned
uint64_t g_window_start = 0;      // first drive sector of the selected floppy
uint64_t g_window_length = 2880;  // sector count of the selected floppy

// The drive's sector size, fetched anew on every call.
unsigned bytes_per_sector() { return g_disk->GetDiskGeometry()->bytes_per_sector; }

// True when a transfer of count sectors fits the module's buffers: the
// module works in 512-byte sectors, and a drive that reports another size
// would make a transfer overrun them.
bool usable_drive() { return g_disk && bytes_per_sector() == FF_SECTOR_SIZE; }

}  // namespace

extern "C" {

void disk_set_diskio(void* diskio) { g_disk = static_cast<DiskIO*>(diskio); }

void disk_set_part(uint64_t start, uint64_t count) {
    g_window_start = start;
    g_window_length = count;
}

void SomeFunction(const char* text) { MessageBoxA(nullptr, text, "DLL Message", MB_ICONINFORMATION); }

// 0 (ready) once a drive has been handed over; STA_NOINIT before.
DSTATUS disk_initialize(BYTE) { return g_disk ? 0 : STA_NOINIT; }

DSTATUS disk_status(BYTE) { return g_disk ? 0 : STA_NOINIT; }

// RES_OK when all count sectors were read; else "disk_read read error" on
// the console and RES_ERROR. A seek that failed counts as a failed read:
// reading on at the old position would hand over another place's data.
DRESULT disk_read(BYTE, BYTE* buf, DWORD sector, BYTE count) {
    if (!usable_drive()) return RES_NOTRDY;
    bool placed = g_disk->Seek((g_window_start + sector) * bytes_per_sector()) == 0;
    if (placed && g_disk->Read(buf, count * bytes_per_sector()) == 0) return RES_OK;
    host::ConsoleLine(host::ConsoleKind::kDiagnostic, "disk_read read error");
    return RES_ERROR;
}

// RES_OK when all count sectors were written; RES_ERROR, silently, when the
// seek or the write failed.
DRESULT disk_write(BYTE, const BYTE* buf, DWORD sector, BYTE count) {
    if (!usable_drive()) return RES_NOTRDY;
    if (g_disk->SeekSector(g_window_start + sector) != 0) return RES_ERROR;
    if (g_disk->Write(buf, count * bytes_per_sector()) != 0) return RES_ERROR;
    return RES_OK;
}

// GET_SECTOR_COUNT: the low 32 bits of the window length. GET_SECTOR_SIZE:
// the drive's sector size (0 without a drive). Anything else, CTRL_SYNC
// included, does nothing. Always RES_OK.
DRESULT disk_ioctl(BYTE, BYTE cmd, void* buf) {
    if (cmd == GET_SECTOR_COUNT) *static_cast<DWORD*>(buf) = static_cast<DWORD>(g_window_length);
    if (cmd == GET_SECTOR_SIZE) *static_cast<DWORD*>(buf) = g_disk ? bytes_per_sector() : 0;
    return RES_OK;
}

DWORD get_fattime(void) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return pack_fattime(now);
}

void* ff_memalloc(UINT size) { return std::malloc(size); }

void ff_memfree(void* block) { std::free(block); }

}  // extern "C"

DWORD pack_fattime(const SYSTEMTIME& t) {
    return (static_cast<DWORD>(t.wYear - 1980) << 25) | (static_cast<DWORD>(t.wMonth) << 21) |
           (static_cast<DWORD>(t.wDay) << 16) | (static_cast<DWORD>(t.wHour) << 11) |
           (static_cast<DWORD>(t.wMinute) << 5) | (static_cast<DWORD>(t.wSecond) / 2);
}
