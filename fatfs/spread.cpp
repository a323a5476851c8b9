// Spreading PC files over the floppies: the placement and the name check
// that both front ends use.
#include "spread.h"

#include "ff_internal.h"
#include "platform.h"

namespace {

std::string floppy_root(int n) { return "/" + U64ToStr(static_cast<unsigned long long>(n), 10); }

// The size of the file name in the current folder, or -1 when it does not open.
long long size_of(FatFs& fs, const std::string& name) {
    FIL file;
    if (!fs.OpenFile(name, file, FA_READ)) return -1;
    const long long size = fs.GetFileSize(file);
    fs.CloseFile(file);
    return size;
}

}  // namespace

bool spread_name(const std::string& pc_path, std::string& floppy_name) {
    std::string name;
    if (!host::utf8_to_cp932(host::pc_file_name(pc_path), name) || name.empty()) return false;
    // The name as the FAT module reads a path component when it creates the
    // entry: what it refuses there, it refuses on every floppy.
    ff::LfnBuffer units;
    if (!units.units) return false;
    ff::Name parsed{};
    parsed.lfn = units.units;
    const TCHAR* rest = name.c_str();
    if (ff::create_name(parsed, &rest) != FR_OK || !ff::name_creatable(parsed) || *rest != 0) return false;
    floppy_name = name;
    return true;
}

bool spread_files(FatFs& fs, const std::vector<std::string>& pc_files, int start, bool overwrite,
                  const SpreadCallbacks& callbacks) {
    const int count = fs.CountEntries();
    if (start < 0 || start >= count || !fs.ChangeDirectory(floppy_root(start))) return false;
    auto report = [&](size_t index, SpreadOutcome outcome, int floppy, std::string path = std::string()) {
        if (callbacks.placed) callbacks.placed(index, SpreadResult{outcome, floppy, std::move(path)});
    };
    int cur = start;
    for (size_t i = 0; i < pc_files.size(); ++i) {
        const std::string& pc_file = pc_files[i];
        std::string name;
        if (!spread_name(pc_file, name)) {
            report(i, SpreadOutcome::name_refused, -1);
            continue;
        }
        bool retry = false;
        for (;;) {
            if (callbacks.trying) callbacks.trying(i, cur, retry);
            if (callbacks.stop && callbacks.stop()) {
                for (size_t rest = i; rest < pc_files.size(); ++rest) report(rest, SpreadOutcome::cancelled, -1);
                return true;
            }
            retry = true;
            // Whether a file lay at the name before this attempt: it is
            // removed only when the attempt had replaced it. (A folder there
            // is never removed: the check below finds files only.)
            const bool existed = fs.CheckFileExists(name);
            // A file that may be replaced: its size tells afterwards whether
            // the failed attempt had emptied or rewritten it.
            const long long old_size = existed && overwrite ? size_of(fs, name) : -1;
            if (fs.CopyFileToFloppy(pc_file, name, overwrite)) {
                report(i, SpreadOutcome::succeeded, cur, floppy_root(cur) + "/" + name);
                if (cur != start) {
                    cur = start;
                    fs.ChangeDirectory(floppy_root(start));
                }
                break;
            }
            const int code = fs.GetLastErrorCode();
            if (code == ERR_FILE_TOO_LARGE || code == ERR_TARGET_EXISTS || code == FR_INVALID_NAME) {
                // Final: another floppy would say the same.
                report(i,
                       code == ERR_FILE_TOO_LARGE  ? SpreadOutcome::too_large
                       : code == ERR_TARGET_EXISTS ? SpreadOutcome::exists
                                                   : SpreadOutcome::name_refused,
                       cur);
                break;
            }
            // No room, or another failure: nothing of the attempt stays. What
            // lay there before stays unless the attempt had replaced it. A
            // copy refused before it made its file has left nothing.
            const bool replaced = old_size >= 0 && size_of(fs, name) != old_size;
            if ((!existed || replaced) && fs.CheckFileExists(name)) fs.Delete(name);
            if (cur < count - 1) {
                ++cur;
                fs.ChangeDirectory(floppy_root(cur));
                continue;
            }
            report(i, SpreadOutcome::failed, -1);
            cur = start;
            fs.ChangeDirectory(floppy_root(start));
            break;
        }
    }
    return true;
}
