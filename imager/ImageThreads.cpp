// The image transfers: one sector at a time through a one-sector buffer,
// every device and drive closed before the thread reports how the run ended.
#include "ImageThreads.h"

#include <sys/stat.h>

#include <wx/msgdlg.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "GuiThread.h"
#include "ImagerTexts.h"
#include "WxText.h"
#include "diskio.h"
#include "platform.h"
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
    const int answer = gui_thread::ask([&text] {
        return wxMessageBox(wx_from_system(text), "Warning", wxYES_NO | wxICON_EXCLAMATION | wxCENTRE);
    });
    return answer == wxYES;
}

// The image file of a run; closed when the run's objects go, at the latest.
class ImageFile {
public:
    ImageFile() = default;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;
    ~ImageFile() { close(); }

    // Creates the file for writing, replacing what was there. False when it
    // cannot be created.
    bool create(const std::string& pc_path) {
        file_ = std::fopen(pc_path.c_str(), "wb");
        return file_ != nullptr;
    }

    // Opens the file for reading at its start and measures it. False (nothing
    // open) when it does not open, is a folder or cannot be measured.
    bool open(const std::string& pc_path, uint64_t& bytes) {
        file_ = std::fopen(pc_path.c_str(), "rb");
        if (!file_) return false;
        struct stat st;
        off_t end = -1;
        if (fstat(fileno(file_), &st) != 0 || S_ISDIR(st.st_mode) || fseeko(file_, 0, SEEK_END) != 0 ||
            (end = ftello(file_)) < 0 || fseeko(file_, 0, SEEK_SET) != 0) {
            close();
            return false;
        }
        bytes = static_cast<uint64_t>(end);
        return true;
    }

    // Reads the next buffer.size() bytes; false unless all of them came.
    bool read(std::vector<unsigned char>& buffer) {
        return std::fread(buffer.data(), 1, buffer.size(), file_) == buffer.size();
    }

    // Appends the buffer; false unless all of it went.
    bool append(const std::vector<unsigned char>& buffer) {
        return std::fwrite(buffer.data(), 1, buffer.size(), file_) == buffer.size();
    }

    // Closes the file; false when what was written did not all reach it.
    bool close() {
        if (!file_) return true;
        const bool ok = std::fclose(file_) == 0;
        file_ = nullptr;
        return ok;
    }

private:
    FILE* file_ = nullptr;  // open image file, or null
};

// Opens a floppy device and takes its sector size and sector count. False
// when it does not open or reports no usable sector size.
bool open_floppy(DiskIO& floppy, const std::string& device_path, unsigned& sector_size,
                 unsigned long long& sectors) {
    floppy.Open(device_path.c_str());
    if (!floppy.IsOpen()) return false;
    sector_size = floppy.GetDiskGeometry()->bytes_per_sector;
    floppy.GetDiskSize(sectors);
    return sector_size != 0;
}

// Result: the outcome of copying the whole floppy into the image file.
Outcome create_image(DiskIO& floppy, ImageFile& image, const std::string& device_path,
                     const std::string& image_path) {
    unsigned s = 0;
    unsigned long long n = 0;
    if (!open_floppy(floppy, device_path, s, n)) return failed(kCannotOpenFloppy);
    if (!image.create(image_path)) return failed(kCannotCreateImage);
    std::vector<unsigned char> sector(s);
    for (unsigned long long k = 0; k < n; ++k) {
        if (floppy.SeekSector(k) != 0) return failed(kSeekError);
        if (floppy.Read(sector.data(), s) != 0) return failed(kReadError);
        if (!image.append(sector)) return failed(kCannotCreateImage);
    }
    if (!image.close()) return failed(kCannotCreateImage);
    return completed();
}

// Result: the outcome of copying the image file onto the floppy.
Outcome write_floppy(DiskIO& floppy, ImageFile& image, const std::string& device_path,
                     const std::string& image_path) {
    unsigned s = 0;
    unsigned long long n = 0;
    if (!open_floppy(floppy, device_path, s, n)) return failed(kCannotOpenFloppy);
    uint64_t b = 0;
    if (!image.open(image_path, b)) return failed(kCannotOpenImage);
    const uint64_t m = b / s;
    if (m != n && !confirm_size(b, n, s)) return declined();
    std::vector<unsigned char> sector(s);
    const uint64_t count = std::min<uint64_t>(m, n);
    for (uint64_t i = 0; i < count; ++i) {
        if (!image.read(sector)) return failed(kCannotReadImage);
        if (floppy.SeekSector(i) != 0) return failed(kSeekError);
        const int r = floppy.Write(sector.data(), s);
        if (r != 0) return failed(kWriteError, std::to_string(r));
    }
    // What the device still holds in its buffers must reach the floppy too.
    const int r = floppy.Sync();
    if (r != 0) return failed(kWriteError, std::to_string(r));
    return completed();
}

// Result: the outcome of copying the image file into floppy `partition` of
// the flash drive.
Outcome write_virtual(MyPartitionTable& table, ImageFile& image, const std::string& drive,
                      const std::string& image_path, int partition) {
    if (!table.OpenDisk(drive)) return failed(kCannotOpenFloppy);
    if (!table.IsValidPartitionTable()) return failed(kNoTable);
    const unsigned s = table.GetDiskGeometry()->bytes_per_sector;
    // The field is bounded by the table the drive had when it was chosen;
    // the table may have changed since.
    if (partition < 0 || partition >= table.CountEntries())
        return failed("Partition " + std::to_string(partition) + " does not exist on this flash disk");
    const PartitionEntry entry = *table.GetEntry(partition);
    // A slot that runs into the table or past the drive is not one this
    // system laid out; writing it would overwrite the table.
    if (static_cast<uint64_t>(entry.start_sector) + entry.sector_count > table.pt_sector())
        return failed("The partition table places partition " + std::to_string(partition) +
                      " outside the flash disk");
    const uint64_t c = entry.sector_count;
    uint64_t b = 0;
    if (!image.open(image_path, b)) return failed(kCannotOpenImage);
    const uint64_t m = b / s;
    if (m != c && !confirm_size(b, c, s)) return declined();
    std::vector<unsigned char> sector(s);
    const uint64_t count = std::min(m, c);
    for (uint64_t i = 0; i < count; ++i) {
        if (!image.read(sector)) return failed(kCannotReadImage);
        if (!table.DiskWrite((entry.start_sector + i) * s, sector.data(), s)) return failed(kWriteError, "0");
    }
    if (table.get_diskio()->Sync() != 0) return failed(kWriteError, "0");
    return completed();
}

}  // namespace

wxThread::ExitCode ThreadCreateImage::Entry() {
    DiskIO floppy;
    ImageFile image;
    const Outcome outcome = create_image(floppy, image, device_path, image_path);
    image.close();
    floppy.Close();
    report(outcome, success);
    return 0;
}

wxThread::ExitCode ThreadWriteImage::Entry() {
    DiskIO floppy;
    ImageFile image;
    const Outcome outcome = write_floppy(floppy, image, device_path, image_path);
    image.close();
    floppy.Close();
    report(outcome, success);
    return 0;
}

wxThread::ExitCode ThreadWriteImageVirtual::Entry() {
    MyPartitionTable table;
    ImageFile image;
    const Outcome outcome = write_virtual(table, image, drive, image_path, partition);
    image.close();
    table.CloseDisk();
    report(outcome, success);
    return 0;
}
