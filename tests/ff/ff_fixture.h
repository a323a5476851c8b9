// Shared by the FAT module tests: a prepared flash drive in a temporary
// drive folder whose floppies the module reaches through the disk glue, and
// the independent FAT tools (mtools, fsck.fat) run on the same image.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drive_folder.h"
#include "ff.h"
#include "ffdisk.h"
#include "zonemap.h"

namespace fftest {

constexpr uint32_t kFloppySectors = 2880;       // a 1.44 MB floppy
constexpr uint64_t kFloppyBytes = 1474560;
constexpr uint64_t kDriveBytes = 8ull << 20;     // room for three 1.5 MiB slots and the table

// A flash drive E: with three 1.44 MB floppies (slots at sectors 0, 3072 and
// 6144). The module's volume 0 is registered on work area fs.
class Drive {
public:
    Drive();
    ~Drive();
    Drive(const Drive&) = delete;
    Drive& operator=(const Drive&) = delete;

    // Formats floppy index (quick format of the partition table library).
    void format(int index, const std::string& label = "FLOPPY");
    // Selects floppy index for the module: window and a fresh registration.
    void select(int index);
    // First drive sector of floppy index.
    uint64_t start(int index);
    // Runs an mtools command (mdir, mcopy, ...) on floppy index as
    // "tool -i drive@@offset args", in a UTF-8 locale; returns its exit
    // status and puts both output streams into out.
    int mtools(int index, const std::string& tool, const std::string& args, std::string* out = nullptr);
    // What fsck.fat -n says about floppy index beyond its summary lines and
    // the label note every floppy of this system draws.
    std::vector<std::string> fsck(int index);

    fixtures::DriveFolder folder;  // holds E.img
    std::string image;             // the drive image file
    MyPartitionTable table;        // the open drive
    FATFS fs;                      // the module's work area
    std::string labels[3];         // the label each floppy was formatted with
};

// Text conversions that fail the test when the text does not convert.
std::string cp932(const std::string& utf8);
std::string utf8(const std::string& cp932);

// Writes a whole file through the module (created or truncated).
FRESULT write_file(const std::string& path, const std::vector<uint8_t>& data);
// Reads a whole file through the module.
FRESULT read_file(const std::string& path, std::vector<uint8_t>& data);

// One entry of a folder as the module lists it.
struct Listed {
    std::string name;   // the long name when the module gives one, else the short name (code page 932)
    std::string sfn;    // the short name as "NAME.EXT"
    BYTE attr;          // attribute bits
    DWORD size;         // file size
};
// Lists a folder through the module, in order.
FRESULT list_dir(const std::string& path, std::vector<Listed>& out);
// The names of a listing.
std::vector<std::string> names_of(const std::vector<Listed>& listing);

// Writes a PC file.
void write_pc_file(const std::string& path, const std::vector<uint8_t>& data);
// Reads a PC file (empty when it does not exist).
std::vector<uint8_t> read_pc_file(const std::string& path);

}  // namespace fftest
