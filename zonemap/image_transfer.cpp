// The image transfers: a stretch of a device (a whole floppy drive or one
// floppy slot of a flash drive) copied into an image file, or an image file
// copied onto one, a buffer at a time.
#include "image_transfer.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform.h"

namespace {

constexpr size_t kMaxBuffer = size_t(1) << 30;

ImageOutcome failed(ImageFailure failure, int error = 0, uint64_t bytes = 0) {
    ImageOutcome outcome;
    outcome.result = ImageResult::kFailed;
    outcome.failure = failure;
    outcome.error = error;
    outcome.bytes = bytes;
    return outcome;
}

ImageOutcome ended(ImageResult result, uint64_t bytes) {
    ImageOutcome outcome;
    outcome.result = result;
    outcome.bytes = bytes;
    return outcome;
}

// The sectors of a device that a run reads or writes.
struct DeviceSpan {
    DiskIO* disk;          // open device
    uint64_t first_byte;   // where sector 0 of the floppy lies on it
    uint64_t sectors;      // the floppy's sector count
    unsigned sector_size;  // bytes per sector, never 0
};

// Sectors per device transfer for the caller's buffer size.
uint64_t sectors_per_buffer(const ImageTransferHooks& hooks, unsigned sector_size) {
    const size_t bytes = std::min(std::max<size_t>(hooks.buffer_bytes, sector_size), kMaxBuffer);
    return std::max<uint64_t>(bytes / sector_size, 1);
}

bool stop_asked(const ImageTransferHooks& hooks) { return hooks.stop && hooks.stop(); }

void report_progress(const ImageTransferHooks& hooks, uint64_t done, uint64_t total) {
    if (hooks.progress) hooks.progress(done, total);
}

// An image file being read; closed with the object.
class ImageReader {
public:
    ImageReader() = default;
    ImageReader(const ImageReader&) = delete;
    ImageReader& operator=(const ImageReader&) = delete;
    ~ImageReader() {
        if (fd_ >= 0) close(fd_);
    }

    // Opens the file at its start and measures it (to its end, so a device
    // named as an image measures too). False when it does not open, is a
    // folder, is no file or disk, or cannot be measured. The open never
    // waits: a pipe named as an image is refused, not waited on.
    bool Open(const std::string& path, uint64_t& bytes) {
        fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) return false;
        struct stat st;
        if (fstat(fd_, &st) != 0) return false;
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
            errno = ESPIPE;
            return false;
        }
        if (fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK) != 0) return false;
        const off_t end = lseek(fd_, 0, SEEK_END);
        if (end < 0 || lseek(fd_, 0, SEEK_SET) != 0) return false;
        bytes = static_cast<uint64_t>(end);
        return true;
    }

    // Reads the next count bytes; false unless all of them came.
    bool Read(unsigned char* buffer, size_t count) {
        size_t done = 0;
        while (done < count) {
            const ssize_t n = read(fd_, buffer + done, count - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

private:
    int fd_ = -1;  // open image file, or -1
};

// An image file being written, under its name at once or aside (see
// ImageTransferHooks::replace_when_complete), or a pipe or character device
// written as the image comes. One that is not finished is closed with the
// object; written aside, it is then dropped.
class ImageWriter {
public:
    ImageWriter() = default;
    ImageWriter(const ImageWriter&) = delete;
    ImageWriter& operator=(const ImageWriter&) = delete;
    ~ImageWriter() {
        if (file_) std::fclose(file_);
        aside_.Abandon();
        if (folder_ >= 0) close(folder_);
    }

    // Starts the file for bytes of content. False when it cannot be, or
    // when the hooks ask for a stop while a pipe waits for its reader.
    bool Create(const std::string& path, bool aside, uint64_t bytes, const ImageTransferHooks& hooks) {
        if (!aside) {
            file_ = std::fopen(path.c_str(), "wb");
            return file_ != nullptr;
        }
        // A pipe or a character device (image get E:/0 /dev/stdout | gzip)
        // has no file to replace: it takes the image as it comes.
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
            const int fd = open_for_writing(path, hooks);
            if (fd < 0) return false;
            // Still a pipe or device, not a file put there since.
            if (fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) file_ = fdopen(fd, "wb");
            if (!file_) close(fd);
            return file_ != nullptr;
        }
        // The path the user named: a link there is written through, and the
        // file it points at is the one replaced.
        std::string target;
        if (!host::pc_link_target(path, target)) return false;
        const size_t slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
        folder_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return folder_ >= 0 && aside_.Open(folder_, name, bytes) == host::PcFileWriter::kStarted;
    }

    // Appends count bytes; false unless all of them went.
    bool Append(const unsigned char* buffer, size_t count) {
        FILE* out = aside() ? aside_.Stream() : file_;
        return std::fwrite(buffer, 1, count, out) == count;
    }

    // Ends a complete file; false unless all of it reached the file (and,
    // written aside, the file took its name).
    bool Finish() {
        if (aside()) return aside_.Finish() == host::PcFileWriter::kPlaced;
        const bool ok = !std::ferror(file_) && std::fclose(file_) == 0;
        file_ = nullptr;
        return ok;
    }

private:
    // Opens a pipe or device to write into. A named pipe opens only once a
    // reader has it open: the open is tried again until then, and a stop
    // asked meanwhile ends the wait.
    static int open_for_writing(const std::string& path, const ImageTransferHooks& hooks) {
        for (;;) {
            const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
            if (fd >= 0) {
                if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) return fd;
                close(fd);
                return -1;
            }
            if (errno != ENXIO || stop_asked(hooks)) return -1;
            usleep(20000);
        }
    }

    // Whether a file is being written aside: then its folder is open.
    bool aside() const { return folder_ >= 0; }

    host::PcFileWriter aside_;    // when written aside
    int folder_ = -1;             // the folder it is written in, when aside
    FILE* file_ = nullptr;        // when written under its name, or into a pipe or device
};

// Copies the span into a new image file.
ImageOutcome device_to_image(const DeviceSpan& span, const std::string& image_path, const ImageTransferHooks& hooks) {
    const unsigned s = span.sector_size;
    const uint64_t total = span.sectors * s;
    ImageWriter image;
    if (!image.Create(image_path, hooks.replace_when_complete, total, hooks)) {
        if (stop_asked(hooks)) return ended(ImageResult::kStopped, 0);
        return failed(ImageFailure::kCannotCreateImage);
    }
    const uint64_t step = sectors_per_buffer(hooks, s);
    std::vector<unsigned char> buffer(std::min(step, std::max<uint64_t>(span.sectors, 1)) * s);
    uint64_t done = 0;
    for (uint64_t k = 0; k < span.sectors; k += step) {
        if (stop_asked(hooks)) return ended(ImageResult::kStopped, done);
        const unsigned count = static_cast<unsigned>(std::min(step, span.sectors - k) * s);
        int r = span.disk->Seek(span.first_byte + k * s);
        if (r != 0) return failed(ImageFailure::kSeek, r, done);
        r = span.disk->Read(buffer.data(), count);
        if (r != 0) return failed(ImageFailure::kRead, r, done);
        if (!image.Append(buffer.data(), count)) return failed(ImageFailure::kCannotCreateImage, 0, done);
        done += count;
        report_progress(hooks, done, total);
    }
    if (!image.Finish()) return failed(ImageFailure::kCannotCreateImage, 0, done);
    return ended(ImageResult::kComplete, done);
}

// Copies an image file onto the span, after the size question when their
// sector counts differ.
ImageOutcome image_to_device(const std::string& image_path, const DeviceSpan& span, const ImageTransferHooks& hooks) {
    ImageReader image;
    uint64_t file_bytes = 0;
    if (!image.Open(image_path, file_bytes)) return failed(ImageFailure::kCannotOpenImage);
    const unsigned s = span.sector_size;
    if (!ImageFitsTarget(file_bytes, span.sectors, s) &&
        !(hooks.confirm_size && hooks.confirm_size(file_bytes, span.sectors, s)))
        return ended(ImageResult::kDeclined, 0);
    if (stop_asked(hooks)) return ended(ImageResult::kStopped, 0);
    const uint64_t sectors = std::min(file_bytes / s, span.sectors);
    const uint64_t total = sectors * s;
    const uint64_t step = sectors_per_buffer(hooks, s);
    std::vector<unsigned char> buffer(std::min(step, std::max<uint64_t>(sectors, 1)) * s);
    uint64_t done = 0;
    for (uint64_t i = 0; i < sectors; i += step) {
        const unsigned count = static_cast<unsigned>(std::min(step, sectors - i) * s);
        if (!image.Read(buffer.data(), count)) return failed(ImageFailure::kCannotReadImage, 0, done);
        int r = span.disk->Seek(span.first_byte + i * s);
        if (r != 0) return failed(ImageFailure::kSeek, r, done);
        r = span.disk->Write(buffer.data(), count);
        if (r != 0) return failed(ImageFailure::kWrite, r, done);
        done += count;
        report_progress(hooks, done, total);
    }
    // What the device still holds in its buffers must reach the floppy too.
    const int r = span.disk->Sync();
    if (r != 0) return failed(ImageFailure::kWrite, r, done);
    return ended(ImageResult::kComplete, done);
}

// Opens a floppy drive and describes all of it. False when it does not open
// or reports no usable sector size.
bool open_floppy(DiskIO& floppy, const std::string& device_path, DeviceSpan& span) {
    floppy.Open(device_path.c_str());
    if (!floppy.IsOpen()) return false;
    unsigned long long sectors = 0;
    floppy.GetDiskSize(sectors);
    span = DeviceSpan{&floppy, 0, sectors, floppy.GetDiskGeometry()->bytes_per_sector};
    return span.sector_size != 0;
}

// The span of floppy index on an open flash drive, or why there is none.
ImageFailure flash_floppy(MyPartitionTable& drive, int index, DeviceSpan& span) {
    PartitionEntry entry;
    const ImageFailure failure = FindFloppySlot(drive, index, entry);
    if (failure != ImageFailure::kNone) return failure;
    // The slot check has made sure a drive is open: its sectors have a size.
    const unsigned s = drive.GetDiskGeometry()->bytes_per_sector;
    span = DeviceSpan{drive.get_diskio(), static_cast<uint64_t>(entry.start_sector) * s, entry.sector_count, s};
    return ImageFailure::kNone;
}

}  // namespace

ImageFailure FindFloppySlot(MyPartitionTable& drive, int index, PartitionEntry& out) {
    if (!drive.IsValidPartitionTable()) return ImageFailure::kNoTable;
    // The caller's index may come from a table the drive had before.
    if (index < 0 || index >= drive.CountEntries()) return ImageFailure::kNoSuchFloppy;
    if (!drive.SlotInsideDrive(index)) return ImageFailure::kSlotOutside;
    out = *drive.GetEntry(index);
    return ImageFailure::kNone;
}

bool MeasureImageFile(const std::string& image_path, uint64_t& bytes) {
    ImageReader image;
    return image.Open(image_path, bytes);
}

bool MeasureFloppyDrive(const std::string& device_path, uint64_t& sectors, unsigned& sector_size) {
    DiskIO floppy;
    DeviceSpan span{};
    if (!open_floppy(floppy, device_path, span)) return false;
    sectors = span.sectors;
    sector_size = span.sector_size;
    return true;
}

bool ImageFitsTarget(uint64_t file_bytes, uint64_t target_sectors, unsigned sector_size) {
    return sector_size != 0 && file_bytes / sector_size == target_sectors;
}

ImageOutcome ImageFromFloppyDrive(const std::string& device_path, const std::string& image_path,
                                  const ImageTransferHooks& hooks) {
    DiskIO floppy;
    DeviceSpan span{};
    if (!open_floppy(floppy, device_path, span)) return failed(ImageFailure::kCannotOpenDevice);
    return device_to_image(span, image_path, hooks);
}

ImageOutcome ImageToFloppyDrive(const std::string& image_path, const std::string& device_path,
                                const ImageTransferHooks& hooks) {
    DiskIO floppy;
    DeviceSpan span{};
    if (!open_floppy(floppy, device_path, span)) return failed(ImageFailure::kCannotOpenDevice);
    return image_to_device(image_path, span, hooks);
}

ImageOutcome ImageToFlashFloppy(const std::string& image_path, const std::string& drive, int index,
                                const ImageTransferHooks& hooks) {
    MyPartitionTable table;
    if (!table.OpenDisk(drive)) return failed(ImageFailure::kCannotOpenDevice);
    const ImageOutcome outcome = ImageToFlashFloppy(image_path, table, index, hooks);
    table.CloseDisk();
    return outcome;
}

ImageOutcome ImageToFlashFloppy(const std::string& image_path, MyPartitionTable& drive, int index,
                                const ImageTransferHooks& hooks) {
    DeviceSpan span{};
    const ImageFailure failure = flash_floppy(drive, index, span);
    if (failure != ImageFailure::kNone) return failed(failure);
    return image_to_device(image_path, span, hooks);
}

ImageOutcome ImageFromFlashFloppy(MyPartitionTable& drive, int index, const std::string& image_path,
                                  const ImageTransferHooks& hooks) {
    DeviceSpan span{};
    const ImageFailure failure = flash_floppy(drive, index, span);
    if (failure != ImageFailure::kNone) return failed(failure);
    return device_to_image(span, image_path, hooks);
}
