// Finding removable drives and opening a flash drive through its letter.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "zonemap_test_util.h"

using fixtures::DriveFolder;

// Each image in the drive folder stands for a drive named by its first letter. The letters come
// back sorted (E, G, Z from images added as G, E, A, Z), and Z is found although its file name
// carries a .4096 part.
TEST(DetectUsbDrives, LettersInOrderSkippingVolumesThatDoNotOpen) {
    DriveFolder folder;
    folder.add("G.img", 1 << 20);
    folder.add("E.img", 1 << 20);
    folder.add("A.img", 1474560);  // floppies are never reported
    folder.add("Z.4096.img", 1 << 20);
    std::vector<char> found;
    DetectUsbDrives(found);
    EXPECT_EQ((std::vector<char>{'E', 'G', 'Z'}), found);

    // G.img opens for reading only: it is left out, and standard error says
    // so, naming the file and why. Root may write any file, so there the
    // host's refusal comes from the seam; elsewhere the mode bits refuse too.
    chmod(folder.file("G.img").c_str(), 0444);
    if (geteuid() == 0) diskio_test::deny_write(folder.file("G.img"), EACCES);
    {
        // Because the vector already holds 'X' before the call, the result shows that the call
        // adds after what is there. G is dropped, and E and Z keep their letter order.
        std::vector<char> prefilled{'X'};
        testing::internal::CaptureStderr();
        // console_of captures the console output, which must stay empty; the refusal line goes
        // only to standard error.
        std::string out = console_of([&] { DetectUsbDrives(prefilled); });
        EXPECT_EQ("Drive G: (" + folder.file("G.img") +
                      ") does not open for reading and writing: Permission denied; the user needs write access to "
                      "the file\n",
                  testing::internal::GetCapturedStderr())
            << "one line for the one drive left out";
        EXPECT_EQ("", out);
        EXPECT_EQ((std::vector<char>{'X', 'E', 'Z'}), prefilled) << "the vector is appended to";
    }
    // reset clears the injected denial. With G.img then removed, the same call gives the same
    // letters, so an unopenable drive and an absent one end alike.
    diskio_test::reset();
    folder.remove("G.img");
    std::vector<char> prefilled{'X'};
    DetectUsbDrives(prefilled);
    EXPECT_EQ((std::vector<char>{'X', 'E', 'Z'}), prefilled) << "the vector is appended to";
}

// 4 << 20 bytes are 8192 sectors of 512, the size GetDiskSize reports. A blank image holds no
// table, yet opening succeeds without printing and leaves the drive open.
TEST(OpenDisk, UnpreparedDriveOpensWithAnInvalidTable) {
    DriveFolder folder;
    folder.add("E.img", 4 << 20);
    InspectTable pt;
    std::string out = console_of([&] { EXPECT_TRUE(pt.OpenDisk("E:")); });
    EXPECT_EQ("", out);
    EXPECT_TRUE(pt.IsOpen());
    EXPECT_FALSE(pt.IsValidPartitionTable());
    EXPECT_EQ('E', pt.GetDriveLetter());
    EXPECT_NE(INVALID_HANDLE_VALUE, pt.handle());
    EXPECT_EQ(8192u, pt.GetDiskSize());
    pt.CloseDisk();
    EXPECT_FALSE(pt.IsOpen());
    EXPECT_EQ(INVALID_HANDLE_VALUE, pt.handle());
    EXPECT_EQ('E', pt.GetDriveLetter()) << "closing keeps the letter";
    pt.CloseDisk();  // twice is harmless
}

// Opening E first sets the letter, and CloseDisk keeps it, so each failed open must leave the
// letter at 'E', the object closed and the handle invalid. G (24 sectors of 512) and H (3 sectors
// of 4096) are smaller than the reserve, 25 sectors at 512 bytes and 4 at 4096, so reading the
// table fails; F.0 gives a sector size of 0.
TEST(OpenDisk, FailuresPrintTheirLineAndEndClosed) {
    DriveFolder folder;
    folder.add("E.img", 4 << 20);
    folder.add("F.0.img", 4 << 20);
    folder.add("A.img", 1474560);
    folder.add("G.img", 24 * 512);  // smaller than the table reserve
    folder.add("H.4096.img", 3 * 4096);

    struct Case {
        std::string drive;
        const char* line;
    } cases[] = {
        {"", "Could not lock the volume\n"},
        {"e", "Could not lock the volume\n"},  // letters are upper case
        {"C", "Could not lock the volume\n"},
        {"K:", "Could not lock the volume\n"},
        {"A", "Error opening disk\n"},  // a floppy drive has no physical drive number
        {"F", "Error: nytes_per_sector==0\n"},
        {"G", "Error reading the partition table\n"},
        {"H", "Error reading the partition table\n"},
    };
    for (const Case& c : cases) {
        InspectTable pt;
        ASSERT_TRUE(pt.OpenDisk("E"));  // a letter from before stays after a failure
        pt.CloseDisk();
        std::string out = console_of([&] { EXPECT_FALSE(pt.OpenDisk(c.drive)) << c.drive; });
        EXPECT_EQ(c.line, out) << "drive '" << c.drive << "'";
        EXPECT_FALSE(pt.IsOpen());
        EXPECT_EQ(INVALID_HANDLE_VALUE, pt.handle());
        EXPECT_EQ('E', pt.GetDriveLetter());
    }
}

TEST(OpenDisk, FileSystemThatStaysMountedIsNotWrittenBeneath) {
    DriveFolder folder;
    std::string image = folder.add("E.img", 4 << 20);
    {
        MyPartitionTable pt;
        ASSERT_TRUE(pt.OpenDisk("E"));
        ASSERT_TRUE(pt.CreateTable(2, 1474560));
        pt.CloseDisk();
    }
    // A table is written first and all 4 MiB are kept, so the later comparison covers every byte,
    // the table included.
    const auto before = fixtures::read_bytes(image, 0, 4 << 20);

    // A partition of the drive that cannot be unmounted: locking fails.
    diskio_test::fake_mounts({{image, "/media/user/FLOPPY01", true}});
    // With transfer logging on, an empty log shows that neither the failed open nor the later
    // CreateTable on the closed object read or wrote the device.
    diskio_test::log_transfers(true);
    InspectTable pt;
    testing::internal::CaptureStderr();
    std::string out = console_of([&] { EXPECT_FALSE(pt.OpenDisk("E")); });
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ("Could not lock the volume\n", out);
    // The text on standard error names the mount point that stayed mounted.
    EXPECT_NE(std::string::npos, said.find("/media/user/FLOPPY01")) << said;
    EXPECT_FALSE(pt.IsOpen());
    EXPECT_EQ(INVALID_HANDLE_VALUE, pt.handle());
    EXPECT_FALSE(pt.CreateTable(3, 1474560)) << "a drive that did not open takes no writes";
    EXPECT_EQ(0u, diskio_test::logged().size());
    EXPECT_TRUE(before == fixtures::read_bytes(image, 0, 4 << 20)) << "nothing written";

    // One that unmounts is unmounted, and the drive opens.
    diskio_test::fake_mounts({{image, "/media/user/FLOPPY01", false}});
    EXPECT_EQ("", console_of([&] { EXPECT_TRUE(pt.OpenDisk("E")); }));
    // faked_mounts returns the mounts still faked; an empty list shows the open removed the one
    // that could be unmounted.
    std::vector<diskio_test::Mount> left;
    ASSERT_TRUE(diskio_test::faked_mounts(left));
    EXPECT_TRUE(left.empty());
    EXPECT_TRUE(pt.IsValidPartitionTable());
    pt.CloseDisk();
    // reset drops the faked mounts and the transfer log, so later tests start with neither.
    diskio_test::reset();
}

// The letter comes from detection, but the image is gone before the open, which fails with the
// same line as a letter that never had an image.
TEST(OpenDisk, DriveThatDisappearsBeforeOpening) {
    DriveFolder folder;
    folder.add("E.img", 4 << 20);
    std::vector<char> found;
    DetectUsbDrives(found);
    ASSERT_EQ(1u, found.size());
    folder.remove("E.img");
    MyPartitionTable pt;
    std::string out = console_of([&] { EXPECT_FALSE(pt.OpenDisk(std::string(1, found[0]))); });
    EXPECT_EQ("Could not lock the volume\n", out);
}

TEST(OpenDisk, TableWithTooManyEntriesIsNotValid) {
    DriveFolder folder;
    std::string image = folder.add("E.img", 4 << 20);
    {
        MyPartitionTable pt;
        ASSERT_TRUE(pt.OpenDisk("E"));
        ASSERT_TRUE(pt.CreateTable(2, 1474560));
        pt.CloseDisk();
    }
    // The table starts 25 sectors before the end, at sector 8167 of 8192; entry_count is the 4
    // bytes at offset 12 of the header, after magic, header size and version.
    uint64_t at = (8192ull - 25) * 512;
    for (uint32_t count : {1024u, 1025u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> field(4);
        std::memcpy(field.data(), &count, 4);
        fixtures::write_bytes(image, at + 12, field);
        MyPartitionTable pt;
        ASSERT_TRUE(pt.OpenDisk("E"));
        // 1024 is the most a table holds, so of these counts only 1024 keeps the table valid; with
        // 1025 or 0xFFFFFFFF it is invalid, but the drive still opens.
        EXPECT_EQ(count <= 1024, pt.IsValidPartitionTable()) << count;
        pt.CloseDisk();
    }
}
