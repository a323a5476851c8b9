// The recovery folder: copies of floppies that a change of the active floppy
// is about to overwrite, kept on the PC until the change or its undo is on
// the drive in full.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform.h"

namespace host {
namespace {

// Creates path and every missing folder above it, private to the user.
bool make_folders(const std::string& path, std::string& why) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) == 0 || errno == EEXIST) continue;
        why = part + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = path + ": not a folder";
        return false;
    }
    return true;
}

// Writes all of data to fd; false with errno set when it cannot.
bool write_all(int fd, const char* data, size_t count) {
    while (count > 0) {
        ssize_t n = write(fd, data, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Has a folder's entries (a file made, renamed or removed in it) reach the
// PC's disk.
void sync_folder(const std::string& folder) {
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    fsync(dir);
    close(dir);
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The recovery folder's path, whether it exists or not.
bool recovery_path(std::string& out, std::string& why) {
    std::string data;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        data = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!(home && home[0] == '/')) {
            const passwd* pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        if (!(home && home[0] == '/')) {
            why = "the user has no home folder";
            return false;
        }
        data = std::string(home) + "/.local/share";
    }
    while (data.size() > 1 && data.back() == '/') data.pop_back();
    out = data + "/quorin/recovery";
    return true;
}

}  // namespace

bool recovery_folder(std::string& out, std::string& why) {
    return recovery_path(out, why) && make_folders(out, why);
}

std::vector<std::string> recovery_files(const std::string& prefix, const std::string& suffix) {
    std::vector<std::string> out;
    std::string folder, why;
    if (!recovery_path(folder, why)) return out;
    DIR* d = opendir(folder.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() >= prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(folder + "/" + name);
    }
    closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

bool replace_file(const std::string& path, const void* data, size_t count, std::string& why) {
    const std::string fresh = path + ".new";
    int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = fresh + ": " + std::strerror(errno);
        return false;
    }
    bool ok = write_all(fd, static_cast<const char*>(data), count) && fsync(fd) == 0;
    int error = errno;
    ok = close(fd) == 0 && ok;
    if (ok && rename(fresh.c_str(), path.c_str()) == 0) {
        sync_folder(folder_of(path));
        return true;
    }
    if (ok) error = errno;
    why = path + ": " + std::strerror(error ? error : EIO);
    unlink(fresh.c_str());
    return false;
}

void remove_file(const std::string& path) {
    if (unlink(path.c_str()) == 0) sync_folder(folder_of(path));
}

bool save_new_file(const std::string& folder, const std::string& stem, const void* data, size_t count,
                   std::string& path, std::string& why, const std::string& suffix) {
    int fd = -1;
    for (int n = 1; fd < 0 && n < 1000; ++n) {
        path = folder + "/" + stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + suffix;
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        why = path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = write_all(fd, static_cast<const char*>(data), count) && fsync(fd) == 0;
    int error = errno;
    ok = close(fd) == 0 && ok;
    if (ok) {
        sync_folder(folder);  // the file's name must reach the disk too
        return true;
    }
    why = path + ": " + std::strerror(error ? error : EIO);
    unlink(path.c_str());
    return false;
}

}  // namespace host
