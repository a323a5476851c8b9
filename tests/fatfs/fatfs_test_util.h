// Shared by the FAT access tests: a prepared flash drive image in a temporary
// drive folder, with floppies formatted by the partition table library, and
// mtools as an independent way to put content on them and read it back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drive_folder.h"
#include "fatfs.h"

class PreparedDrive {
public:
    // A drive E: with count floppies of floppy_bytes (1.44 MB or 720 KB), all
    // formatted, floppy 0 active.
    explicit PreparedDrive(unsigned count = 5, uint64_t drive_bytes = 64ull << 20, uint32_t floppy_bytes = 1474560);

    fixtures::DriveFolder& folder() { return folder_; }
    const std::string& image() const { return image_; }
    // mtools' name of floppy n: "drive.img@@offset".
    std::string mtools_image(int floppy) const;
    // Runs an mtools command (such as "mmd") on floppy n; "::" paths follow.
    // PC names are UTF-8; mtools keeps its default code page (850) for
    // short names. Fails the test when it fails.
    std::string mtools(const std::string& command, int floppy, const std::string& args);
    // Writes a PC file with the given content into the drive folder and returns its path.
    std::string pc_file(const std::string& name, const std::string& content);
    // A file's content on floppy n, read back by mtools.
    std::string read_back(int floppy, const std::string& path);
    // What fsck.fat -n says about floppy n (on a copy of it), beyond its
    // summary lines and the label note every floppy of this system draws
    // ("(no label note)" when that note is missing).
    std::vector<std::string> fsck(int floppy);

    uint32_t start_sector(int floppy) const { return starts_[floppy]; }
    // The bytes of floppy n's root folder, read from the image.
    std::vector<uint8_t> root_folder(int floppy) const;

private:
    fixtures::DriveFolder folder_;
    std::string image_;
    uint32_t floppy_bytes_;
    std::vector<uint32_t> starts_;
};

// Runs fn with standard output captured and returns what it printed.
template <typename Fn>
std::string console_of(Fn fn) {
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

// Names of a listing, in order, with a "/" after folders.
std::vector<std::string> names_of(const std::vector<FILEINFO>& list);
