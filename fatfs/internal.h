// Helpers shared by the FAT access library's sources.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "fatfs.h"
#include "platform.h"

// Writes one diagnostic line to the console (standard output unless the
// program set a sink).
inline void console_line(const std::string& line) { host::ConsoleLine(host::ConsoleKind::kDiagnostic, line); }

// Code page 932: a lead byte starts a two-byte character whose second byte
// may be any of 0x40..0xFC, the backslash's 0x5C and the letters among them.
inline bool is_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Splits a flash-drive path into its tokens: a leading "/" is a token of
// its own; runs of "/" separate like one; a path ending in "/" ends with an
// empty token.
std::vector<std::string> tokens_of(std::string path);

// A PC path with every backslash that separates (not the second byte of a
// double-byte character) turned into "/".
std::string pc_slashes(std::string path);

// Saves the current path and restores it on every exit of the scope.
class SavedPath {
public:
    explicit SavedPath(FatFs& fs) : fs_(fs) { fs_.push_path(); }
    ~SavedPath() { fs_.pop_path(); }
    SavedPath(const SavedPath&) = delete;
    SavedPath& operator=(const SavedPath&) = delete;

private:
    FatFs& fs_;
};

// The frame of every path-taking operation: resolve, act on the in-floppy
// path, restore the current path.
template <typename Act>
bool FatFs::in_floppy(const std::string& path, Act act, bool quiet) {
    SavedPath saved(*this);
    last_result = FR_INVALID_PARAMETER;
    return resolve(path, quiet) && act(GetInFloppyPath());
}

// The floppy number of a resolved path ("/03/a" gives 3).
int floppy_of(const std::string& resolved);
