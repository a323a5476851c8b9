// Spreading PC files over the floppies of an open drive: each file goes into
// the root folder of the first floppy, from a start floppy on, that takes it.
// The explorer's bulk copy and the shell tool both place files through this
// one routine; each turns the outcomes into its own report.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "fatfs.h"

// The floppy name a PC file is copied under: its own name (what follows the
// last "/" of the PC path) in code page 932. False when no floppy can hold
// that name: it has no form in code page 932, or the FAT module refuses it as
// a name (a control character or one of \ / : * ? " < > |, among them the
// yen sign, which is the backslash of code page 932; more than 255
// characters; nothing but dots and blanks).
bool spread_name(const std::string& pc_path, std::string& floppy_name);

// How the placement of one file ended.
enum class SpreadOutcome {
    succeeded,     // copied, into the root folder of floppy
    failed,        // no floppy from the start floppy to the last took it
    too_large,     // larger than a floppy (ERR_FILE_TOO_LARGE); no other floppy tried
    exists,        // its name lies in floppy's root and overwriting is off (ERR_TARGET_EXISTS); no other floppy tried
    name_refused,  // no floppy can hold its name (spread_name, or the floppy refused it); no other floppy tried
    cancelled,     // the run was stopped before the file was placed
};

// One file's outcome.
struct SpreadResult {
    SpreadOutcome outcome;    // how it ended
    int floppy;               // succeeded: where it went; too_large, exists, name_refused: the floppy tried last
                              // (-1 when none was tried); failed, cancelled: -1
    std::string floppy_path;  // succeeded: the copy's flash-drive path ("/3/NAME.TXT"); empty otherwise
};

// What a run tells its caller as it goes. Any of them may be left empty.
struct SpreadCallbacks {
    // Before each try of file index (of the list) on a floppy; retry is false
    // for the file's first try and true for each later floppy.
    std::function<void(size_t index, int floppy, bool retry)> trying;
    // Asked right after trying: true stops the run before that try. The file
    // and every file after it are then cancelled.
    std::function<bool()> stop;
    // Once for every file, in list order, with its outcome.
    std::function<void(size_t index, const SpreadResult& result)> placed;
};

// Places the PC files (PC paths, the host's own bytes), in list order, each
// into the root folder of the first floppy from start on that takes it, under
// its spread_name. A file is tried first in floppy start, except one that
// follows a file that was too large, existed or was refused its name: it
// starts in the floppy that file was tried in last. A try that fails for any
// other reason (no room, a PC file that cannot be read, the floppy's own
// failure) leaves nothing of the attempt behind and moves the file on to the
// next floppy; what lay at the name before stays unless the attempt had
// replaced it. A file the last floppy does not take has failed.
//
// Returns false, with nothing tried and no callback made, when floppy start
// cannot be entered (start below 0 or beyond the table). The object's current
// folder is then as it was; otherwise it is left at the root of the floppy
// where the run ended.
bool spread_files(FatFs& fs, const std::vector<std::string>& pc_files, int start, bool overwrite,
                  const SpreadCallbacks& callbacks);
