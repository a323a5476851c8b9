// The platform calls the system makes, answered by the drive map.
#include <errno.h>
#include <fcntl.h>
#include <mntent.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "drives.h"
#include "platform.h"
#include "seam.h"

extern char** environ;

namespace {

// What a volume handle from CreateFileA holds.
struct VolumeHandle {
    int fd;                // open volume file or device
    host::DriveInfo drive; // the drive it belongs to
};

// "\\.\X:" gives X; anything else gives 0.
char volume_letter(const char* name) {
    if (!name) return 0;
    if (std::strncmp(name, "\\\\.\\", 4) != 0) return 0;
    if (std::strlen(name) != 6 || name[5] != ':') return 0;
    char c = name[4];
    if (c == 'A' || c == 'B' || (c >= 'D' && c <= 'Z')) return c;
    return 0;
}

// Device number of a block device path, 0 when it is none.
dev_t block_dev(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISBLK(st.st_mode)) return 0;
    return st.st_rdev;
}

// One line of the mount table: what is mounted, and where.
struct MountEntry {
    std::string device;  // a device path, an image file, or a name such as "proc"
    std::string point;   // the mount point
};

// The mounts of this process's view, from /proc/self/mounts or the test seam.
std::vector<MountEntry> mount_table() {
    std::vector<MountEntry> out;
    std::vector<diskio_test::Mount> faked;
    if (diskio_test::faked_mounts(faked)) {
        for (const auto& m : faked) out.push_back(MountEntry{m.device, m.point});
        return out;
    }
    FILE* mounts = setmntent("/proc/self/mounts", "r");
    if (!mounts) return out;
    struct mntent entry;
    char buffer[4096];
    while (getmntent_r(mounts, &entry, buffer, sizeof buffer)) out.push_back(MountEntry{entry.mnt_fsname, entry.mnt_dir});
    endmntent(mounts);
    return out;
}

// True when the mount is of the drive: its disk, one of the disk's
// partitions, or its image file. disk is the device number of the drive's
// disk (block_dev of its path), 0 for an image file.
bool mount_of(const MountEntry& m, const host::DriveInfo& drive, dev_t disk) {
    if (m.device == drive.disk_path || m.device == drive.volume_path) return true;
    if (disk == 0) return false;
    dev_t d = block_dev(m.device.c_str());
    if (d == 0) return false;
    if (d == disk) return true;
    // Partitions of a disk share its major number; sysfs tells whose they are.
    if (major(d) != major(disk)) return false;
    std::string base = drive.disk_path.substr(drive.disk_path.rfind('/') + 1);
    std::string part = m.device.substr(m.device.rfind('/') + 1);
    return access(("/sys/block/" + base + "/" + part).c_str(), F_OK) == 0;
}

// Unmounts one mount: directly, or, without the right to, through the
// desktop's disk service. Whether it went is read from the table afterwards.
void unmount(const MountEntry& m) {
    std::vector<diskio_test::Mount> faked;
    if (diskio_test::faked_mounts(faked)) {
        diskio_test::fake_unmount(m.point);
        return;
    }
    if (umount2(m.point.c_str(), 0) == 0) return;
    const char* argv[] = {"udisksctl", "unmount", "--no-user-interaction", "-b", m.device.c_str(), nullptr};
    pid_t pid;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid, "udisksctl", &actions, nullptr, const_cast<char**>(argv), environ) == 0) {
        int status;
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

// Unmounts every mount of the drive. True when none is left; for each one
// that stays, a note on the console names it.
bool unmount_disk(const host::DriveInfo& drive) {
    const dev_t disk = block_dev(drive.disk_path.c_str());
    for (const MountEntry& m : mount_table())
        if (mount_of(m, drive, disk)) unmount(m);
    bool clear = true;
    for (const MountEntry& m : mount_table()) {
        if (!mount_of(m, drive, disk)) continue;
        clear = false;
        host::ConsoleLine(host::ConsoleKind::kNote, std::string("Drive ") + drive.letter + ": is not written while " +
                                                         m.device + " stays mounted on " + m.point +
                                                         ", which could not be unmounted");
    }
    return clear;
}

// Says in a console note why a drive's volume does not open for reading and
// writing, so that a drive left out of the lists is not left out silently.
void report_unwritable(const host::DriveInfo& drive, int error) {
    std::string why = std::strerror(error);
    if (error == EACCES || error == EPERM)
        why += drive.block_device ? "; the user needs write access to the device, e.g. membership of the disk group"
                                  : "; the user needs write access to the file";
    else if (error == EROFS)
        why += drive.block_device ? "; the drive is write-protected" : "; the file lies on a read-only file system";
    host::ConsoleLine(host::ConsoleKind::kNote, std::string("Drive ") + drive.letter + ": (" + drive.volume_path +
                                                     ") does not open for reading and writing: " + why);
}

}  // namespace

UINT GetDriveTypeA(const char* root) {
    if (!root || !root[0] || root[1] != ':') return DRIVE_NO_ROOT_DIR;
    if (root[2] != 0 && !(root[2] == '\\' && root[3] == 0)) return DRIVE_NO_ROOT_DIR;
    host::DriveInfo info;
    return host::find_drive(root[0], info) ? DRIVE_REMOVABLE : DRIVE_NO_ROOT_DIR;
}

HANDLE CreateFileA(const char* name, DWORD access, DWORD, void*, DWORD disposition, DWORD flags,
                   HANDLE) {
    char letter = volume_letter(name);
    if (letter == 0 || disposition != OPEN_EXISTING) return INVALID_HANDLE_VALUE;
    host::DriveInfo drive;
    if (!host::find_drive(letter, drive)) return INVALID_HANDLE_VALUE;
    int mode = (access & GENERIC_WRITE) ? O_RDWR : O_RDONLY;
    if (flags & FILE_FLAG_WRITE_THROUGH) mode |= O_DSYNC;
    int fd = host::open_drive(drive.volume_path, mode | O_CLOEXEC);
    if (fd < 0) {
        if (access & GENERIC_WRITE) report_unwritable(drive, errno);
        return INVALID_HANDLE_VALUE;
    }
    return new VolumeHandle{fd, drive};
}

BOOL DeviceIoControl(HANDLE device, DWORD code, void*, DWORD, void* out, DWORD out_size,
                     DWORD* returned, void*) {
    if (device == nullptr || device == INVALID_HANDLE_VALUE) return FALSE;
    auto* handle = static_cast<VolumeHandle*>(device);
    if (returned) *returned = 0;
    switch (code) {
    case FSCTL_DISMOUNT_VOLUME:
        return unmount_disk(handle->drive) ? TRUE : FALSE;
    case FSCTL_UNLOCK_VOLUME:
        return TRUE;
    case IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS: {
        if (!out || out_size < sizeof(VOLUME_DISK_EXTENTS)) return FALSE;
        int number = host::physical_number(handle->drive.letter);
        if (number < 0) return FALSE;
        auto* extents = static_cast<VOLUME_DISK_EXTENTS*>(out);
        extents->NumberOfDiskExtents = 1;
        extents->Extents[0].DiskNumber = static_cast<DWORD>(number);
        extents->Extents[0].StartingOffset = 0;
        struct stat st;
        extents->Extents[0].ExtentLength = fstat(handle->fd, &st) == 0 ? st.st_size : 0;
        if (returned) *returned = sizeof(VOLUME_DISK_EXTENTS);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL CloseHandle(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return FALSE;
    auto* volume = static_cast<VolumeHandle*>(handle);
    close(volume->fd);
    delete volume;
    return TRUE;
}

BOOL CreateDirectoryA(const char* path, void*) {
    if (!path) return FALSE;
    return mkdir(path, 0777) == 0 ? TRUE : FALSE;
}

void GetLocalTime(SYSTEMTIME* out) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    out->wYear = static_cast<WORD>(local.tm_year + 1900);
    out->wMonth = static_cast<WORD>(local.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    out->wDay = static_cast<WORD>(local.tm_mday);
    out->wHour = static_cast<WORD>(local.tm_hour);
    out->wMinute = static_cast<WORD>(local.tm_min);
    out->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
    out->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

int MessageBoxA(HWND, const char* text, const char* caption, UINT) {
    host::ConsoleLine(host::ConsoleKind::kNote, std::string(caption ? caption : "") + ": " + (text ? text : ""));
    return IDOK;
}
