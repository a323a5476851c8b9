// The glue's window before any floppy is selected: a 1.44 MB floppy at the
// very start of the drive. Its own program, so that nothing selected a
// floppy before.
#include "diskio.h"
#include "ff_fixture.h"

TEST(GlueDefaults, WindowStartsAtTheDriveStartWith2880Sectors) {
    DWORD count = 0;
    EXPECT_EQ(RES_OK, disk_ioctl(0, GET_SECTOR_COUNT, &count));
    EXPECT_EQ(2880u, count);

    fixtures::DriveFolder folder;
    std::string image = folder.add("E.img", 4 << 20);
    auto data = fixtures::pattern(512, 3);
    fixtures::write_bytes(image, 5 * 512, data);
    MyPartitionTable table;
    ASSERT_TRUE(table.OpenDisk("E"));
    disk_set_diskio(table.get_diskio());
    diskio_test::log_transfers(true);
    BYTE buf[512];
    ASSERT_EQ(RES_OK, disk_read(0, buf, 5, 1));
    EXPECT_TRUE(std::vector<uint8_t>(buf, buf + 512) == data);
    ASSERT_EQ(1u, diskio_test::logged().size());
    EXPECT_EQ(5u * 512, diskio_test::logged()[0].offset);
    diskio_test::log_transfers(false);
    table.CloseDisk();
}
