// The drive, the floppy the FAT module works on, and error reporting.
#include <algorithm>

#include "internal.h"
#include "fatfs.h"
#include "ffdisk.h"

bool FatFs::OpenDisk(std::string drive) {
    if (!MyPartitionTable::OpenDisk(drive)) {
        console_line("OpenDisk: Could not open disk");
        return false;
    }
    disk_set_diskio(get_diskio());
    current_path = "/";
    return true;
}

void FatFs::CloseDisk() { MyPartitionTable::CloseDisk(); }

int FatFs::floppy_count() {
    // A table read from a drive may claim any count; entries exist for 1024.
    return std::clamp(CountEntries(), 0, static_cast<int>(MAX_PARTITION_ENTRIES));
}

bool FatFs::SetActivePartition(int n) {
    if (n < 0 || n >= floppy_count()) return false;
    if (!SlotInsideDrive(n)) {
        // The table places the floppy over the table or past the drive's
        // end: nothing may be read or written through that slot. No floppy
        // stays selected either, so that what comes next (a free-space
        // count, a listing) cannot reach the one selected before as if it
        // were this one.
        f_mount(0, nullptr);
        return false;
    }
    const PartitionEntry* entry = GetEntry(n);
    disk_set_part(entry->start_sector, entry->sector_count);
    if (f_mount(0, &work_area) != FR_OK) {
        console_line("SetActivePartition: Could not mount");
        return false;
    }
    return true;
}

void FatFs::SetLastErrorString(std::string text) { last_error_string = text; }

std::string FatFs::GetLastErrorString() { return last_error_string; }

int FatFs::GetLastErrorCode() { return last_error_code; }
