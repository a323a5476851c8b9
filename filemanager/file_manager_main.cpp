// explorer X: opens drive X:'s volume in the desktop's file manager. The
// formatting tool starts it without waiting and does not look at the result,
// so it says nothing: it exits 0 once the file manager is started and 1 when
// there is nothing to show or no way to show it.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "FileManager.h"

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    const std::string folder = file_manager::folder_to_show(file_manager::letter_of(argv[1]));
    if (folder.empty()) return 1;
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    execlp("xdg-open", "xdg-open", folder.c_str(), static_cast<char*>(nullptr));
    return 1;
}
