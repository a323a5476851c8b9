// Runs the fuzz target once on every file in the folders given: first the
// seed corpus, whose every floppy must mount and yield files, then the
// inputs that once went wrong. A test in every build.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern int ff_fuzz_files_read;

int main(int argc, char** argv) {
    int runs = 0;
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::filesystem::is_directory(argv[i])) continue;
        for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(data.data(), data.size());
            ++runs;
            if (i == 1) std::printf("%s: %d files read\n", entry.path().filename().c_str(), ff_fuzz_files_read);
            if (i == 1 && ff_fuzz_files_read == 0) ++failed;
        }
    }
    std::printf("%d inputs ran\n", runs);
    return runs > 0 && failed == 0 ? 0 : 1;
}
