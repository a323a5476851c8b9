/*
 * Finds a helper beside the running program from the link /proc/self/exe, growing the buffer until
 * its target fits.
 */
#include "HelperProgram.h"

#include <unistd.h>

#include <vector>

std::string helper_program(const std::string& name) {
    std::vector<char> exe(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
        if (n < 0) return std::string();
        if (static_cast<size_t>(n) < exe.size()) {
            std::string self(exe.data(), static_cast<size_t>(n));
            size_t slash = self.rfind('/');
            if (slash == std::string::npos) return std::string();
            // The slash is kept: "/usr/lib/q/imager" with "explorer" gives "/usr/lib/q/explorer".
            return self.substr(0, slash + 1) + name;
        }
        exe.resize(exe.size() * 2);  // the link may have been cut short
    }
}
