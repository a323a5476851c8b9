// Raw access to a drive: a whole flash drive ("\\.\PhysicalDriveN") or a
// floppy drive ("\\.\A:", "\\.\B:"), byte- or sector-addressed. Device paths
// are resolved by the host layer, so the same calls work on image files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What GetDiskGeometry reports. Callers read only bytes_per_sector, which
// sits at byte 12; 0 there marks a device that cannot be used.
struct DiskGeometryInfo {
    uint64_t disk_bytes;        // size of the device in bytes
    uint32_t removable;         // 1 for a real removable device, 0 for an image file
    uint16_t bytes_per_sector;  // sector size; 0 = unusable device
    uint16_t reserved;          // always 0
};
static_assert(offsetof(DiskGeometryInfo, bytes_per_sector) == 12, "bytes_per_sector lives at byte 12");

// Results of the transfers: 0 is success, anything else an errno value
// (EBADF when nothing is open, EINVAL for a position outside the device, EIO for
// a short transfer, or what the host reported).
class DiskIO {
public:
    DiskIO();
    ~DiskIO();
    DiskIO(const DiskIO&) = delete;
    DiskIO& operator=(const DiskIO&) = delete;

    // Opens a device path; closes whatever was open before. 0 = opened.
    int Open(const char* device_path);
    // True between a successful Open and Close.
    bool IsOpen() const;
    // Ends access; harmless when nothing is open.
    void Close();
    // Written data reach the device. 0 = done.
    int Sync();
    // Stores the device size in sectors (0 when closed or unusable).
    int GetDiskSize(unsigned long long& sectors);
    // The geometry record; valid while the object lives.
    DiskGeometryInfo* GetDiskGeometry();
    // Positions at a byte offset, at most the device size. 0 = positioned.
    int Seek(unsigned long long offset);
    // Positions at sector x bytes_per_sector. 0 = positioned.
    int SeekSector(unsigned long long sector);
    // Transfers count bytes at the position, all or nothing; the position
    // moves past them. 0 = done.
    int Read(void* buffer, unsigned int count);
    int Write(const void* buffer, unsigned int count);

private:
    int fd_ = -1;               // open device or image file
    uint64_t position_ = 0;     // current byte position
    DiskGeometryInfo geometry_; // size and sector size of the open device
};

// Test seam: counts and, on request, fails transfers of every DiskIO object
// of the process. Only tests use it.
namespace diskio_test {

enum Op : unsigned { kRead = 1, kWrite = 2, kAny = 3 };

struct Transfer {
    Op op;                 // kRead or kWrite
    uint64_t offset;       // byte offset on the device
    unsigned int count;    // byte count
};

// Makes the nth transfer (1-based, counted from this call) of the given kinds
// fail with EIO; n = 0 fails none. Also clears the transfer log.
void fail_nth(unsigned n, unsigned ops = kAny);
// Starts (or stops) logging transfers; starting clears the log.
void log_transfers(bool on);
// The transfers logged since log_transfers(true), in order.
const std::vector<Transfer>& logged();

}  // namespace diskio_test
