// Raw access to a drive: a whole flash drive ("\\.\PhysicalDriveN") or a
// floppy drive ("\\.\A:", "\\.\B:"), byte- or sector-addressed. Device paths
// are resolved by the host layer, so the same calls work on image files.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "seam.h"  // the test seam of the drive access layers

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
// (EBADF when nothing is open, EINVAL for a transfer reaching past the end of
// the device, EIO when the device takes or gives no more bytes, or what the
// host reported).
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
    // Written data reach the device. 0 = done. Without a write since the
    // device was opened or last synced there is nothing to send, and the
    // device is not asked to flush (which costs as much as a small write).
    int Sync();
    // Asks the device to write out all it holds of the drive, whatever wrote
    // it (another program, or a job that ended before its Sync). 0 = done.
    int Flush();
    // True when the open device takes writes (it opened for reading and
    // writing, not only for reading).
    bool Writable() const;
    // Stores the device size in sectors (0 when closed or unusable).
    int GetDiskSize(unsigned long long& sectors);
    // The geometry record; valid while the object lives.
    DiskGeometryInfo* GetDiskGeometry();
    // Positions at a byte offset, at most the device size. 0 = positioned.
    int Seek(unsigned long long offset);
    // Positions at sector x bytes_per_sector. 0 = positioned.
    int SeekSector(unsigned long long sector);
    // Transfers count bytes at the position, in as many host calls as it
    // takes; 0 = all of them went through, and the position moves past them.
    // A transfer reaching past the end of the device fails before it starts.
    // Any other failure can come after part of the bytes went through: a
    // failed Write may have written a prefix of the buffer to the device, and
    // a failed Read may have filled a prefix of the buffer. The position then
    // stays where it was.
    int Read(void* buffer, unsigned int count);
    int Write(const void* buffer, unsigned int count);

    // While on, what small reads return (up to 8 KiB, in whole 512-byte
    // blocks at offsets that are multiples of 512) is kept, and a later read
    // of kept blocks is answered from memory; every write keeps what is kept
    // as the device holds it. Meant for a job that holds the drive's lock,
    // during which no other program of the suite changes the drive (a FAT
    // volume is mounted afresh for each path that names its floppy, and reads
    // its metadata again each time). Off by default: every read goes to the
    // device. Turning it off, and Open and Close, forget what was kept.
    void KeepReads(bool on);

private:
    int fd_ = -1;               // open device or image file
    bool unsynced_ = false;     // a write went to the device since Open or the last Sync
    bool writable_ = false;     // opened for reading and writing
    bool keep_reads_ = false;   // KeepReads is on
    std::unordered_map<uint64_t, std::array<uint8_t, 512>> kept_;  // kept blocks, by offset / 512

    // Forgets the kept blocks that [offset, offset + count) touches.
    void forget(uint64_t offset, unsigned int count);
    uint64_t position_ = 0;     // current byte position
    DiskGeometryInfo geometry_; // size and sector size of the open device
};
