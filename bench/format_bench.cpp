// Times one operation of the formatting tool on drive E of the drive folder
// (QUORIN_DRIVES), from opening the drive to closing it, which flushes it:
//   format_bench full|quick COUNT   CreateTable for COUNT 1.44M floppies, FormatAll
//   format_bench active INDEX       SetActiveEntry(INDEX) on a prepared drive
// Prints the seconds taken; run_format_bench.sh sets the scene and compares.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zonemap.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: format_bench full|quick COUNT | active INDEX\n");
        return 2;
    }
    const std::string op = argv[1];
    const int n = std::atoi(argv[2]);
    auto start = std::chrono::steady_clock::now();
    MyPartitionTable pt;
    bool ok = pt.OpenDisk("E");
    if (ok && op == "active")
        ok = pt.SetActiveEntry(n);
    else if (ok)
        ok = pt.CreateTable(static_cast<unsigned>(n), 1474560) && pt.FormatAll(op == "quick");
    pt.CloseDisk();
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
        std::fprintf(stderr, "format_bench %s %d failed\n", argv[1], n);
        return 1;
    }
    std::printf("%.4f\n", secs);
    return 0;
}
