// The drive map: which drive letters exist on this host and what lies behind
// them.
//
// With QUORIN_DRIVES set, the drives are the image files of that folder:
// "X.img" (X from D to Z, or A and B for the floppy drives), or "X.N.img" for a
// device whose sectors are N bytes long. Otherwise the drives are this
// machine's removable and USB whole-disk block devices, lettered from D in the
// order of their kernel names, with A: and B: as /dev/fd0 and /dev/fd1.
//
// The map is read afresh at every question, so a drive that comes or goes is
// seen at once. Physical drive numbers follow from the letter (D is 1, E is 2,
// ...), so a number always names the same letter's drive.
#include "drives.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include "seam.h"

namespace host {
namespace {

bool is_drive_letter(char c) { return c == 'A' || c == 'B' || (c >= 'D' && c <= 'Z'); }

// Parses "X.img" or "X.N.img"; false for any other name.
bool parse_image_name(const std::string& name, char& letter, unsigned& sector_size) {
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".img") != 0) return false;
    if (!is_drive_letter(name[0])) return false;
    std::string middle = name.substr(1, name.size() - 5);  // "" or ".N"
    if (middle.empty()) {
        letter = name[0];
        sector_size = 512;
        return true;
    }
    if (middle[0] != '.' || middle.size() < 2 || middle.size() > 6) return false;
    unsigned value = 0;
    for (size_t i = 1; i < middle.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(middle[i]))) return false;
        value = value * 10 + static_cast<unsigned>(middle[i] - '0');
    }
    if (value > 65535) return false;  // a sector size is a 16-bit quantity
    letter = name[0];
    sector_size = value;
    return true;
}

// The names in a folder, sorted; false with errno set when it does not open.
bool list_dir(const std::string& dir, std::vector<std::string>& names) {
    names.clear();
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return true;
}

std::vector<std::string> list_dir(const std::string& dir) {
    std::vector<std::string> names;
    list_dir(dir, names);
    return names;
}

// Says in a console note that the drive folder gives no drives, once for as
// long as the same folder fails in the same way: the map is read at every
// question, many times for one drive list.
void report_folder(const std::string& folder, bool opened, int error) {
    static std::mutex mutex;
    static std::string reported;  // the folder and error last said; "" once it opens
    std::lock_guard<std::mutex> lock(mutex);
    if (opened) {
        reported.clear();
        return;
    }
    std::string what = folder + "\n" + std::to_string(error);
    if (what == reported) return;
    reported = what;
    host::ConsoleLine(host::ConsoleKind::kNote, "The drive folder " + folder + " named by QUORIN_DRIVES does not open: " +
                                                     std::strerror(error) + "; no drives are listed");
}

std::string read_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

void folder_drives(const std::string& folder, std::vector<DriveInfo>& out) {
    std::vector<std::string> names;
    bool opened = list_dir(folder, names);
    report_folder(folder, opened, errno);
    for (const std::string& name : names) {
        DriveInfo info;
        if (!parse_image_name(name, info.letter, info.sector_size)) continue;
        // A drive is a disk or a file: a pipe, folder or socket of a drive's
        // name is none (stat, unlike an open, never waits on a pipe).
        struct stat st;
        if (stat((folder + "/" + name).c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) continue;
        // The first file in name order wins when a letter appears twice.
        bool seen = std::any_of(out.begin(), out.end(),
                                [&](const DriveInfo& d) { return d.letter == info.letter; });
        if (seen) continue;
        info.disk_path = folder + "/" + name;
        info.volume_path = info.disk_path;
        info.block_device = false;
        out.push_back(info);
    }
}

// Says in a console note that this machine has no removable or USB disk,
// once until one appears: the map is read at every question, and a user
// who started a tool on the real drives would otherwise see only an empty
// drive list.
void report_no_usb_disk(bool none) {
    static std::mutex mutex;
    static bool reported = false;
    std::lock_guard<std::mutex> lock(mutex);
    if (!none) {
        reported = false;
        return;
    }
    if (reported) return;
    reported = true;
    host::ConsoleLine(host::ConsoleKind::kNote, "No removable USB drive was found on this machine; the drive lists are empty");
}

// Whole-disk block devices that are removable or sit on the USB bus.
void real_drives(std::vector<DriveInfo>& out) {
    char letter = 'D';
    const std::string block = diskio_test::sys_block();
    for (const std::string& name : list_dir(block)) {
        if (name[0] == '.') continue;
        static const char* const skipped[] = {"loop", "ram", "zram", "dm-", "md", "sr", "fd", "nbd"};
        bool skip = std::any_of(std::begin(skipped), std::end(skipped), [&](const char* p) {
            return name.compare(0, std::char_traits<char>::length(p), p) == 0;
        });
        if (skip) continue;
        std::string sys = block + "/" + name;
        bool removable = read_line(sys + "/removable") == "1";
        char resolved[PATH_MAX];
        if (!removable && realpath(sys.c_str(), resolved))
            removable = std::string(resolved).find("/usb") != std::string::npos;
        if (!removable) continue;
        if (letter > 'Z') break;
        DriveInfo info;
        info.letter = letter++;
        info.disk_path = "/dev/" + name;
        info.volume_path = info.disk_path;
        info.block_device = true;
        info.sector_size = 0;  // asked of the device when it is opened
        // A disk with partitions has its first partition as the volume.
        int best = INT_MAX;
        for (const std::string& part : list_dir(sys)) {
            if (part.compare(0, name.size(), name) != 0) continue;
            std::string number = read_line(sys + "/" + part + "/partition");
            if (number.empty()) continue;
            int n = std::atoi(number.c_str());
            if (n > 0 && n < best) {
                best = n;
                info.volume_path = "/dev/" + part;
            }
        }
        out.push_back(info);
    }
    report_no_usb_disk(letter == 'D');
    const char* floppies[] = {"/dev/fd0", "/dev/fd1"};
    for (int i = 0; i < 2; ++i) {
        struct stat st;
        if (stat(floppies[i], &st) == 0 && S_ISBLK(st.st_mode)) {
            DriveInfo info;
            info.letter = static_cast<char>('A' + i);
            info.disk_path = floppies[i];
            info.volume_path = floppies[i];
            info.block_device = true;
            out.push_back(info);
        }
    }
}

}  // namespace

std::vector<DriveInfo> current_drives() {
    std::vector<DriveInfo> drives;
    if (const char* folder = std::getenv("QUORIN_DRIVES"))
        folder_drives(folder, drives);
    else
        real_drives(drives);
    return drives;
}

bool find_drive(char letter, DriveInfo& out) {
    for (const DriveInfo& d : current_drives()) {
        if (d.letter == letter) {
            out = d;
            return true;
        }
    }
    return false;
}

int physical_number(char letter) {
    if (letter < 'D' || letter > 'Z') return -1;
    DriveInfo info;
    if (!find_drive(letter, info)) return -1;
    return letter - 'C';
}

namespace {
const char kDevicePrefix[] = "\\\\.\\";  // the four characters \\.\ of a device path
}

bool resolve_device(const std::string& device_path, Device& out) {
    const std::string prefix = kDevicePrefix;
    if (device_path.compare(0, prefix.size(), prefix) != 0) return false;
    std::string rest = device_path.substr(prefix.size());
    DriveInfo info;
    if (rest == "A:" || rest == "B:") {
        if (!find_drive(rest[0], info)) return false;
    } else {
        const std::string physical = "PhysicalDrive";
        if (rest.compare(0, physical.size(), physical) != 0) return false;
        std::string digits = rest.substr(physical.size());
        if (digits.empty() || digits.size() > 2) return false;
        int number = 0;
        for (char c : digits) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
            number = number * 10 + (c - '0');
        }
        if (number < 1 || number > 'Z' - 'C') return false;
        if (!find_drive(static_cast<char>('C' + number), info)) return false;
    }
    out.path = info.disk_path;
    out.sector_size = info.sector_size;
    out.block_device = info.block_device;
    return true;
}

bool resolve_volume(char letter, Device& out) {
    DriveInfo info;
    if (!find_drive(letter, info)) return false;
    out.path = info.volume_path;
    out.sector_size = info.sector_size;
    out.block_device = info.block_device;
    return true;
}

int open_drive(const std::string& path, int flags) {
    if (int refused = diskio_test::refused_open(path, flags)) {
        errno = refused;
        return -1;
    }
    // Opened without waiting: a pipe put where a drive should be would hold
    // the open (and every read after it) until some writer came. What
    // opened is a drive only when it is a disk or a file.
    const int fd = open(path.c_str(), flags | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    const int error = fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) ? 0 : ENODEV;
    if (error != 0) {
        close(fd);
        errno = error;
        return -1;
    }
    if (!(flags & O_NONBLOCK) && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace host
