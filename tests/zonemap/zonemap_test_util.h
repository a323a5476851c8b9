// Shared by the partition table tests: a drive object opened on an image of a
// temporary drive folder, with the console captured where asked.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive_folder.h"
#include "zonemap.h"

// Gives tests a look at the members the class keeps to itself.
struct InspectTable : MyPartitionTable {
    HANDLE handle() const { return volume_handle; }
};

// Runs fn with standard output captured and returns what it printed.
template <typename Fn>
std::string console_of(Fn fn) {
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

// Runs fn and returns every console line the libraries wrote meanwhile, the
// diagnostics and the notes for the user alike, each ended by a newline.
template <typename Fn>
std::string lines_of(Fn fn) {
    std::string lines;
    host::SetConsoleSink([&lines](host::ConsoleKind, const std::string& line) { lines += line + "\n"; });
    fn();
    host::SetConsoleSink(nullptr);
    return lines;
}

// Little-endian fields of bytes read back from an image.
using fixtures::le16;
using fixtures::le32;

// Creates the sparse image name (such as "E.img" or "E.4096.img") with room
// for count floppies of floppy_bytes in slots of up to 4 MiB, opens it in pt
// and lays out their table. Returns the image's path.
inline std::string prepare_drive(fixtures::DriveFolder& folder, MyPartitionTable& pt, unsigned count,
                                 unsigned long long floppy_bytes, const std::string& name = "E.img") {
    std::string image = folder.add(name, (count * 4ull + 1) << 20);
    EXPECT_TRUE(pt.OpenDisk(name.substr(0, 1))) << name;
    EXPECT_TRUE(pt.CreateTable(count, floppy_bytes)) << count << " x " << floppy_bytes;
    return image;
}

// Byte offset of floppy index's slot.
inline unsigned long long slot_offset(MyPartitionTable& pt, int index) {
    return static_cast<unsigned long long>(pt.GetEntry(index)->start_sector) * pt.GetDiskGeometry()->bytes_per_sector;
}

// Stores the table as it stands in memory and reads it back through a new
// opening, as a table found on a drive would be.
inline void store_and_reopen(MyPartitionTable& pt) {
    unsigned s = pt.GetDiskGeometry()->bytes_per_sector;
    ASSERT_TRUE(pt.DiskWrite(pt.pt_sector() * s, pt.GetPartitionTable(), sizeof(PartitionTableBlock)));
    char letter = pt.GetDriveLetter();
    pt.CloseDisk();
    ASSERT_TRUE(pt.OpenDisk(std::string(1, letter)));
}
