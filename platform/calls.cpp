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

#include <cstring>
#include <ctime>

#include "drives.h"
#include "platform.h"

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

// Unmounts every mount of the disk or one of its partitions. Best effort.
void unmount_disk(const host::DriveInfo& drive) {
    dev_t disk = block_dev(drive.disk_path.c_str());
    if (disk == 0) return;
    FILE* mounts = setmntent("/proc/self/mounts", "r");
    if (!mounts) return;
    struct mntent entry;
    char buffer[4096];
    std::vector<std::pair<std::string, std::string>> targets;  // device, mount point
    while (getmntent_r(mounts, &entry, buffer, sizeof buffer)) {
        dev_t d = block_dev(entry.mnt_fsname);
        if (d == 0) continue;
        // Partitions of a disk share its major number; sysfs tells whose they are.
        bool same = d == disk;
        if (!same && major(d) == major(disk)) {
            std::string base = drive.disk_path.substr(drive.disk_path.rfind('/') + 1);
            std::string part = std::string(entry.mnt_fsname);
            part = part.substr(part.rfind('/') + 1);
            same = access(("/sys/block/" + base + "/" + part).c_str(), F_OK) == 0;
        }
        if (same) targets.emplace_back(entry.mnt_fsname, entry.mnt_dir);
    }
    endmntent(mounts);
    for (const auto& t : targets) {
        if (umount2(t.second.c_str(), 0) == 0) continue;
        // Without the right to unmount, ask the desktop's disk service.
        const char* argv[] = {"udisksctl", "unmount", "--no-user-interaction", "-b", t.first.c_str(), nullptr};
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
    int fd = open(drive.volume_path.c_str(), mode | O_CLOEXEC);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    return new VolumeHandle{fd, drive};
}

BOOL DeviceIoControl(HANDLE device, DWORD code, void*, DWORD, void* out, DWORD out_size,
                     DWORD* returned, void*) {
    if (device == nullptr || device == INVALID_HANDLE_VALUE) return FALSE;
    auto* handle = static_cast<VolumeHandle*>(device);
    if (returned) *returned = 0;
    switch (code) {
    case FSCTL_DISMOUNT_VOLUME:
        if (handle->drive.block_device) unmount_disk(handle->drive);
        return TRUE;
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
    std::string host_path;
    if (!host::pc_path(path, host_path)) return FALSE;
    return mkdir(host_path.c_str(), 0777) == 0 ? TRUE : FALSE;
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
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
    return IDOK;
}
