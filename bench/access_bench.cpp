// Times the FAT access library's search and copy on drive E of the drive
// folder (QUORIN_DRIVES):
//   access_bench prepare COUNT   lays out COUNT 1.44M floppies, formats them and
//                                gives each 30 files in three folders, and a
//                                1 MiB file big.bin to floppy 1
//   access_bench search          recursive substring search of "/" for "file"
//   access_bench copy            CopyFileInternal /1/big.bin -> /2/big.bin
// Prints the seconds taken (and the number of matches for a search);
// run_access_bench.sh sets the scene and compares with mtools.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fatfs.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool write_file(FatFs& fs, const std::string& path, const std::vector<char>& data) {
    FIL file;
    if (!fs.OpenFile(path, file, FA_WRITE | FA_CREATE_ALWAYS)) return false;
    bool ok = fs.WriteFile(file, const_cast<char*>(data.data()), static_cast<unsigned>(data.size()));
    return fs.CloseFile(file) == 0 && ok;
}

// Floppy 0 gets its files through the library; every other slot gets a copy
// of floppy 0's bytes, which is what filling each one the same way would give.
bool prepare(int count) {
    {
        MyPartitionTable pt;
        if (!pt.OpenDisk("E") || !pt.CreateTable(static_cast<unsigned>(count), 1474560) || !pt.FormatAll(true))
            return false;
        pt.CloseDisk();
    }
    FatFs fs;
    if (!fs.OpenDisk("E")) return false;
    std::vector<char> small(1000, 'x');
    for (int d = 0; d < 3; ++d) {
        std::string folder = "/0/folder" + std::to_string(d);
        if (!fs.MakeDirectory(folder)) return false;
        for (int f = 0; f < 10; ++f)
            if (!write_file(fs, folder + "/file" + std::to_string(f) + ".txt", small)) return false;
    }
    std::vector<char> floppy(1474560);
    if (!fs.DiskRead(0, floppy.data(), static_cast<unsigned>(floppy.size()))) return false;
    for (int i = 1; i < count; ++i)
        if (!fs.DiskWrite(static_cast<unsigned long long>(fs.GetEntry(i)->start_sector) * 512, floppy.data(),
                          static_cast<unsigned>(floppy.size())))
            return false;
    std::vector<char> big(1 << 20);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
    bool ok = write_file(fs, "/1/big.bin", big);
    fs.CloseDisk();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string op = argc > 1 ? argv[1] : "";
    if (op == "prepare" && argc == 3) {
        if (!prepare(std::atoi(argv[2]))) {
            std::fprintf(stderr, "access_bench prepare failed\n");
            return 1;
        }
        return 0;
    }
    auto start = std::chrono::steady_clock::now();
    FatFs fs;
    if (!fs.OpenDisk("E")) return 1;
    if (op == "search") {
        std::vector<FILEINFO> results;
        fs.Search(results, "file", true, false, false, "/");
        std::printf("%.4f %zu\n", seconds_since(start), results.size());
    } else if (op == "copy") {
        if (!fs.CopyFileInternal("/1/big.bin", "/2/big.bin", true)) return 1;
        fs.CloseDisk();
        std::printf("%.4f\n", seconds_since(start));
    } else {
        std::fprintf(stderr, "usage: access_bench prepare COUNT | search | copy\n");
        return 2;
    }
    return 0;
}
