// The drive object: opening, selecting floppies for the FAT module, error
// reporting, and what a selection does to open files.
#include "fatfs_test_util.h"

// A fresh object has no error and an empty path until OpenDisk.
TEST(FatFsObject, NewObject) {
    FatFs fs;
    EXPECT_EQ(0, fs.GetLastErrorCode());
    EXPECT_EQ("", fs.GetLastErrorString());
    EXPECT_EQ("", fs.GetPath());
    // Setting the text leaves the error code unchanged.
    fs.SetLastErrorString("text");
    EXPECT_EQ("text", fs.GetLastErrorString());
    EXPECT_EQ(0, fs.GetLastErrorCode());
}

TEST(FatFsObject, OpenDiskSetsThePathOrPrintsItsLine) {
    PreparedDrive drive(3);
    FatFs fs;
    // No drive K exists, so the open fails and prints both lines.
    std::string out = console_of([&] { EXPECT_FALSE(fs.OpenDisk("K")); });
    EXPECT_EQ("Could not lock the volume\nOpenDisk: Could not open disk\n", out);
    EXPECT_EQ("", fs.GetPath()) << "a failed open keeps the path";
    ASSERT_TRUE(fs.OpenDisk("E"));
    EXPECT_EQ("/", fs.GetPath());
    EXPECT_TRUE(fs.IsValidPartitionTable());
    fs.ChangeDirectory("/1/x");
    // The path is pushed before the close so the test can show the stack outliving a reopen.
    fs.push_path();
    fs.CloseDisk();
    EXPECT_EQ("/1/x", fs.GetPath()) << "closing keeps the path";
    ASSERT_TRUE(fs.OpenDisk("E"));
    EXPECT_EQ("/", fs.GetPath());
    fs.pop_path();
    EXPECT_EQ("/1/x", fs.GetPath()) << "the stack survives a new open";
    fs.CloseDisk();
}

TEST(FatFsObject, SelectionRange) {
    PreparedDrive drive(3);
    FatFs fs;
    ASSERT_TRUE(fs.OpenDisk("E"));
    EXPECT_EQ(0u, fs.GetFreeSpace()) << "nothing selected yet";
    // Three floppies means 0 to 2 are valid. 3 is one past the end, and -1, 1000 and 5000 are also
    // refused.
    for (int n : {3, -1, 1000, 5000}) EXPECT_FALSE(fs.SetActivePartition(n)) << n;
    ASSERT_TRUE(fs.SetActivePartition(2));
    // 2847 matches the cluster count of a fresh 1.44M floppy.
    EXPECT_EQ(2847u, fs.GetFreeSpace()) << "a freshly formatted 1.44 MB floppy";
    fs.CloseDisk();

    // A table with no floppies selects none.
    fixtures::DriveFolder empty;
    // A 4 MiB drive whose table is created with zero floppies.
    empty.add("F.img", 4 << 20);
    MyPartitionTable pt;
    ASSERT_TRUE(pt.OpenDisk("F"));
    ASSERT_TRUE(pt.CreateTable(0, 1474560));
    pt.CloseDisk();
    FatFs none;
    ASSERT_TRUE(none.OpenDisk("F"));
    EXPECT_FALSE(none.SetActivePartition(0));
    none.CloseDisk();
}

TEST(FatFsObject, FloppiesAreSlotsAndUnformattedOnesFailOnUse) {
    fixtures::DriveFolder folder;
    folder.add("E.img", 16 << 20);
    MyPartitionTable pt;
    ASSERT_TRUE(pt.OpenDisk("E"));
    // Three slots of 1,474,560 bytes, with only floppy 0 formatted.
    ASSERT_TRUE(pt.CreateTable(3, 1474560));
    ASSERT_TRUE(pt.FormatPartition(0, true, "ZERO"));  // floppies 1 and 2 stay unformatted
    pt.CloseDisk();
    FatFs fs;
    ASSERT_TRUE(fs.OpenDisk("E"));
    EXPECT_TRUE(fs.SetActivePartition(1)) << "selecting does not mount yet";
    EXPECT_EQ(0u, fs.GetFreeSpace());
    std::vector<FILEINFO> out;
    std::string line = console_of([&] { EXPECT_FALSE(fs.ReadDirectory("/1", out, false)); });
    // Mounting happens on first use, so the unformatted floppy fails there with FR_NO_FILESYSTEM.
    EXPECT_EQ("ReadDirectory: Could not open directory : " + std::to_string(FR_NO_FILESYSTEM) + "\n", line);
    EXPECT_TRUE(fs.ReadDirectory("/0", out, false));
    fs.CloseDisk();
}

TEST(FatFsObject, ASecondSelectionInvalidatesOpenFiles) {
    PreparedDrive drive(3);
    FatFs fs;
    ASSERT_TRUE(fs.OpenDisk("E"));
    FIL file;
    ASSERT_TRUE(fs.OpenFile("/1/a.txt", file, FA_WRITE | FA_CREATE_ALWAYS));
    char data[] = "hello";
    ASSERT_TRUE(fs.WriteFile(file, data, 5));
    ASSERT_EQ(0, fs.CloseFile(file));
    ASSERT_TRUE(fs.OpenFile("/1/a.txt", file, FA_READ));
    // Selecting again, even the same floppy, makes the open handle invalid, so the read fails with
    // FR_INVALID_OBJECT and the close returns non-zero.
    ASSERT_TRUE(fs.SetActivePartition(1));  // the same floppy again
    char back[5];
    std::string line = console_of([&] { EXPECT_FALSE(fs.ReadFile(file, back, 5)); });
    EXPECT_EQ("ReadFile: f_read error, code: " + std::to_string(FR_INVALID_OBJECT) + ", path: /\n", line);
    EXPECT_NE(0, fs.CloseFile(file));
    fs.CloseDisk();
}

TEST(FatFsObject, DestroyingAnObjectUnregistersOnlyItsOwnWorkArea) {
    PreparedDrive drive(3);
    FatFs a;
    ASSERT_TRUE(a.OpenDisk("E"));
    ASSERT_TRUE(a.ChangeDirectory("/1"));
    std::vector<FILEINFO> out;
    ASSERT_TRUE(a.ReadDirectory("", out, false));
    { FatFs b; }  // never selected a floppy
    EXPECT_TRUE(a.ReadDirectory("", out, false)) << "a's floppy stays registered";
    EXPECT_EQ(2847u, a.GetFreeSpace());
    {
        FatFs c;
        ASSERT_TRUE(c.OpenDisk("E"));
        ASSERT_TRUE(c.SetActivePartition(2));
        EXPECT_EQ(2847u, c.GetFreeSpace());
        c.CloseDisk();  // the drive; the work area stays registered until c is gone
    }
    // c selected after a, so slot 0 last held c's work area. Once c is destroyed the slot is
    // empty; a's area is not registered back.
    EXPECT_EQ(nullptr, f_registered(0)) << "c's work area, gone with it, is no longer registered";
    a.CloseDisk();
}

// A table whose floppy 2 reaches into the table, with a sound FAT12 floppy
// there (the table lies in its last data sectors): nothing is ever read or
// written through that slot, and the floppy selected before is not taken
// for it.
TEST(FatFsObject, AFloppyWhoseSlotReachesIntoTheTableIsNeverSelected) {
    PreparedDrive drive(3);
    // 131,072 sectors of 512 bytes make a 64 MiB drive, and the table takes its last 25 sectors.
    const uint64_t table_at = (131072 - 25) * 512ull;  // a 64 MiB drive
    // 131,072 - 2880 = 128,192, so a 2880-sector slot starting there ends at the drive's last
    // sector and overlaps the table.
    const uint32_t moved = 131072 - 2880;              // ends at the drive's end
    // Copies floppy 2's first 2,855 sectors into the new slot, up to the table. The slot thus
    // starts with a sound FAT12 floppy while its tail lies over the table.
    auto data = fixtures::read_bytes(drive.image(), drive.start_sector(2) * 512ull, table_at - moved * 512ull);
    fixtures::write_bytes(drive.image(), moved * 512ull, data);
    // Entry 2's start field, written as four little-endian bytes.
    fixtures::write_bytes(drive.image(), table_at + 20 + 12 * 2,
                          {uint8_t(moved), uint8_t(moved >> 8), uint8_t(moved >> 16), uint8_t(moved >> 24)});
    // A snapshot of the table bytes, compared after every attempt.
    const auto table = fixtures::read_bytes(drive.image(), table_at, 12308);

    FatFs fs;
    ASSERT_TRUE(fs.OpenDisk("E"));
    ASSERT_FALSE(fs.SlotInsideDrive(2));
    ASSERT_TRUE(fs.SetActivePartition(1));
    ASSERT_EQ(2847u, fs.GetFreeSpace());
    EXPECT_FALSE(fs.SetActivePartition(2));
    // A refused selection also drops the floppy selected before it.
    EXPECT_EQ(0u, fs.GetFreeSpace()) << "no floppy stays selected, floppy 1 least of all";
    EXPECT_TRUE(fs.SetActivePartition(1)) << "a sound floppy is selected again";

    const std::string big = drive.pc_file("big.bin", std::string(1457000, 'b'));
    bool copied = true;
    // The copy fails at selection, before any byte reaches the slot.
    std::string out = console_of([&] { copied = fs.CopyFileToFloppy(big, "/2/big.bin", false); });
    EXPECT_FALSE(copied);
    EXPECT_EQ("SetActivePartition error\n", out);
    fs.CloseDisk();
    EXPECT_TRUE(table == fixtures::read_bytes(drive.image(), table_at, 12308)) << "the table is as it was";
}
