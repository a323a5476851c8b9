// The image threads: each runs its transfer (zonemap's image_transfer.h),
// whose every device and drive is closed again before the thread reports how
// the run ended.
#include "ImageThreads.h"

#include <wx/msgdlg.h>

#include <cstdint>
#include <string>

#include "GuiThread.h"
#include "ImagerTexts.h"
#include "LossQuestion.h"
#include "WxText.h"
#include "image_transfer.h"
#include "zonemap.h"

namespace {

using imager_text::kCannotCreateImage;
using imager_text::kCannotOpenFloppy;
using imager_text::kCannotOpenImage;
using imager_text::kNoTable;

const char kCannotReadImage[] = "Could not read image file";
const char kSeekError[] = "DiskIO::Seek() error";
const char kReadError[] = "DiskIO::Read() error. Could not read data";
const char kWriteError[] = "DiskIO::Write() error. Could not write data";

// How a run ended.
struct Outcome {
    bool complete = false;  // every sector went through
    std::string text;       // message to show; empty when complete or declined
    std::string caption;    // that message's caption
};

Outcome failed(std::string text, std::string caption = "Error") {
    Outcome outcome;
    outcome.text = std::move(text);
    outcome.caption = std::move(caption);
    return outcome;
}

// The user answered No to the size question: nothing more to say.
Outcome declined() { return Outcome(); }

Outcome completed() {
    Outcome outcome;
    outcome.complete = true;
    return outcome;
}

// Shows the failure, if any, on the GUI thread and returns once it has been
// dismissed; sets the flag after a complete run.
void report(const Outcome& outcome, bool* success) {
    if (!outcome.text.empty()) {
        gui_thread::ask([&outcome] {
            wxMessageBox(wx_from_system(outcome.text), wx_from_system(outcome.caption),
                         wxOK | wxICON_ERROR | wxCENTRE);
        });
    }
    if (outcome.complete && success) *success = true;
}

// Asks on the GUI thread whether to go on although the image file has a
// different sector count than the target; true only for Yes.
bool confirm_size(uint64_t file_bytes, uint64_t target_sectors, unsigned sector_size) {
    const uint64_t target_bytes = target_sectors * sector_size;
    const std::string text = "Image file (" + size_str(file_bytes, 1) + ") " +
                             (file_bytes > target_bytes ? "is larger than floppy (" : "is smaller than floppy (") +
                             size_str(target_sectors, static_cast<int>(sector_size)) +
                             "). Do you want to continue?";
    return gui_thread::ask([&text] { return ask_before_loss(wx_from_system(text), "Warning", nullptr); });
}

// The imaging tool moves one sector at a time and asks its size question
// in a box; nothing stops a run once it has begun.
ImageTransferHooks hooks() {
    ImageTransferHooks hooks;
    hooks.confirm_size = confirm_size;
    return hooks;
}

// The imaging tool's words for how a transfer ended. On a flash drive the
// byte-addressed write gives no error number: its failures, a seek among
// them, are all the write error with the caption "0".
Outcome outcome_of(const ImageOutcome& run, bool flash_drive, int partition) {
    switch (run.result) {
        case ImageResult::kComplete: return completed();
        case ImageResult::kDeclined:
        case ImageResult::kStopped: return declined();
        case ImageResult::kFailed: break;
    }
    const std::string number = std::to_string(partition);
    switch (run.failure) {
        case ImageFailure::kNone:  // comes with runs that did not fail only
        case ImageFailure::kCannotOpenDevice: return failed(kCannotOpenFloppy);
        case ImageFailure::kNoTable: return failed(kNoTable);
        case ImageFailure::kNoSuchFloppy: return failed("Partition " + number + " does not exist on this flash disk");
        case ImageFailure::kSlotOutside:
            return failed("The partition table places partition " + number + " outside the flash disk");
        case ImageFailure::kCannotOpenImage: return failed(kCannotOpenImage);
        case ImageFailure::kCannotReadImage: return failed(kCannotReadImage);
        case ImageFailure::kCannotCreateImage: return failed(kCannotCreateImage);
        case ImageFailure::kSeek:
            if (flash_drive) return failed(kWriteError, "0");
            return failed(kSeekError);
        case ImageFailure::kRead: return failed(kReadError);
        case ImageFailure::kWrite: return failed(kWriteError, flash_drive ? "0" : std::to_string(run.error));
    }
    return failed(kCannotOpenFloppy);
}

}  // namespace

wxThread::ExitCode ThreadCreateImage::Entry() {
    report(outcome_of(ImageFromFloppyDrive(device_path, image_path, hooks()), false, 0), success);
    return 0;
}

wxThread::ExitCode ThreadWriteImage::Entry() {
    report(outcome_of(ImageToFloppyDrive(image_path, device_path, hooks()), false, 0), success);
    return 0;
}

wxThread::ExitCode ThreadWriteImageVirtual::Entry() {
    report(outcome_of(ImageToFlashFloppy(image_path, drive, partition, hooks()), true, partition), success);
    return 0;
}
