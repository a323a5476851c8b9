// PC files written in place of others only once they are complete.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "platform.h"

namespace host {
namespace {

// Six letters or digits that a temporary name of this process has not had
// before, as far as chance goes.
std::string random_tail() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 next([] {
        std::seed_seq seed{static_cast<unsigned>(getpid()),
                           static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()),
                           static_cast<unsigned>(std::random_device{}())};
        return std::mt19937_64(seed);
    }());
    std::string tail(6, ' ');
    for (char& c : tail) c = letters[next() % (sizeof letters - 1)];
    return tail;
}

// The longest part of a file name that a temporary name built on it keeps:
// the dot in front and the tail leave it within a name's 255 bytes.
constexpr size_t kKeptName = 200;

}  // namespace

bool PcFileWriter::Open(const std::string& path) {
    Abandon();
    struct stat old;
    bool replaces = false;
    if (lstat(path.c_str(), &old) == 0) {
        if (S_ISREG(old.st_mode)) {
            // A file the user may not write stays, as it would for a plain
            // overwrite.
            if (access(path.c_str(), W_OK) != 0) return false;
            replaces = true;
        } else if (!S_ISLNK(old.st_mode)) {
            return false;  // a folder, a device, a pipe or a socket
        }
    } else if (errno != ENOENT) {
        return false;
    }
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return false;
    if (name.size() > kKeptName) {
        size_t cut = kKeptName;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
        name.resize(cut);
    }
    // Created exclusively: a name that is taken, by a file or by a link of
    // any kind, is never opened, and another one is tried.
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary_ = folder + "." + name + "." + random_tail();
        fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        temporary_.clear();
        return false;
    }
    // The permissions of the file replaced, as an overwrite keeps them; the
    // bits that would run it as its owner or group are not carried over.
    if (replaces) (void)fchmod(fd, old.st_mode & 0777);
    file_ = fdopen(fd, "wb");
    if (!file_) {
        close(fd);
        Abandon();
        return false;
    }
    path_ = path;
    return true;
}

PcFileWriter::Outcome PcFileWriter::Finish() {
    if (!file_) return kUnwritten;
    bool written = !std::ferror(file_) && std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
    written = std::fclose(file_) == 0 && written;
    file_ = nullptr;
    if (!written) {
        Abandon();
        return kUnwritten;
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        Abandon();
        return kUnplaced;
    }
    temporary_.clear();
    return kPlaced;
}

void PcFileWriter::Abandon() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace host
