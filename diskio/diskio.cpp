/*
 * Opens a block device or a disk image file, records its size in bytes and its sector size, then
 * reads and writes at a current byte position with pread and pwrite. Small reads aligned to
 * 512-byte blocks can be kept in a map and answered from it; writes update or drop the kept blocks
 * they touch, and a failed write drops them all over its range. An unsynced flag lets Sync skip
 * fsync when nothing was written, while Flush always calls it. A test hook in diskio_test can fail
 * a read, or tear a write after part of its bytes have reached the device.
 */
#include "diskio.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform.h"

DiskIO::DiskIO() : geometry_{0, 0, 0, 0} {}

DiskIO::~DiskIO() { Close(); }

// Close runs first, so a failed open leaves the object closed. Read-write is tried first; only
// EACCES or EROFS falls back to read-only, and writable_ records which one succeeded.
int DiskIO::Open(const char* device_path) {
    Close();
    host::Device device;
    if (!device_path || !host::resolve_device(device_path, device)) return ENOENT;
    int fd = host::open_drive(device.path, O_RDWR | O_CLOEXEC);
    const bool writable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = host::open_drive(device.path, O_RDONLY | O_CLOEXEC);
    // errno can be 0 here; EIO stands in so failure is never reported as success.
    if (fd < 0) return errno ? errno : EIO;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        return err;
    }
    uint64_t bytes = 0;
    // The resolved sector size is kept only for a regular file. A block device uses BLKSSZGET
    // instead, and a failed or out-of-range answer gives 0, which makes GetDiskSize and SeekSector
    // return EINVAL.
    unsigned sector_size = device.sector_size;
    if (S_ISBLK(st.st_mode)) {
        int ssz = 0;
        if (ioctl(fd, BLKSSZGET, &ssz) != 0 || ssz < 0 || ssz > 65535) ssz = 0;
        sector_size = static_cast<unsigned>(ssz);
        // If the size cannot be read it stays 0, and every later nonzero Read or Write fails with
        // EINVAL.
        if (ioctl(fd, BLKGETSIZE64, &bytes) != 0) bytes = 0;
    } else if (S_ISREG(st.st_mode)) {
        bytes = static_cast<uint64_t>(st.st_size);
    } else {
        close(fd);
        return ENODEV;
    }
    fd_ = fd;
    unsynced_ = false;
    writable_ = writable;
    kept_.clear();
    position_ = 0;
    geometry_.disk_bytes = bytes;
    // Set to 1 for any block device and 0 for an image file; nothing else is checked.
    geometry_.removable = S_ISBLK(st.st_mode) ? 1 : 0;
    geometry_.bytes_per_sector = static_cast<uint16_t>(sector_size);
    geometry_.reserved = 0;
    return 0;
}

bool DiskIO::IsOpen() const { return fd_ >= 0; }

void DiskIO::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    position_ = 0;
    kept_.clear();
    geometry_ = DiskGeometryInfo{0, 0, 0, 0};
}

// Calls fsync only after a write since the last one succeeded; Flush always calls it.
int DiskIO::Sync() {
    if (fd_ < 0) return EBADF;
    if (!unsynced_) return 0;
    if (fsync(fd_) != 0) return errno;
    unsynced_ = false;
    return 0;
}

int DiskIO::Flush() {
    if (fd_ < 0) return EBADF;
    if (fsync(fd_) != 0) return errno;
    unsynced_ = false;
    return 0;
}

bool DiskIO::Writable() const { return fd_ >= 0 && writable_; }

int DiskIO::GetDiskSize(unsigned long long& sectors) {
    sectors = 0;
    if (fd_ < 0) return EBADF;
    if (geometry_.bytes_per_sector == 0) return EINVAL;
    // A 1,048,576-byte disk of 512-byte sectors gives 2048.
    sectors = geometry_.disk_bytes / geometry_.bytes_per_sector;
    return 0;
}

DiskGeometryInfo* DiskIO::GetDiskGeometry() { return &geometry_; }

int DiskIO::Seek(unsigned long long offset) {
    if (fd_ < 0) return EBADF;
    // The end itself is a valid position; from there, only a read or write of 0 bytes succeeds.
    if (offset > geometry_.disk_bytes) return EINVAL;
    position_ = offset;
    return 0;
}

int DiskIO::SeekSector(unsigned long long sector) {
    if (fd_ < 0) return EBADF;
    unsigned bps = geometry_.bytes_per_sector;
    // Sector disk_bytes/bps is the end: for 2048 sectors, 2048 is accepted and lands on the end,
    // and 2049 is refused.
    if (bps == 0 || sector > geometry_.disk_bytes / bps) return EINVAL;
    return Seek(sector * bps);
}

namespace {

// Moves count bytes at offset with pread or pwrite until all are through.
template <typename Step>
int transfer(uint64_t offset, unsigned int count, Step step) {
    // Short transfers carry on from where they stopped, and EINTR is retried. A return of 0 means
    // no progress, so it ends with EIO rather than looping forever.
    unsigned int done = 0;
    while (done < count) {
        ssize_t n = step(done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno ? errno : EIO;
        }
        if (n == 0) return EIO;
        done += static_cast<unsigned int>(n);
    }
    return 0;
}

}  // namespace

namespace {

constexpr unsigned kBlock = 512;          // the unit reads are kept in
constexpr unsigned kKeptRead = 16;        // blocks of the largest read that is kept
// 8192 blocks of 512 bytes is 4 MiB.
constexpr size_t kMostKept = 8192;        // blocks kept at most (4 MiB)

// Whether a transfer of count bytes at offset is one that KeepReads keeps.
bool kept_size(uint64_t offset, unsigned count) {
    // At offset 1024, a count of 8192 is 16 blocks and is kept; 8704 is 17 blocks and is not, and
    // neither is any count or offset off a 512-byte boundary.
    return count > 0 && offset % kBlock == 0 && count % kBlock == 0 && count / kBlock <= kKeptRead;
}

}  // namespace

// The kept blocks are cleared whether reads are turned on or off, so keeping always starts from an
// empty map.
void DiskIO::KeepReads(bool on) {
    keep_reads_ = on;
    kept_.clear();
}

int DiskIO::Read(void* buffer, unsigned int count) {
    if (fd_ < 0) return EBADF;
    // Seek and the advances below keep position_ at or below disk_bytes, so this subtraction
    // cannot wrap.
    if (count > geometry_.disk_bytes - position_) return EINVAL;
    const bool keeps = keep_reads_ && kept_size(position_, count);
    // The kept blocks answer only when every block of the range is present; if any is missing, the
    // whole range is read from the device.
    if (keeps) {
        bool all = true;
        for (unsigned b = 0; all && b < count / kBlock; ++b) all = kept_.count(position_ / kBlock + b) != 0;
        if (all) {
            uint8_t* out = static_cast<uint8_t*>(buffer);
            for (unsigned b = 0; b < count / kBlock; ++b)
                std::memcpy(out + b * kBlock, kept_.find(position_ / kBlock + b)->second.data(), kBlock);
            position_ += count;
            return 0;
        }
    }
    unsigned int prefix = 0;
    // A read failed by the test hook moves no bytes and leaves position_ where it was.
    if (diskio_test::intercept(diskio_test::kRead, position_, count, prefix)) {
        diskio_test::failed_transfer_ends();
        return EIO;
    }
    char* out = static_cast<char*>(buffer);
    int rc = transfer(position_, count, [&](unsigned int done, off_t at) {
        return pread(fd_, out + done, count - done, at);
    });
    if (rc != 0) return rc;
    // Blocks are added only while the whole read fits under kMostKept. Once the map is full,
    // nothing more is added and nothing is evicted; a block already present is overwritten.
    if (keeps && kept_.size() + count / kBlock <= kMostKept)
        for (unsigned b = 0; b < count / kBlock; ++b) std::memcpy(kept_[position_ / kBlock + b].data(), out + b * kBlock, kBlock);
    position_ += count;
    return 0;
}

int DiskIO::Write(const void* buffer, unsigned int count) {
    if (fd_ < 0) return EBADF;
    if (count > geometry_.disk_bytes - position_) return EINVAL;
    const char* in = static_cast<const char*>(buffer);
    unsigned int prefix = 0;
    // Set before any byte moves, so a failed or torn write is still synced by the next Sync.
    unsynced_ = true;
    if (diskio_test::intercept(diskio_test::kWrite, position_, count, prefix)) {
        // A torn write: part of the bytes reach the device before it fails.
        transfer(position_, prefix, [&](unsigned int done, off_t at) {
            return pwrite(fd_, in + done, prefix - done, at);
        });
        diskio_test::failed_transfer_ends();
        // After a torn write, what the device holds over the range is unknown, so every kept block
        // in it is dropped.
        forget(position_, count);
        return EIO;
    }
    int rc = transfer(position_, count, [&](unsigned int done, off_t at) {
        return pwrite(fd_, in + done, count - done, at);
    });
    if (rc != 0) {
        forget(position_, count);
        return rc;
    }
    // Kept blocks the write covers whole hold what it wrote; one it covers
    // in part is read again when next asked for.
    if (!kept_.empty()) {
        const uint64_t end = position_ + count;
        for (uint64_t b = position_ / kBlock; b * kBlock < end; ++b) {
            auto it = kept_.find(b);
            if (it == kept_.end()) continue;
            // At position 1000 with count 100, block 1 (512 to 1024) and block 2 (1024 to 1536)
            // are each covered only in part, so both are erased rather than patched.
            if (b * kBlock >= position_ && (b + 1) * kBlock <= end)
                std::memcpy(it->second.data(), in + (b * kBlock - position_), kBlock);
            else
                kept_.erase(it);
        }
    }
    position_ += count;
    return 0;
}

// Erases every kept block that overlaps [offset, offset + count), whether it is covered in part or
// whole.
void DiskIO::forget(uint64_t offset, unsigned int count) {
    if (kept_.empty()) return;
    for (uint64_t b = offset / kBlock; b * kBlock < offset + count; ++b) kept_.erase(b);
}
