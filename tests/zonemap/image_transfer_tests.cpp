// What the image transfers do that neither front end shows on its own: a
// buffer that is no whole number of sectors, and an image file written aside
// that a failed or stopped run must leave as it was.
#include "image_transfer.h"
#include "zonemap_test_util.h"

using fixtures::DriveFolder;
namespace seam = diskio_test;

namespace {

constexpr unsigned long long kFloppy = 1474560;  // 1.44M floppies, 2880 sectors
constexpr unsigned long long kSlot = 3072 * 512;

struct Drive {
    DriveFolder folder;
    MyPartitionTable pt;
    std::string image;

    Drive() { image = prepare_drive(folder, pt, 4, kFloppy); }
    ~Drive() {
        seam::reset();
        pt.CloseDisk();
    }
};

}  // namespace

// A buffer of 7 sectors and a byte moves 2880 sectors as 411 whole buffers
// and a last one of 3 sectors, in and out, without a byte out of place.
TEST(ImageTransfer, BufferOfNoWholeSectorCount) {
    Drive d;
    const std::vector<uint8_t> data = fixtures::pattern(kFloppy, 7);
    fixtures::write_bytes(d.folder.add("in.img", kFloppy), 0, data);
    ImageTransferHooks hooks;
    hooks.buffer_bytes = 7 * 512 + 1;
    std::vector<uint64_t> progress;
    hooks.progress = [&](uint64_t done, uint64_t total) {
        EXPECT_EQ(kFloppy, total);
        progress.push_back(done);
    };

    seam::log_transfers(true);
    ImageOutcome put = ImageToFlashFloppy(d.folder.file("in.img"), d.pt, 2, hooks);
    EXPECT_EQ(ImageResult::kComplete, put.result);
    EXPECT_EQ(kFloppy, put.bytes);
    ASSERT_EQ(412u, seam::logged().size());
    EXPECT_EQ(2 * kSlot, seam::logged().front().offset);
    EXPECT_EQ(7u * 512, seam::logged().front().count);
    EXPECT_EQ(3u * 512, seam::logged().back().count);
    EXPECT_EQ(2 * kSlot + kFloppy - 3 * 512, seam::logged().back().offset);
    ASSERT_EQ(412u, progress.size());
    EXPECT_EQ(kFloppy, progress.back());
    EXPECT_TRUE(data == fixtures::read_bytes(d.image, 2 * kSlot, kFloppy));

    hooks.progress = nullptr;
    ImageOutcome get = ImageFromFlashFloppy(d.pt, 2, d.folder.file("out.img"), hooks);
    EXPECT_EQ(ImageResult::kComplete, get.result);
    EXPECT_TRUE(data == fixtures::read_bytes(d.folder.file("out.img"), 0, kFloppy + 1));
}

// Written aside, an image file that a run does not finish leaves the file
// that was there as it was, and nothing beside it.
TEST(ImageTransfer, UnfinishedImageLeavesTheOldFile) {
    struct Case {
        const char* oddity;
        unsigned failing_read;  // the device read that fails; 0 for none
        int stop_after;         // buffers after which the stop hook says yes; -1 for never
        ImageResult result;
        ImageFailure failure;
    };
    const Case cases[] = {
        {"the third read fails", 3, -1, ImageResult::kFailed, ImageFailure::kRead},
        {"stopped after two buffers", 0, 2, ImageResult::kStopped, ImageFailure::kNone},
    };
    Drive d;
    fixtures::write_bytes(d.image, 1 * kSlot, fixtures::pattern(kFloppy, 8));
    const std::string old_file = d.folder.add("old.img", 1000);
    const std::vector<uint8_t> old_data = fixtures::pattern(1000, 9);
    fixtures::write_bytes(old_file, 0, old_data);
    const std::vector<std::string> before = fixtures::names_in(d.folder.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oddity);
        ImageTransferHooks hooks;
        hooks.buffer_bytes = 64 << 10;
        hooks.replace_when_complete = true;
        int buffers = 0;
        hooks.progress = [&](uint64_t, uint64_t) { ++buffers; };
        hooks.stop = [&] { return c.stop_after >= 0 && buffers >= c.stop_after; };
        seam::fail_nth(c.failing_read, seam::kRead);
        const ImageOutcome run = ImageFromFlashFloppy(d.pt, 1, old_file, hooks);
        EXPECT_EQ(c.result, run.result);
        EXPECT_EQ(c.failure, run.failure);
        EXPECT_EQ(2u * (64 << 10), run.bytes);
        EXPECT_TRUE(old_data == fixtures::read_bytes(old_file, 0, kFloppy));
        EXPECT_EQ(before, fixtures::names_in(d.folder.path()));
    }
    seam::fail_nth(0);
    ImageTransferHooks hooks;
    hooks.replace_when_complete = true;
    EXPECT_EQ(ImageResult::kComplete, ImageFromFlashFloppy(d.pt, 1, old_file, hooks).result);
    EXPECT_TRUE(fixtures::pattern(kFloppy, 8) == fixtures::read_bytes(old_file, 0, kFloppy + 1));
    EXPECT_EQ(before, fixtures::names_in(d.folder.path()));
}
