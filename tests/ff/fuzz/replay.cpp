// Runs the fuzz target once on every file in the folders given: first the
// seed corpus, whose every floppy must mount and yield files, then the
// inputs that once went wrong (make_regressions.sh). A regression input whose
// name ends in ".files-N" must have N files read to their end. A folder that
// is missing or empty fails the run. A test in every build.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern int ff_fuzz_files_read;

int main(int argc, char** argv) {
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::filesystem::is_directory(argv[i])) {
            std::printf("%s: no such folder\n", argv[i]);
            ++failed;
            continue;
        }
        int runs = 0;
        for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(data.data(), data.size());
            ++runs;
            const std::string name = entry.path().filename().string();
            std::printf("%s: %d files read\n", name.c_str(), ff_fuzz_files_read);
            if (i == 1 && ff_fuzz_files_read == 0) {
                std::printf("  a seed must yield files\n");
                ++failed;
            }
            size_t tag = name.rfind(".files-");
            if (i > 1 && tag != std::string::npos && std::atoi(name.c_str() + tag + 7) != ff_fuzz_files_read) {
                std::printf("  expected %s files\n", name.c_str() + tag + 7);
                ++failed;
            }
        }
        std::printf("%s: %d inputs ran\n", argv[i], runs);
        if (runs == 0) ++failed;
    }
    return failed == 0 ? 0 : 1;
}
