// Fuzz target of the FAT module: a mutated disk is mounted, every folder is
// walked, every file read, and a few changes are made, among them an entry
// named as one the listing gave. The module runs on a memory disk instead of
// the glue; a transfer outside the disk aborts.
//
// Input: records of a 16-bit little-endian sector number followed by up to
// 512 bytes for that sector; sectors no record names are zero. Small
// records make small seeds of whole floppies.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ff.h"
#include "ffdisk.h"

// Files the last run read to their end; the replay checks that every seed
// mounts and holds files.
int ff_fuzz_files_read = 0;

namespace {

constexpr DWORD kDiskSectors = 8192;  // 4 MiB: room for FAT16 volumes too
constexpr unsigned kMaxEntries = 400; // entries the walk looks at, in all
constexpr int kMaxDepth = 6;          // folder depth the walk goes to

std::vector<BYTE> g_disk(kDiskSectors * FF_SECTOR_SIZE);  // the memory disk
std::vector<DWORD> g_touched;                              // sectors that may be non-zero
std::vector<bool> g_is_touched(kDiskSectors);              // whether a sector is in g_touched

void touch(DWORD sector) {
    if (!g_is_touched[sector]) {
        g_is_touched[sector] = true;
        g_touched.push_back(sector);
    }
}

void reset_disk() {
    for (DWORD s : g_touched) {
        std::memset(&g_disk[s * FF_SECTOR_SIZE], 0, FF_SECTOR_SIZE);
        g_is_touched[s] = false;
    }
    g_touched.clear();
}

// Reads a file to its end, in pieces, and seeks about in it.
void read_file(const std::string& path) {
    FIL f;
    if (f_open(&f, path.c_str(), FA_READ) != FR_OK) return;
    static BYTE buf[3000];
    for (int i = 0; i < 1000; ++i) {
        UINT br = 0;
        if (f_read(&f, buf, sizeof buf, &br) != FR_OK) break;
        if (br == 0) {
            ++ff_fuzz_files_read;
            break;
        }
    }
    f_lseek(&f, f_size(&f) / 2);
    UINT br;
    f_read(&f, buf, 700, &br);
    f_close(&f);
}

void walk(const std::string& path, int depth, unsigned& budget, std::string& some_file) {
    DIR d;
    if (depth > kMaxDepth || f_opendir(&d, path.c_str()) != FR_OK) return;
    char lfn[256];
    FILINFO fno;
    fno.lfname = lfn;
    fno.lfsize = sizeof lfn;
    while (budget > 0) {
        --budget;
        if (f_readdir(&d, &fno) != FR_OK || fno.fname[0] == 0) break;
        std::string name = lfn[0] ? lfn : fno.fname;
        if (name == "." || name == "..") continue;
        std::string full = path + "/" + name;
        FILINFO st{};
        f_stat(full.c_str(), &st);
        if (fno.fattrib & AM_DIR) {
            walk(full, depth + 1, budget, some_file);
        } else {
            read_file(full);
            some_file = full;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reset_disk();
    ff_fuzz_files_read = 0;
    for (size_t at = 0; at + 2 < size;) {
        DWORD sector = (data[at] | (data[at + 1] << 8)) % kDiskSectors;
        size_t n = std::min<size_t>(FF_SECTOR_SIZE, size - at - 2);
        std::memcpy(&g_disk[sector * FF_SECTOR_SIZE], data + at + 2, n);
        touch(sector);
        at += 2 + n;
    }
    FATFS fs;
    f_mount(0, &fs);
    unsigned budget = kMaxEntries;
    std::string some_file;
    walk("0:", 0, budget, some_file);

    // Changes on whatever the disk holds.
    DWORD free_clusters;
    FATFS* pfs;
    f_getfree("0:", &free_clusters, &pfs);
    f_mkdir("/fz");
    FIL f;
    if (f_open(&f, "/fz/A long file name.txt", FA_WRITE | FA_CREATE_ALWAYS) == FR_OK) {
        static BYTE buf[3000];
        UINT bw;
        f_write(&f, buf, sizeof buf, &bw);
        f_lseek(&f, 100);
        f_truncate(&f);
        f_close(&f);
    }
    f_rename("/fz/A long file name.txt", "/moved.txt");
    if (!some_file.empty()) {
        // The name the disk's listing gave, made again in another folder.
        std::string again = "/fz/" + some_file.substr(some_file.rfind('/') + 1);
        DWORD grow, held;
        f_newentry(again.c_str(), &grow);
        f_chainlen(some_file.c_str(), &held);
        if (f_open(&f, again.c_str(), FA_WRITE | FA_CREATE_NEW) == FR_OK) f_close(&f);
        f_unlink(again.c_str());
        f_rename(some_file.c_str(), "/fz/renamed");
        f_unlink("/fz/renamed");
        f_unlink(some_file.c_str());
    }
    if (f_chdir("/fz") == FR_OK) {
        char cwd[100];
        f_getcwd(cwd, sizeof cwd);
        f_chdir("/");
    }
    f_unlink("/fz");
    f_mount(0, nullptr);
    return 0;
}

// ---- The memory disk in place of the glue ----------------------------------

extern "C" {

DSTATUS disk_initialize(BYTE) { return 0; }
DSTATUS disk_status(BYTE) { return 0; }

DRESULT disk_read(BYTE, BYTE* buf, DWORD sector, BYTE count) {
    if (count == 0 || sector >= kDiskSectors || count > kDiskSectors - sector) std::abort();
    std::memcpy(buf, &g_disk[sector * FF_SECTOR_SIZE], count * FF_SECTOR_SIZE);
    return RES_OK;
}

DRESULT disk_write(BYTE, const BYTE* buf, DWORD sector, BYTE count) {
    if (count == 0 || sector >= kDiskSectors || count > kDiskSectors - sector) std::abort();
    std::memcpy(&g_disk[sector * FF_SECTOR_SIZE], buf, count * FF_SECTOR_SIZE);
    for (DWORD s = sector; s < sector + count; ++s) touch(s);
    return RES_OK;
}

DRESULT disk_ioctl(BYTE, BYTE cmd, void* buf) {
    if (cmd == GET_SECTOR_COUNT) *static_cast<DWORD*>(buf) = kDiskSectors;
    if (cmd == GET_SECTOR_SIZE) *static_cast<DWORD*>(buf) = FF_SECTOR_SIZE;
    return RES_OK;
}

DWORD get_fattime(void) { return (31u << 25) | (4u << 21) | (30u << 16) | (13u << 11) | (45u << 5) | 29u; }
void* ff_memalloc(UINT size) { return std::malloc(size); }
void ff_memfree(void* block) { std::free(block); }

}  // extern "C"
