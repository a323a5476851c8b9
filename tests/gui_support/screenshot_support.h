// Pieces the README picture programs share: letting a window draw itself,
// finding its controls by name, and capturing it with its frame through
// ImageMagick's import.
#pragma once

#include <wx/app.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "drive_folder.h"

namespace screenshots {

// Lets the window draw itself: rounds of yielding, 10 ms apart.
inline void settle(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The control of the given name inside frame, or null.
template <typename T>
T* find(wxWindow* frame, const char* name) {
    return dynamic_cast<T*>(wxWindow::FindWindowByName(name, frame));
}

// Captures the window with this title, frame included, into file and prints
// the file's path; false (with what the tools said) if that did not succeed.
inline bool capture(const std::string& title, const std::string& file) {
    std::string said;
    bool ok = fixtures::run("id=$(xwininfo -name '" + title + "' | awk '/Window id:/{print $4}') && "
                            "import -window \"$id\" -frame '" + file + "'",
                            &said) == 0;
    if (!ok) std::fprintf(stderr, "%s", said.c_str());
    std::printf("%s\n", file.c_str());
    return ok;
}

}  // namespace screenshots
