// One access of the FAT module to floppy 0 of drive E in the drive folder
// (QUORIN_DRIVES), from opening the drive to closing it, as one process the
// way one mtools call is:
//   ff_bench prepare          CreateTable for one 1.44M floppy, quick FormatPartition
//   ff_bench write FILE...    copies the PC files into the floppy's root
//   ff_bench read DIR         copies every file of the root into the PC folder DIR
//   ff_bench list             lists the root on standard output
//   ff_bench sizes            prints sizeof(FATFS) and sizeof(FIL)
// Prints the seconds the access took inside the process (drive opened and
// closed, which flushes it) on standard error; run_ff_bench.sh sets the
// scene, times the calls and compares with mtools.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ff.h"
#include "ffdisk.h"
#include "zonemap.h"

namespace {

std::vector<char> g_buf(1 << 20);  // one file's data

bool write_files(int count, char** paths) {
    for (int i = 0; i < count; ++i) {
        FILE* in = std::fopen(paths[i], "rb");
        if (!in) return false;
        size_t n = std::fread(g_buf.data(), 1, g_buf.size(), in);
        std::fclose(in);
        const char* slash = std::strrchr(paths[i], '/');
        std::string name = std::string("/") + (slash ? slash + 1 : paths[i]);
        FIL f;
        UINT bw = 0;
        if (f_open(&f, name.c_str(), FA_WRITE | FA_CREATE_ALWAYS) != FR_OK) return false;
        bool ok = f_write(&f, g_buf.data(), static_cast<UINT>(n), &bw) == FR_OK && bw == n;
        if (f_close(&f) != FR_OK || !ok) return false;
    }
    return true;
}

// Calls fn(name, info) for every entry of the root but folders.
template <typename Fn>
bool each_file(Fn fn) {
    DIR d;
    if (f_opendir(&d, "/") != FR_OK) return false;
    char lfn[256];
    FILINFO fno;
    fno.lfname = lfn;
    fno.lfsize = sizeof lfn;
    for (;;) {
        if (f_readdir(&d, &fno) != FR_OK) return false;
        if (fno.fname[0] == 0) return true;
        if (!fn(lfn[0] ? lfn : fno.fname, fno)) return false;
    }
}

bool read_files(const std::string& dir) {
    return each_file([&](const char* name, const FILINFO& fno) {
        if (fno.fattrib & AM_DIR) return true;
        FIL f;
        UINT br = 0;
        if (f_open(&f, (std::string("/") + name).c_str(), FA_READ) != FR_OK) return false;
        bool ok = f_read(&f, g_buf.data(), fno.fsize, &br) == FR_OK && br == fno.fsize;
        f_close(&f);
        FILE* out = std::fopen((dir + "/" + name).c_str(), "wb");
        if (!ok || !out) return false;
        ok = std::fwrite(g_buf.data(), 1, br, out) == br;
        return std::fclose(out) == 0 && ok;
    });
}

bool list_files() {
    return each_file([](const char* name, const FILINFO& fno) {
        std::printf("%-12s %10u %04u-%02u-%02u %s\n", fno.fname, static_cast<unsigned>(fno.fsize),
                    (fno.fdate >> 9) + 1980u, (fno.fdate >> 5) & 15u, fno.fdate & 31u, name);
        return true;
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ff_bench prepare | write FILE... | read DIR | list | sizes\n");
        return 2;
    }
    const std::string op = argv[1];
    if (op == "sizes") {
        std::printf("sizeof(FATFS) = %zu bytes, sizeof(FIL) = %zu bytes\n", sizeof(FATFS), sizeof(FIL));
        return 0;
    }
    auto start = std::chrono::steady_clock::now();
    MyPartitionTable pt;
    bool ok = pt.OpenDisk("E");
    FATFS fs;
    if (ok && op == "prepare") {
        ok = pt.CreateTable(1, 1474560) && pt.FormatPartition(0, true, "FLOPPY01");
    } else if (ok) {
        disk_set_diskio(pt.get_diskio());
        disk_set_part(pt.GetEntry(0)->start_sector, pt.GetEntry(0)->sector_count);
        f_mount(0, &fs);
        if (op == "write")
            ok = write_files(argc - 2, argv + 2);
        else if (op == "read" && argc == 3)
            ok = read_files(argv[2]);
        else if (op == "list")
            ok = list_files();
        else
            ok = false;
        f_mount(0, nullptr);
    }
    pt.CloseDisk();
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
        std::fprintf(stderr, "ff_bench %s failed\n", argv[1]);
        return 1;
    }
    std::fprintf(stderr, "%.5f\n", secs);
    return 0;
}
