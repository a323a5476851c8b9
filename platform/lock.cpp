// The drive lock: one advisory lock per drive, on its image file or device
// node, that every program of the suite takes around its writes.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "drives.h"
#include "platform.h"

namespace host {
namespace {

// How often a waiting job tries the lock again.
constexpr auto kRetry = std::chrono::milliseconds(20);

// A wait of this many seconds or more (a hundred years) is a wait without
// end.
constexpr double kLongestTimedWait = 100.0 * 365 * 24 * 3600;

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
        if (flock(fd_, operation) == 0) return kTaken;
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
    if (fd_ >= 0) close(fd_);  // closing the only descriptor gives the lock back
    fd_ = -1;
}

}  // namespace host
