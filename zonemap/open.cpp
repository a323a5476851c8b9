// Opening a flash drive through its drive letter, and finding USB drives.
#include <string>

#include "exchange_record.h"
#include "zonemap.h"
#include "zonemap_internal.h"

using zonemap_internal::say;

namespace {

// Sharing every mode lets the volume open while other programs still hold it open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// 'E' gives "\\.\E:", the device path of the volume itself rather than of its root folder.
std::string volume_path(char letter) { return std::string("\\\\.\\") + letter + ":"; }

bool volume_exists(char letter) {
    // The volume counts only when it opens for both reading and writing; the handle is closed at
    // once.
    HANDLE h = CreateFileA(volume_path(letter).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                           OPEN_EXISTING, FILE_FLAG_WRITE_THROUGH, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

// Opens the volume and dismounts it; the handle stays open until unlock_volume.
// INVALID_HANDLE_VALUE when the volume does not open, or when a file system
// of the drive stays mounted: raw writes beneath it would corrupt both.
HANDLE lock_volume(char letter) {
    HANDLE h = CreateFileA(volume_path(letter).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return h;
    DWORD returned = 0;
    // On failure the handle is closed here, so the caller holds nothing.
    if (!DeviceIoControl(h, FSCTL_DISMOUNT_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr)) {
        CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

void unlock_volume(HANDLE h) {
    DWORD returned = 0;
    // The result is not checked; closing the handle is what gives the volume back.
    DeviceIoControl(h, FSCTL_UNLOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr);
    CloseHandle(h);
}

// "\\.\PhysicalDriveN" for the disk behind the letter's volume, or "".
std::string physical_drive_path(char letter) {
    // Read access is enough for the extent query.
    HANDLE h = CreateFileA(volume_path(letter).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::string();
    // The buffer has room for one extent, and only the first extent's disk is named.
    VOLUME_DISK_EXTENTS extents;
    DWORD returned = 0;
    bool ok = DeviceIoControl(h, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, &extents, sizeof extents,
                              &returned, nullptr);
    CloseHandle(h);
    if (!ok) return std::string();
    // A DiskNumber of 1 gives "\\.\PhysicalDrive1".
    return "\\\\.\\PhysicalDrive" + std::to_string(extents.Extents[0].DiskNumber);
}

}  // namespace

// Drives A to C are never tried, and out is appended to, not cleared.
void DetectUsbDrives(std::vector<char>& out) {
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        const char root[3] = {letter, ':', 0};
        // Because && stops early, the volume open is tried only on removable drives.
        if (GetDriveTypeA(root) == DRIVE_REMOVABLE && volume_exists(letter)) out.push_back(letter);
    }
}

bool MyPartitionTable::OpenDisk(std::string drive) {
    // Cleared first, so a note from an earlier open in this thread does not carry over to this
    // one.
    zonemap_internal::clear_repair_note();
    char letter = drive.empty() ? 0 : drive[0];
    // An empty drive string gives letter 0, which skips both lookups and then fails at the lock.
    std::string path = letter ? physical_drive_path(letter) : std::string();

    volume_handle = letter ? lock_volume(letter) : INVALID_HANDLE_VALUE;
    if (volume_handle == INVALID_HANDLE_VALUE) {
        // Each failure path calls CloseDisk, so whatever was opened so far is given back;
        // CloseDisk skips the unlock when no handle is held.
        CloseDisk();
        say("Could not lock the volume");
        return false;
    }
    // The disk is opened only after its volume is dismounted.
    if (path.empty() || disk->Open(path.c_str()) != 0) {
        CloseDisk();
        say("Error opening disk");
        return false;
    }
    // pt_sector divides by the sector size, so a size of 0 is refused before the table is read.
    unsigned s = GetDiskGeometry()->bytes_per_sector;
    if (s == 0) {
        CloseDisk();
        say("Error: nytes_per_sector==0");
        return false;
    }
    if (!ReadTable()) {
        CloseDisk();
        say("Error reading the partition table");
        return false;
    }
    // Unfinished changes are settled only after the table is in memory, since the settling works
    // on this object.
    if (!zonemap_internal::settle_unfinished_exchanges(*this, letter)) {
        CloseDisk();
        return false;
    }
    // The letter is set only here, so a failed open leaves the letter of the last good one.
    drive_letter = letter;
    return true;
}

void MyPartitionTable::CloseDisk() {
    if (volume_handle != INVALID_HANDLE_VALUE) {
        unlock_volume(volume_handle);
        volume_handle = INVALID_HANDLE_VALUE;
    }
    // Sync comes before Close, and both run even when no volume was held, as after a failed lock.
    disk->Sync();
    disk->Close();
}
