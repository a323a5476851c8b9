// PC files written in place of others only once they are complete, and
// where a link the user named as the file to write leads.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <chrono>
#include <random>
#include <vector>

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

// Opens the file the writer replaces (old, as looked at) to be written in
// place, with room for bytes reserved. kStarted with fd open, else what the
// writer answers; the file is as it was then.
PcFileWriter::Start open_in_place(int folder, const std::string& name, const struct stat& old,
                                  unsigned long long bytes, int& fd) {
    // Readable too where it may be: where the disk cannot reserve room
    // itself, the C library does it by looking at the file's blocks.
    fd = openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return PcFileWriter::kRefused;
    struct stat now;
    PcFileWriter::Start answer = PcFileWriter::kStarted;
    // Still the file looked at, not one put there since.
    if (fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != old.st_dev || now.st_ino != old.st_ino) {
        answer = PcFileWriter::kRefused;
    } else if (bytes > 0) {
        const int reserved = posix_fallocate(fd, 0, static_cast<off_t>(bytes));
        if (reserved == ENOSPC || reserved == EFBIG || reserved == EDQUOT)
            answer = PcFileWriter::kNoRoom;
        else if (reserved != 0)
            answer = PcFileWriter::kRefused;
    }
    if (answer != PcFileWriter::kStarted) {
        close(fd);
        fd = -1;
    }
    return answer;
}

// The deepest chain of links followed, as the kernel follows them.
constexpr int kMostLinks = 40;

}  // namespace

bool pc_link_target(const std::string& path, std::string& target) {
    target = path;
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::vector<char> text(PATH_MAX + 1);
        const ssize_t n = readlink(target.c_str(), text.data(), text.size());
        if (n < 0) return false;
        if (static_cast<size_t>(n) >= text.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::string to(text.data(), static_cast<size_t>(n));
        const size_t slash = target.rfind('/');
        if (to[0] != '/' && slash != std::string::npos) to = target.substr(0, slash + 1) + to;
        target = to;
    }
    errno = ELOOP;
    return false;
}

PcFileWriter::Start PcFileWriter::Open(int folder, const std::string& name, unsigned long long bytes) {
    Abandon();
    if (folder < 0 || name.empty() || name.find('/') != std::string::npos) return kRefused;
    struct stat old;
    bool replaces = false;
    if (fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISREG(old.st_mode)) {
            // A file the user may not write stays, as it would for a plain
            // overwrite.
            if (faccessat(folder, name.c_str(), W_OK, 0) != 0) return kRefused;
            replaces = true;
        } else if (!S_ISLNK(old.st_mode)) {
            return kRefused;  // a folder, a device, a pipe or a socket
        }
    } else if (errno != ENOENT) {
        return kRefused;
    }
    std::string kept = name;
    if (kept.size() > kKeptName) {
        size_t cut = kKeptName;
        while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
        kept.resize(cut);
    }
    // Created exclusively: a name that is taken, by a file or by a link of
    // any kind, is never opened, and another one is tried.
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary_ = "." + kept + "." + random_tail();
        fd = openat(folder, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd >= 0 && replaces) {
        // The owner and group of the file replaced where the process may
        // give them (the superuser may; a user may give a group of their
        // own), then its permissions, which a change of owner would clear.
        if (fchown(fd, old.st_uid, old.st_gid) != 0) (void)fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        (void)fchmod(fd, old.st_mode & 0777);
    } else if (fd < 0) {
        temporary_.clear();
        if (!replaces) return kRefused;
        const Start in_place = open_in_place(folder, name, old, bytes, fd);
        if (in_place != kStarted) return in_place;
    }
    folder_ = folder;
    name_ = name;
    file_ = fdopen(fd, "wb");  // as the descriptor was opened: a file written in place is not cut short
    if (!file_) {
        close(fd);
        Abandon();
        return kRefused;
    }
    // In place, unbuffered: what the caller writes goes out at once, and
    // nothing is left to go out when the file is dropped.
    if (temporary_.empty()) std::setvbuf(file_, nullptr, _IONBF, 0);
    return kStarted;
}

PcFileWriter::Outcome PcFileWriter::Finish() {
    if (!file_) return kUnwritten;
    bool written = !std::ferror(file_) && std::fflush(file_) == 0;
    if (written && temporary_.empty()) {
        // In place: what lay beyond the new content goes.
        const off_t end = ftello(file_);
        written = end >= 0 && ftruncate(fileno(file_), end) == 0;
    }
    written = written && fsync(fileno(file_)) == 0;
    written = std::fclose(file_) == 0 && written;
    file_ = nullptr;
    if (!written) {
        Abandon();
        return kUnwritten;
    }
    if (!temporary_.empty() && renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
        Abandon();
        return kUnplaced;
    }
    temporary_.clear();
    folder_ = -1;
    return kPlaced;
}

void PcFileWriter::Abandon() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) unlinkat(folder_, temporary_.c_str(), 0);
    temporary_.clear();
    folder_ = -1;
}

}  // namespace host
