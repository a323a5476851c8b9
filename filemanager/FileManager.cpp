#include "FileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform.h"

namespace file_manager {
namespace {

// Undoes the \ooo escapes the kernel writes for blanks and backslashes.
std::string unescape(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char* d = &field[i + 1];
            if (d[0] >= '0' && d[0] <= '3' && d[1] >= '0' && d[1] <= '7' && d[2] >= '0' && d[2] <= '7') {
                out += static_cast<char>((d[0] - '0') * 64 + (d[1] - '0') * 8 + (d[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::string read_file(const char* path) {
    std::ifstream in(path);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Runs a program found on PATH with its output discarded and waits for it;
// true when it ran and exited with 0.
bool run_quietly(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string mount_point_of(const std::string& device) {
    struct stat st;
    if (stat(device.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return std::string();
    return mount_point(read_file("/proc/self/mountinfo"), major(st.st_rdev), minor(st.st_rdev));
}

}  // namespace

char letter_of(const std::string& argument) {
    if (argument.empty() || argument.size() > 2) return 0;
    if (argument.size() == 2 && argument[1] != ':') return 0;
    char c = argument[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return c >= 'A' && c <= 'Z' ? c : 0;
}

std::string mount_point(const std::string& mountinfo, unsigned major_number, unsigned minor_number) {
    const std::string wanted = std::to_string(major_number) + ":" + std::to_string(minor_number);
    std::istringstream lines(mountinfo);
    std::string line;
    while (std::getline(lines, line)) {
        // mount id, parent id, major:minor, root, mount point, ...
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        if (!(fields >> id >> parent >> device >> root >> point)) continue;
        if (device == wanted) return unescape(point);
    }
    return std::string();
}

std::string folder_to_show(char letter) {
    host::Device volume;
    if (!letter || !host::resolve_volume(letter, volume)) return std::string();
    if (!volume.block_device) {
        // A drive image of the drive folder has no mount of its own; the
        // folder that holds it is what there is to show.
        return std::filesystem::path(volume.path).parent_path().string();
    }
    std::string point = mount_point_of(volume.path);
    if (point.empty() && run_quietly({"udisksctl", "mount", "--no-user-interaction", "-b", volume.path}))
        point = mount_point_of(volume.path);
    return point;
}

}  // namespace file_manager
