// Raw access on image files: geometry, odd-sized transfers, and every failure
// a nonzero result.
#include <gtest/gtest.h>

#include "diskio.h"
#include "drive_folder.h"

using fixtures::DriveFolder;

// The cases show how device names reach the folder's images: PhysicalDrive2 is E.img, 3 is
// F.4096.img, 4 is G.0.img, and A: is A.img.
TEST(DiskIO, GeometryAndSizeFollowTheImage) {
    DriveFolder folder;
    // The file is 8*512+100 = 4196 bytes, which counts as 8 sectors.
    folder.add("E.img", 8 * 512 + 100);  // a partial last sector does not count
    folder.add("F.4096.img", 16 * 4096);
    folder.add("G.0.img", 4096);
    folder.add("A.img", 1474560);

    struct Case {
        const char* path;
        unsigned bps;
        unsigned long long sectors;
    } cases[] = {
        {"\\\\.\\PhysicalDrive2", 512, 8},
        {"\\\\.\\PhysicalDrive3", 4096, 16},
        {"\\\\.\\PhysicalDrive4", 0, 0},
        {"\\\\.\\A:", 512, 2880},
    };
    for (const Case& c : cases) {
        DiskIO io;
        ASSERT_EQ(0, io.Open(c.path)) << c.path;
        EXPECT_TRUE(io.IsOpen());
        EXPECT_EQ(c.bps, io.GetDiskGeometry()->bytes_per_sector) << c.path;
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(io.GetDiskGeometry());
        // Callers that read the geometry as raw bytes find bytes_per_sector little-endian at
        // offset 12. For example, 4096 is stored as 0x00 then 0x10.
        EXPECT_EQ(c.bps, unsigned(raw[12] | raw[13] << 8)) << "bytes_per_sector at byte 12";
        // The value starts at 99, so a GetDiskSize that left it unset would fail the check.
        unsigned long long sectors = 99;
        io.GetDiskSize(sectors);
        EXPECT_EQ(c.sectors, sectors) << c.path;
        io.Close();
        EXPECT_FALSE(io.IsOpen());
    }
}

TEST(DiskIO, OddSizedTransfersLandWhereAsked) {
    DriveFolder folder;
    std::string image = folder.add("E.img", 64 * 512);
    DiskIO io;
    ASSERT_EQ(0, io.Open("\\\\.\\PhysicalDrive2"));
    // 12308 is 24 sectors plus 20 bytes, so no count except 512 is whole sectors.
    for (unsigned count : {4u, 32u, 512u, 12308u}) {
        // The pattern is seeded with count, so each pass writes bytes the previous pass did not.
        auto data = fixtures::pattern(count, count);
        unsigned long long at = 3 * 512;
        ASSERT_EQ(0, io.Seek(at));
        ASSERT_EQ(0, io.Write(data.data(), count)) << count;
        EXPECT_EQ(data, fixtures::read_bytes(image, at, count)) << count;
        std::vector<uint8_t> back(count);
        // SeekSector(3) reaches the same byte 1536 that Seek(3 * 512) reached.
        ASSERT_EQ(0, io.SeekSector(3));
        ASSERT_EQ(0, io.Read(back.data(), count));
        EXPECT_EQ(data, back);
    }
    // The last byte of the device is reachable; one past it is not.
    uint8_t b = 0x5a;
    // 64*512-1 = 32767 is the last byte of the 32768-byte image.
    ASSERT_EQ(0, io.Seek(64 * 512 - 1));
    EXPECT_EQ(0, io.Write(&b, 1));
    EXPECT_EQ(0, io.Sync());
}

TEST(DiskIO, FailuresAreNonzeroAndTouchNothing) {
    DriveFolder folder;
    std::string image = folder.add("E.img", 16 * 512);
    uint8_t buf[1024] = {};

    DiskIO closed;
    EXPECT_NE(0, closed.Seek(0));
    EXPECT_NE(0, closed.SeekSector(0));
    EXPECT_NE(0, closed.Read(buf, 1));
    EXPECT_NE(0, closed.Write(buf, 1));
    EXPECT_NE(0, closed.Sync());
    closed.Close();  // harmless
    unsigned long long sectors = 7;
    // A closed object reports 0 sectors rather than leaving the 7.
    closed.GetDiskSize(sectors);
    EXPECT_EQ(0u, sectors);

    // The rejected names are PhysicalDrive3 with no F image here, drive 99, C:, a name without the
    // device prefix, and an empty string.
    for (const char* bad : {"\\\\.\\PhysicalDrive3", "\\\\.\\PhysicalDrive99", "\\\\.\\C:", "PhysicalDrive2", ""}) {
        DiskIO io;
        EXPECT_NE(0, io.Open(bad)) << bad;
        EXPECT_FALSE(io.IsOpen());
    }
    DiskIO none;
    EXPECT_NE(0, none.Open(nullptr));

    DiskIO io;
    ASSERT_EQ(0, io.Open("\\\\.\\PhysicalDrive2"));
    // One byte past the 8192-byte end is refused, and so is sector 17.
    EXPECT_NE(0, io.Seek(16 * 512 + 1));
    EXPECT_NE(0, io.SeekSector(17));
    ASSERT_EQ(0, io.Seek(15 * 512));
    auto before = fixtures::read_bytes(image, 0, 16 * 512);
    std::vector<uint8_t> ones(1024, 1);
    // A 1024-byte write at 7680 would end 512 bytes past the end.
    EXPECT_NE(0, io.Write(ones.data(), 1024)) << "a write over the end is refused whole";
    EXPECT_EQ(before, fixtures::read_bytes(image, 0, 16 * 512));
    ASSERT_EQ(0, io.Seek(15 * 512));
    EXPECT_NE(0, io.Read(buf, 1024)) << "a short read is a failure";
    // Asking for up to 1 MiB returns only what exists, which shows the failed write did not extend
    // the file.
    EXPECT_EQ(16u * 512, fixtures::read_bytes(image, 0, 1 << 20).size()) << "the image never grows";
}

TEST(DiskIO, TestSeamFailsTheNthTransferAndLogsThem) {
    DriveFolder folder;
    folder.add("E.img", 16 * 512);
    DiskIO io;
    ASSERT_EQ(0, io.Open("\\\\.\\PhysicalDrive2"));
    uint8_t buf[512] = {};
    diskio_test::log_transfers(true);
    diskio_test::fail_nth(2, diskio_test::kWrite);
    // The log records all four transfers, including the read and the failed write, even though
    // only writes count toward the nth.
    EXPECT_EQ(0, io.Read(buf, 512));   // reads are not counted
    EXPECT_EQ(0, io.Write(buf, 512));  // first write
    EXPECT_EQ(0, io.Seek(1024));
    EXPECT_NE(0, io.Write(buf, 4));   // second write fails
    EXPECT_EQ(0, io.Write(buf, 4));   // and only that one
    const auto& log = diskio_test::logged();
    ASSERT_EQ(4u, log.size());
    EXPECT_EQ(diskio_test::kRead, log[0].op);
    EXPECT_EQ(1024u, log[2].offset);
    EXPECT_EQ(4u, log[3].count);
    // These seams are global, so they are switched off to leave later tests unaffected.
    diskio_test::log_transfers(false);
    diskio_test::fail_nth(0);
}

TEST(DiskIO, KeptReadsAlwaysAgreeWithTheDevice) {
    DriveFolder folder;
    std::string image = folder.add("E.img", 64 * 512);
    // Patterned content from 1 makes every sector differ, so a block from the wrong place cannot
    // match.
    fixtures::write_bytes(image, 0, fixtures::pattern(64 * 512, 1));
    DiskIO io;
    ASSERT_EQ(0, io.Open("\\\\.\\PhysicalDrive2"));
    io.KeepReads(true);
    // Reads of the sizes that are kept, and of some that are not.
    auto read_at = [&](uint64_t at, unsigned count) {
        std::vector<uint8_t> back(count);
        EXPECT_EQ(0, io.Seek(at));
        EXPECT_EQ(0, io.Read(back.data(), count));
        return back;
    };
    // After each write, every sector, a 16-sector run at 1024, and 700 bytes at the unaligned
    // offset 100 are compared with the image file itself.
    auto check_all = [&](const char* after) {
        SCOPED_TRACE(after);
        for (uint64_t at = 0; at < 64 * 512; at += 512)
            EXPECT_EQ(read_at(at, 512), fixtures::read_bytes(image, at, 512)) << at;
        EXPECT_EQ(read_at(1024, 16 * 512), fixtures::read_bytes(image, 1024, 16 * 512));
        EXPECT_EQ(read_at(100, 700), fixtures::read_bytes(image, 100, 700));
    };
    check_all("first reads");
    struct Case {
        const char* what;
        uint64_t at;
        unsigned count;
    };
    // 5*512+500 with 40 bytes runs from byte 500 of sector 5 into sector 6.
    const Case writes[] = {
        {"a whole kept block", 2 * 512, 512},
        {"the middle of a kept block", 3 * 512 + 10, 20},
        {"across two kept blocks", 5 * 512 + 500, 40},
        {"many blocks at once", 8 * 512, 20 * 512},
        {"an odd size at an odd place", 33 * 512 + 1, 3 * 512},
    };
    uint32_t seed = 10;
    for (const Case& w : writes) {
        const std::vector<uint8_t> data = fixtures::pattern(w.count, ++seed);
        ASSERT_EQ(0, io.Seek(w.at));
        ASSERT_EQ(0, io.Write(data.data(), w.count));
        check_all(w.what);
    }
    // A write that fails after part of it reached the device.
    diskio_test::Faults torn;
    torn.ops = diskio_test::kWrite;
    torn.at = {1};
    // The first write fails after 300 of its bytes are said to reach the device. Kept reads must
    // then match whatever the file holds.
    torn.torn = 300;
    diskio_test::fail(torn);
    const std::vector<uint8_t> data = fixtures::pattern(2 * 512, 99);
    ASSERT_EQ(0, io.Seek(40 * 512));
    EXPECT_NE(0, io.Write(data.data(), 2 * 512));
    diskio_test::reset();
    check_all("a torn write");
    // Another writer's change shows once reads are no longer kept.
    fixtures::write_bytes(image, 50 * 512, fixtures::pattern(512, 7));
    io.KeepReads(false);
    EXPECT_EQ(read_at(50 * 512, 512), fixtures::pattern(512, 7));
}
