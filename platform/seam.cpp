// The test seam's state, one for the whole process.
#include "seam.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace diskio_test {
namespace {

// Guards the state below; intercept also waits on it through g_released, so every change that can
// end a hold must be made under this mutex.
std::mutex g_mutex;
std::condition_variable g_released;  // signalled when the hold ends
bool g_holding = false;       // transfers wait until the hold ends
unsigned g_let_through = 0;   // transfers that still pass before the hold takes them
unsigned g_waiting = 0;       // transfers waiting in the hold
Faults g_faults;              // the pattern in force
bool g_failing = false;       // a pattern is in force
unsigned g_counted = 0;       // counted transfers since fail()
bool g_torn = false;          // the first failing write has been torn
bool g_killing = false;       // the transfer that failed last is to end the process
bool g_logging = false;
std::vector<Transfer> g_log;
std::vector<std::pair<std::pair<dev_t, ino_t>, int>> g_denied;  // file identity, error
bool g_faking_mounts = false;
std::vector<Mount> g_mounts;
std::string g_sys_block;      // stand-in for /sys/block; empty for the real one

}  // namespace

void fail(const Faults& faults) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_faults = faults;
    // ops alone does not switch failing on: with no at, from or kill, nothing is counted, so
    // fail_nth(0) leaves every transfer passing.
    g_failing = !faults.at.empty() || faults.from != 0 || faults.kill != 0;
    g_counted = 0;
    g_torn = false;
    g_killing = false;
    g_log.clear();
}

void fail_nth(unsigned n, unsigned ops) {
    Faults faults;
    faults.ops = ops;
    if (n != 0) faults.at.push_back(n);
    fail(faults);
}

void log_transfers(bool on) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_logging = on;
    g_log.clear();
}

const std::vector<Transfer>& logged() { return g_log; }

// Also zeroes g_let_through, so a count left by hold_transfers_after does not carry over into a
// new hold.
void hold_transfers(bool on) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_holding = on;
        g_let_through = 0;
    }
    // Only ending the hold notifies, after the lock is released, so woken transfers can take the
    // mutex at once; starting it wakes no one.
    if (!on) g_released.notify_all();
}

void hold_transfers_after(unsigned count) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_holding = true;
    g_let_through = count;
}

unsigned held_transfers() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_waiting;
}

// Kept by device and inode, so the refusal follows the file under any path or link to it; a file
// that does not exist at this call is never denied.
void deny_write(const std::string& file, int error) {
    struct stat st;
    if (stat(file.c_str(), &st) != 0) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_denied.emplace_back(std::make_pair(st.st_dev, st.st_ino), error);
}

void fake_mounts(const std::vector<Mount>& mounts) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_faking_mounts = true;
    g_mounts = mounts;
}

void fake_sys_block(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sys_block = folder;
}

void reset() {
    // Called before the lock is taken because it locks g_mutex itself, and std::mutex is not
    // recursive.
    hold_transfers(false);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_faults = Faults();
    g_failing = false;
    g_counted = 0;
    g_torn = false;
    g_killing = false;
    g_logging = false;
    g_log.clear();
    g_denied.clear();
    g_faking_mounts = false;
    g_mounts.clear();
    g_sys_block.clear();
}

bool intercept(Op op, uint64_t offset, unsigned int count, unsigned int& prefix) {
    std::unique_lock<std::mutex> lock(g_mutex);
    // For example, hold_transfers_after(2): transfers 1 and 2 pass here, and transfer 3 waits.
    if (g_holding && g_let_through > 0) {
        --g_let_through;
    } else if (g_holding) {
        ++g_waiting;
        // The predicate is checked again on each wakeup, so a spurious one does not release the
        // transfer.
        g_released.wait(lock, [] { return !g_holding; });
        --g_waiting;
    }
    prefix = 0;
    // Logged after any hold ends, so the log follows release order, and transfers of kinds outside
    // ops are logged too.
    if (g_logging) g_log.push_back(Transfer{op, offset, count});
    if (!g_failing || !(g_faults.ops & op)) return false;
    unsigned n = ++g_counted;
    // Set again by every counted transfer, so failed_transfer_ends sees the last one's verdict.
    // With kill 3 and from 2, transfer 2 fails and survives, and transfer 3 fails and kills.
    g_killing = g_faults.kill != 0 && n == g_faults.kill;
    bool fails = g_killing || (g_faults.from != 0 && n >= g_faults.from) ||
                 std::find(g_faults.at.begin(), g_faults.at.end(), n) != g_faults.at.end();
    // g_torn is spent only by a failing write; a failing read before it leaves the torn prefix for
    // the first failing write.
    if (fails && op == kWrite && !g_torn) {
        prefix = std::min(g_faults.torn, count);
        g_torn = true;
    }
    return fails;
}

void failed_transfer_ends() {
    bool killing;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        killing = g_killing;
    }
    // Raised outside the lock, so no mutex is held when the process dies.
    if (killing) raise(SIGKILL);
}

int refused_open(const std::string& path, int flags) {
    if ((flags & O_ACCMODE) == O_RDONLY) return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_denied.empty()) return 0;
    struct stat st;
    // A path that stat cannot reach is never refused.
    if (stat(path.c_str(), &st) != 0) return 0;
    for (const auto& d : g_denied)
        if (d.first.first == st.st_dev && d.first.second == st.st_ino) return d.second;
    return 0;
}

bool faked_mounts(std::vector<Mount>& out) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_faking_mounts) out = g_mounts;
    return g_faking_mounts;
}

bool fake_unmount(const std::string& point) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = std::find_if(g_mounts.begin(), g_mounts.end(), [&](const Mount& m) { return m.point == point; });
    // After reset the table is empty, so every point reads as not there.
    if (it == g_mounts.end() || it->stuck) return false;
    g_mounts.erase(it);
    return true;
}

std::string sys_block() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_sys_block.empty() ? "/sys/block" : g_sys_block;
}

}  // namespace diskio_test
