// The disk glue: module sectors through the partition window onto the
// drive, its console line, the control calls, the clock and the message box.
#include <ctime>

#include "diskio.h"
#include "ff_fixture.h"
#include "platform.h"

using namespace fftest;

namespace {

// A drive E: of 8 MiB handed to the glue, its transfers logged.
class Glue : public ::testing::Test {
protected:
    // Each test gets its own 8 MiB E.img, handed to the glue with no partition table on it, and
    // transfers are logged from the start so offsets can be checked.
    void SetUp() override {
        image = folder.add("E.img", kDriveBytes);
        ASSERT_TRUE(table.OpenDisk("E"));
        disk_set_diskio(table.get_diskio());
        diskio_test::log_transfers(true);
    }
    // Clears any pending injected failure and restores the default 2880-sector window at sector 0,
    // so the next test starts as an unselected glue would; the module's registration is dropped
    // before the drive closes.
    void TearDown() override {
        diskio_test::log_transfers(false);
        diskio_test::fail_nth(0);
        disk_set_part(0, kFloppySectors);
        f_mount(0, nullptr);
        table.CloseDisk();
    }

    fixtures::DriveFolder folder;
    std::string image;
    MyPartitionTable table;
};

}  // namespace

TEST_F(Glue, SectorsAreOffsetByTheWindowStart) {
    auto data = fixtures::pattern(4 * 512, 7);
    fixtures::write_bytes(image, 3075ull * 512, data);
    // Window at sector 3072: module sector 3 becomes drive sector 3075, byte 1574400, where the
    // pattern was written.
    disk_set_part(3072, kFloppySectors);
    diskio_test::log_transfers(true);
    std::vector<BYTE> buf(4 * 512);
    ASSERT_EQ(RES_OK, disk_read(0, buf.data(), 3, 4));
    EXPECT_TRUE(buf == data);
    // Writing the four sectors at module sector 0 lands at drive byte 3072 x 512 = 1572864.
    ASSERT_EQ(RES_OK, disk_write(0, buf.data(), 0, 4));
    EXPECT_TRUE(fixtures::read_bytes(image, 3072ull * 512, 2048) == data);
    const auto& log = diskio_test::logged();
    ASSERT_EQ(2u, log.size()) << "each call is one transfer of count x 512 bytes";
    EXPECT_EQ(diskio_test::kRead, log[0].op);
    EXPECT_EQ(3075ull * 512, log[0].offset);
    EXPECT_EQ(2048u, log[0].count);
    EXPECT_EQ(diskio_test::kWrite, log[1].op);
    EXPECT_EQ(1572864u, log[1].offset);
    EXPECT_EQ(2048u, log[1].count);
}

TEST_F(Glue, FailedTransfersAndTheirConsoleLine) {
    BYTE buf[512];
    // fail_nth(1, kRead) makes the first following read fail; the glue prints a console line for a
    // failed read but not for a failed write.
    diskio_test::fail_nth(1, diskio_test::kRead);
    testing::internal::CaptureStdout();
    EXPECT_EQ(RES_ERROR, disk_read(0, buf, 0, 1));
    EXPECT_EQ("disk_read read error\n", testing::internal::GetCapturedStdout());

    diskio_test::fail_nth(1, diskio_test::kWrite);
    testing::internal::CaptureStdout();
    EXPECT_EQ(RES_ERROR, disk_write(0, buf, 0, 1));
    EXPECT_EQ("", testing::internal::GetCapturedStdout()) << "a failed write says nothing";

    // A read past the end of the drive fails although the drive could read
    // on at its old position.
    disk_set_part(kDriveBytes / 512, 10);
    testing::internal::CaptureStdout();
    // The window starts at sector 16384, the first sector past the 8 MiB drive, so module sector 1
    // is drive sector 16385.
    EXPECT_EQ(RES_ERROR, disk_read(0, buf, 1, 1));
    EXPECT_EQ("disk_read read error\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(RES_ERROR, disk_write(0, buf, 1, 1));

    // Through the module the failure is its disk error.
    disk_set_part(0, kFloppySectors);
    FATFS fs;
    // Registering does not read; the mount happens on the next access, whose first read is made to
    // fail, and the module reports FR_DISK_ERR.
    f_mount(0, &fs);
    diskio_test::fail_nth(1, diskio_test::kRead);
    testing::internal::CaptureStdout();
    DIR d;
    EXPECT_EQ(FR_DISK_ERR, f_opendir(&d, "/"));
    EXPECT_EQ("disk_read read error\n", testing::internal::GetCapturedStdout());
}

TEST_F(Glue, ControlCalls) {
    DWORD v = 0;
    // A window length above 32 bits; GET_SECTOR_COUNT gives only its low 32 bits, 0xB40 = 2880
    // sectors.
    disk_set_part(3072, 0x100000B40ull);
    EXPECT_EQ(RES_OK, disk_ioctl(0, GET_SECTOR_COUNT, &v));
    EXPECT_EQ(0xB40u, v) << "the low 32 bits of the window length";
    EXPECT_EQ(RES_OK, disk_ioctl(0, GET_SECTOR_SIZE, &v));
    EXPECT_EQ(512u, v);
    diskio_test::log_transfers(true);
    EXPECT_EQ(RES_OK, disk_ioctl(0, CTRL_SYNC, nullptr));
    // An unknown command code, 77, is answered RES_OK as well.
    EXPECT_EQ(RES_OK, disk_ioctl(0, 77, nullptr));
    EXPECT_TRUE(diskio_test::logged().empty()) << "no transfer for a flush";
    EXPECT_EQ(0, disk_initialize(0));
    EXPECT_EQ(0, disk_status(0));
}

TEST_F(Glue, DrivesTheModuleCannotUse) {
    // Before a drive is handed over the module finds the drive not ready.
    disk_set_diskio(nullptr);
    FATFS fs;
    f_mount(0, &fs);
    DIR d;
    EXPECT_EQ(FR_NOT_READY, f_opendir(&d, "/"));
    EXPECT_EQ(STA_NOINIT, disk_status(0));

    // A drive of 4096-byte sectors would overrun the module's 512-byte
    // buffers: the glue refuses its transfers.
    folder.add("F.4096.img", 1 << 20);
    // The drive F opens from F.4096.img, whose sector size GET_SECTOR_SIZE reports below as 4096.
    MyPartitionTable big;
    ASSERT_TRUE(big.OpenDisk("F"));
    disk_set_diskio(big.get_diskio());
    diskio_test::log_transfers(true);
    BYTE buf[512];
    EXPECT_EQ(RES_NOTRDY, disk_read(0, buf, 0, 1));
    EXPECT_EQ(RES_NOTRDY, disk_write(0, buf, 0, 1));
    // The refused read reaches the module as FR_DISK_ERR, and since the glue refuses before any
    // transfer the log stays empty.
    EXPECT_EQ(FR_DISK_ERR, f_opendir(&d, "/"));
    EXPECT_TRUE(diskio_test::logged().empty());
    DWORD v = 0;
    disk_ioctl(0, GET_SECTOR_SIZE, &v);
    EXPECT_EQ(4096u, v);
    // E's interface is handed back before F closes, so TearDown works on E again.
    disk_set_diskio(table.get_diskio());
    big.CloseDisk();
}

TEST(Clock, TimeStampPacking) {
    SYSTEMTIME t{};
    t.wYear = 2011;
    t.wMonth = 4;
    t.wDay = 30;
    t.wHour = 13;
    t.wMinute = 45;
    t.wSecond = 59;
    // FAT time stamp: years since 1980 in bits 25-31 (2011 gives 31), month in 21-24, day in
    // 16-20, hour in 11-15, minute in 5-10, and seconds halved in 0-4 (59 gives 29).
    DWORD ts = pack_fattime(t);
    EXPECT_EQ(31u, ts >> 25);
    EXPECT_EQ(4u, (ts >> 21) & 15);
    EXPECT_EQ(30u, (ts >> 16) & 31);
    EXPECT_EQ(13u, (ts >> 11) & 31);
    EXPECT_EQ(45u, (ts >> 5) & 63);
    EXPECT_EQ(29u, ts & 31) << "seconds / 2, the remainder dropped";

    SYSTEMTIME before, after;
    GetLocalTime(&before);
    // Reading the local time on either side lets the check pass when a second ticks over during
    // the call.
    DWORD now = get_fattime();
    GetLocalTime(&after);
    EXPECT_TRUE(now == pack_fattime(before) || now == pack_fattime(after)) << "the local time";
}

TEST(Clock, HeapAndMessageBox) {
    void* p = ff_memalloc(512);
    EXPECT_NE(nullptr, p);
    ff_memfree(p);
    testing::internal::CaptureStderr();
    SomeFunction("hello there");
    EXPECT_EQ("DLL Message: hello there\n", testing::internal::GetCapturedStderr());
}
