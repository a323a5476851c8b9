// The drive lock: one advisory lock per drive, on its image file or device
// node, that every program of the suite takes around its writes.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "drives.h"
#include "platform.h"

namespace host {
namespace {

// How often a waiting job tries the lock again.
constexpr auto kRetry = std::chrono::milliseconds(20);

// A wait of this many seconds or more (a hundred years) is a wait without
// end.
constexpr double kLongestTimedWait = 100.0 * 365 * 24 * 3600;

// Every lock this process holds, so that a library's own write inside a job
// uses the job's lock rather than waiting on it.
std::mutex g_held_mutex;
std::vector<DriveLock*> g_held;

// flock, tried again when a signal interrupts it.
int flock_retrying(int fd, int operation) {
    int rc;
    do rc = flock(fd, operation);
    while (rc != 0 && errno == EINTR);
    return rc;
}

}  // namespace

DriveLock::Result DriveLock::Take(char letter, Mode mode, double wait_seconds, const std::function<bool()>& stop) {
    Release();
    DriveInfo info;
    if (!find_drive(letter, info)) return kNoDrive;
    // Read access is enough for flock, and keeps a drive that the user may
    // only read lockable for a job that only reads it.
    fd_ = open_drive(info.disk_path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) return kNoDrive;
    const int operation = (mode == kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    // The clock counts in nanoseconds: a wait longer than a few centuries
    // would overflow it, and such a wait has no end to look for.
    const bool forever = wait_seconds >= kLongestTimedWait;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(!forever && wait_seconds > 0 ? wait_seconds : 0));
    for (;;) {
        if (flock(fd_, operation) == 0) {
            letter_ = letter;
            mode_ = mode;
            std::lock_guard<std::mutex> hold(g_held_mutex);
            g_held.push_back(this);
            return kTaken;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (!forever && std::chrono::steady_clock::now() >= deadline) {
            Release();
            return kBusy;
        }
        std::this_thread::sleep_for(kRetry);
        if (stop && stop()) {
            Release();
            return kStopped;
        }
    }
    Release();
    return kNoDrive;
}

void DriveLock::Release() {
    if (fd_ >= 0) {
        std::lock_guard<std::mutex> hold(g_held_mutex);
        g_held.erase(std::remove(g_held.begin(), g_held.end(), this), g_held.end());
        close(fd_);  // closing the only descriptor gives the lock back
    }
    fd_ = -1;
}

DriveLock::Result ExclusiveUse::Take(char letter) {
    std::vector<DriveLock*> here;
    {
        std::lock_guard<std::mutex> hold(g_held_mutex);
        for (DriveLock* lock : g_held)
            if (lock->letter_ == letter) here.push_back(lock);
    }
    if (here.empty()) return own_.Take(letter, DriveLock::kExclusive, 0);
    for (DriveLock* lock : here)
        if (lock->mode_ == DriveLock::kExclusive) return DriveLock::kTaken;
    // Two shared locks of this process would keep each other from being
    // made exclusive.
    if (here.size() > 1) return DriveLock::kBusy;
    DriveLock* shared = here.front();
    if (flock(shared->fd_, LOCK_EX | LOCK_NB) == 0) {
        raised_ = shared;
        return DriveLock::kTaken;
    }
    // A change that fails gives up the shared lock too: it is taken again,
    // waiting only for a writer that came in between.
    flock_retrying(shared->fd_, LOCK_SH);
    return DriveLock::kBusy;
}

ExclusiveUse::~ExclusiveUse() {
    // Made shared again; as it was exclusive, no other holder waits in between.
    if (raised_) flock_retrying(raised_->fd_, LOCK_SH);
}

}  // namespace host
