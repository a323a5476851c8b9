// Floppy images moved between image files and floppies: a floppy drive
// ("\\.\A:", "\\.\B:") or one floppy slot of a prepared flash drive. The
// imaging tool runs these behind its waiting dialog and the shell tool from
// the command line; each front end turns the outcome into its own words and
// answers the transfer's questions through the hooks.
//
// Floppy image file: the floppy's sectors one after the other, sector 0
// first, each as many bytes as the device's sector size; no header and no
// trailer. Written onto a target, an image counts the file size divided by
// the target's sector size, rounded down, as its sectors: a trailing partial
// sector is ignored. Sizes and offsets are 64-bit throughout.
//
// Image file paths are PC paths: the host's own bytes, handed to the OS as
// they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "zonemap.h"

// What a transfer asks of its caller on the way; every hook may be empty.
struct ImageTransferHooks {
    // The image file's sector count differs from the target's (file size in
    // bytes, target sectors, target sector size). True writes what both have
    // in common; false ends the run before anything is written. Empty: false.
    std::function<bool(uint64_t file_bytes, uint64_t target_sectors, unsigned sector_size)> confirm_size;
    // After each buffer that went through: bytes done so far, bytes in all.
    std::function<void(uint64_t done, uint64_t total)> progress;
    // True ends the run. Asked between buffers of a run that reads a device
    // into an image file (the image file is then not made), and once before
    // the first write of a run that writes a device: a floppy that is being
    // written is always written to its end.
    std::function<bool()> stop;
    // Bytes per device transfer, rounded down to whole sectors; at least one
    // sector, at most 1 GiB.
    size_t buffer_bytes = 0;
    // How a new image file is written. False: created under its name at
    // once, replacing what was there, and a run that fails keeps the sectors
    // copied so far in it. True: written aside and given its name only once
    // complete, so a run that fails leaves what lay at the path as it was
    // (host::PcFileWriter; in a folder that takes no new file, a file there
    // that may be written is written into, its room reserved first). A link
    // at the path is written through (host::pc_link_target): the file it
    // points at is replaced, the link stays. A pipe or character device
    // there is written as the image comes, and a run that fails or stops
    // has sent the sectors copied so far.
    bool replace_when_complete = false;
};

enum class ImageResult {
    kComplete,  // every sector went through
    kDeclined,  // the size hook said no: nothing written
    kStopped,   // the stop hook ended the run
    kFailed,    // see ImageOutcome::failure
};

enum class ImageFailure {
    kNone,
    kCannotOpenDevice,   // the floppy drive or flash drive does not open, or has no usable sector size
    kNoTable,            // the flash drive holds no valid partition table
    kNoSuchFloppy,       // the floppy index is not within the table
    kSlotOutside,        // the table places the floppy over the table or past the drive's end
    kCannotOpenImage,    // the image file to read does not open, is a folder, a pipe or a device other than a disk, or cannot be measured
    kCannotReadImage,    // the image file gave fewer bytes than it measured
    kCannotCreateImage,  // the image file to write cannot be created, written or given its name
    kSeek,               // a device seek failed
    kRead,               // a device read failed
    kWrite,              // a device write, or the sync after the last one, failed
};

// How a transfer ended. Every device or drive a run opened is closed again
// (a drive handed in open stays open); what was written before a failure
// stays written.
struct ImageOutcome {
    ImageResult result = ImageResult::kFailed;
    ImageFailure failure = ImageFailure::kNone;  // set for kFailed only
    int error = 0;       // the DiskIO result of a failed seek, read, write or sync; else 0
    uint64_t bytes = 0;  // bytes moved to the target
};

// The slot of floppy index on an open drive. kNone with the entry in out, or
// kNoTable, kNoSuchFloppy or kSlotOutside: whatever the table says, a slot
// that is used lies inside the drive and below the table.
ImageFailure FindFloppySlot(MyPartitionTable& drive, int index, PartitionEntry& out);

// The size in bytes of an image file to be read: a regular file or a block
// device. False, with errno set, when it does not open for reading, is a
// folder (EISDIR), or is a pipe, socket or character device (ESPIPE: its
// size is not known before it is read to its end). The open never waits.
bool MeasureImageFile(const std::string& image_path, uint64_t& bytes);

// The size of the floppy in a floppy drive: its sector count and sector
// size. False when it does not open or has no usable sector size.
bool MeasureFloppyDrive(const std::string& device_path, uint64_t& sectors, unsigned& sector_size);

// True when an image file of file_bytes holds exactly target_sectors sectors
// of sector_size bytes (a trailing partial sector aside).
bool ImageFitsTarget(uint64_t file_bytes, uint64_t target_sectors, unsigned sector_size);

// Every sector of a floppy drive into a new image file.
ImageOutcome ImageFromFloppyDrive(const std::string& device_path, const std::string& image_path,
                                  const ImageTransferHooks& hooks);

// An image file onto a floppy drive.
ImageOutcome ImageToFloppyDrive(const std::string& image_path, const std::string& device_path,
                                const ImageTransferHooks& hooks);

// An image file into floppy index of the flash drive with this letter (first
// character of drive), which the run opens and closes. The target is the slot
// of table entry index, whatever floppy is active.
ImageOutcome ImageToFlashFloppy(const std::string& image_path, const std::string& drive, int index,
                                const ImageTransferHooks& hooks);
// The same on a drive the caller has opened; it stays open.
ImageOutcome ImageToFlashFloppy(const std::string& image_path, MyPartitionTable& drive, int index,
                                const ImageTransferHooks& hooks);

// Floppy index of an open flash drive (the entry's sectors from the start of
// its slot) into a new image file. The drive stays open.
ImageOutcome ImageFromFlashFloppy(MyPartitionTable& drive, int index, const std::string& image_path,
                                  const ImageTransferHooks& hooks);
