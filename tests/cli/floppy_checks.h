// What the shell tool left on a floppy, read with the independent tools:
// mtools at the floppy's offset, fsck.fat on a copy of its slot; PC files
// and folders of the test's own.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_support.h"

namespace cli_test {

class ShellTest : public Drive {
protected:
    // A path in the test's PC folder, with the folders above it made.
    std::string Pc(const std::string& relative) {
        const std::string path = folder.file("pc/" + relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        return path;
    }
    // A PC file of that content; its path.
    std::string PcFile(const std::string& relative, const std::string& content) {
        const std::string path = Pc(relative);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Runs an mtools command on floppy n, as fixtures::mtools does:
    // "COMMAND -i E.img@@offset REST". Its exit status.
    int Mt(const std::string& command, int n, const std::string& rest, std::string* out = nullptr) {
        return Mt(command, image, n, rest, out);
    }
    // The same on floppy n of another drive's image file.
    int Mt(const std::string& command, const std::string& file, int n, const std::string& rest,
           std::string* out = nullptr) {
        return fixtures::mtools(command + " " + Mtools(file, n) + " " + rest, out);
    }
    // Every entry of floppy n, however deep, as mtools names it ("/dir/",
    // "/dir/a.txt"), sorted.
    std::vector<std::string> Tree(int n) {
        std::string out;
        // mdir fails on an empty root folder (File "::/" not found).
        if (Mt("mdir -b -/", n, "::/", &out) != 0) {
            EXPECT_NE(out.find("not found"), std::string::npos) << out;
        }
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("::", 0) == 0) lines.push_back(line.substr(2));
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // A file of floppy n as mtools reads it.
    std::string FloppyFile(int n, const std::string& path) {
        const std::string copy = folder.file("mtools-out");
        std::filesystem::remove(copy);
        std::string out;
        EXPECT_EQ(Mt("mcopy -n", n, Q("::" + path) + " " + Q(copy), &out), 0) << path << ": " << out;
        return Slurp(copy);
    }
    // fsck.fat -n on a copy of floppy n's slot: true when it finds nothing
    // but the note it makes on every floppy of this system (the label lives
    // in the root folder, the boot sector's label field is empty); out holds
    // all it said.
    bool Fsck(int n, std::string* out) {
        const fixtures::FsckReport report = fixtures::fsck(Extract(n, "fsck-" + std::to_string(n) + ".img"));
        *out = report.said;
        return report.findings.empty();
    }
};

}  // namespace cli_test
