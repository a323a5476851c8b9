// Copying PC files onto the floppies, and files and folders within the drive.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>

#include "fatfs.h"
#include "internal.h"

namespace {

// Closes a PC file on every exit.
struct PcFile {
    FILE* f;
    ~PcFile() {
        if (f) std::fclose(f);
    }
};

// The entry at path in the mounted floppy, into info without its long name
// (its short name, size and attributes are what the callers look at).
FRESULT stat_entry(const std::string& path, FILINFO& info) {
    info.lfname = nullptr;
    info.lfsize = 0;
    return f_stat(path.c_str(), &info);
}

}  // namespace

bool FatFs::fits_over(const std::string& path, unsigned bytes) {
    bool fits = true;
    // Quiet: a path that does not resolve is reported by the open that follows.
    in_floppy(
        path,
        [&](const std::string& p) {
            FILINFO info;
            FRESULT found = stat_entry(p, info);
            DWORD grow = 0;  // clusters the folder takes on for a new entry
            if (found == FR_NO_FILE) {
                if (f_newentry(p.c_str(), &grow) != FR_OK) return true;
            } else if (found != FR_OK || (info.fattrib & AM_DIR) || bytes == 0) {
                return true;
            }
            const bool replaces = found == FR_OK;
            DWORD free_clusters = 0;
            FATFS* volume = nullptr;
            if (f_getfree("0:", &free_clusters, &volume) != FR_OK || volume == nullptr || volume->csize == 0) {
                fits = false;  // the write would find no free space either
                return true;
            }
            // Truncating a file gives its clusters back before the write
            // takes whole clusters of its own: those its chain holds, not
            // those its size field claims, which a damaged entry may put at
            // anything. A chain that breaks gives back what lies before.
            const unsigned long long cluster = static_cast<unsigned long long>(volume->csize) * FF_SECTOR_SIZE;
            const unsigned long long needed = (bytes + cluster - 1) / cluster + grow;
            DWORD held = 0;
            if (replaces) f_chainlen(p.c_str(), &held);
            fits = needed <= static_cast<unsigned long long>(free_clusters) + held;
            return true;
        },
        true);
    if (!fits) refuse_no_space();
    return fits;
}

bool FatFs::CopyFileToFloppy(std::string pc_file, std::string dest, bool overwrite) {
    bool resolved = false;
    bool copied = in_floppy(dest, [&](const std::string&) {
        resolved = true;
        // The entry looked for is the one written: dest, whatever the PC
        // file is called.
        if (!overwrite && CheckFileExists(GetPath())) {
            last_error_code = ERR_TARGET_EXISTS;
            return false;
        }
        PcFile source{std::fopen(pc_file.c_str(), "rb")};
        const int open_errno = errno;
        struct stat st;
        // A folder, a device or a pipe opens, but is no file to copy.
        if (!source.f || fstat(fileno(source.f), &st) != 0 || !S_ISREG(st.st_mode)) {
            last_error_string = "Could not open file";
            last_error_code = source.f || open_errno == ENOENT || open_errno == ENOTDIR ? FR_NO_FILE : FR_DENIED;
            return false;
        }
        unsigned long long size = 0;
        if (fseeko(source.f, 0, SEEK_END) == 0) {
            off_t end = ftello(source.f);
            size = end > 0 ? static_cast<unsigned long long>(end) : 0;
        }
        // One floppy's whole size; file-system overhead is left to the write.
        unsigned long long limit =
            static_cast<unsigned long long>(GetEntry(0)->sector_count) * GetDiskGeometry()->bytes_per_sector;
        if (size > limit || size > UINT32_MAX) {
            last_error_string = "File is too large to fit on a floppy";
            last_error_code = ERR_FILE_TOO_LARGE;
            return false;
        }
        const char* write_failed =
            "Could not write to file. Make sure that there is enough space on the floppy disk";
        // An existing file is replaced only when the new content has room;
        // a file without room is refused before it is read.
        if (!fits_over(GetPath(), static_cast<unsigned>(size))) {
            last_error_string = write_failed;
            return false;
        }
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[size > 0 ? size : 1]);
        if (!buffer || fseeko(source.f, 0, SEEK_SET) != 0 || std::fread(buffer.get(), 1, size, source.f) != size) {
            last_error_string = "Could not read file";
            last_error_code = buffer ? FR_DISK_ERR : FR_NOT_ENOUGH_CORE;
            return false;
        }
        std::fclose(source.f);
        source.f = nullptr;
        FIL file;
        if (!OpenFile(GetPath(), file, FA_WRITE | FA_CREATE_ALWAYS)) {
            last_error_string =
                "Could not create a file. Make sure that a file with the same file name does not exist: " +
                GetInFloppyPath();
            last_error_code = last_result;
            return false;
        }
        int written = write_all(file, buffer.get(), static_cast<unsigned>(size));
        int closed = CloseFile(file);
        if (written != FR_OK || closed != FR_OK) {
            last_error_string = write_failed;
            last_error_code = written != FR_OK ? written : closed;
            return false;
        }
        return true;
    });
    if (!resolved) last_error_code = FR_INVALID_PARAMETER;
    return copied;
}

bool FatFs::CopyFileInternal(std::string src, std::string dst, bool overwrite) {
    CopySide failed = CopySide::none;
    return copy_file(src, dst, overwrite, failed);
}

bool FatFs::copy_file(const std::string& src, const std::string& dst, bool overwrite, CopySide& failed) {
    failed = CopySide::destination;
    if (CheckFileExists(dst) && !overwrite) {
        last_error_code = ERR_TARGET_EXISTS;
        return false;
    }
    // The source is read whole and closed before the destination is named, so
    // the two may lie on different floppies.
    failed = CopySide::source;
    FIL file;
    if (!OpenFile(src, file, FA_READ)) {
        last_error_code = last_result;
        return false;
    }
    // The size comes from the floppy's directory entry: a damaged one may
    // claim up to 4 GiB. No file holds more than the floppy's data area.
    unsigned size = GetFileSize(file);
    const unsigned long long room =
        static_cast<unsigned long long>(file.fs->n_fatent - 2) * file.fs->csize * FF_SECTOR_SIZE;
    int result = size > room ? FR_INT_ERR : FR_OK;
    std::unique_ptr<char[]> buffer;
    if (result == FR_OK) {
        buffer.reset(new (std::nothrow) char[size > 0 ? size : 1]);
        result = buffer ? read_all(file, buffer.get(), size) : FR_NOT_ENOUGH_CORE;
    }
    CloseFile(file);
    if (result != FR_OK) {
        last_error_code = result;
        return false;
    }
    // The destination is written only where the content has room.
    failed = CopySide::destination;
    if (!fits_over(dst, size)) return false;
    if (!OpenFile(dst, file, FA_WRITE | FA_CREATE_ALWAYS)) {
        last_error_code = last_result;
        return false;
    }
    result = write_all(file, buffer.get(), size);
    int closed = CloseFile(file);
    if (result == FR_OK) result = closed;
    if (result != FR_OK) {
        last_error_code = result;
        return false;
    }
    failed = CopySide::none;
    return true;
}

std::string FatFs::why_not_copied(int code, CopySide side, const std::string& dst) {
    if (code == ERR_NO_SPACE) return "not enough space on the floppy";
    if (code == ERR_FOLDER_BLOCKED) return "a file of that name is in the way";
    if (side == CopySide::source) return "it could not be read";
    // What lies at the destination tells why it could not be written.
    std::string why = "it could not be written";
    in_floppy(
        dst,
        [&](const std::string& p) {
            FILINFO info;
            FRESULT found = stat_entry(p, info);
            if (found == FR_OK && (info.fattrib & AM_DIR))
                why = "a folder of that name is in the way";
            else if (found == FR_OK && (info.fattrib & AM_RDO))
                why = "a read-only file of that name is in the way";
            else if (code == FR_DENIED) {
                DWORD free_clusters = 0;
                FATFS* volume = nullptr;
                bool full = f_getfree("0:", &free_clusters, &volume) == FR_OK && free_clusters == 0;
                why = full ? "not enough space on the floppy" : "there is no room for it in its folder";
            }
            return true;
        },
        true);
    return why;
}

bool FatFs::resolve_identity(const std::string& path, int& floppy, std::vector<std::string>& names, bool* exists_out) {
    std::string resolved, inside_path;
    bool inside = in_floppy(
        path,
        [&](const std::string& p) {
            resolved = current_path;
            inside_path = p;
            return true;
        },
        true);
    if (!inside) return false;
    floppy = floppy_of(resolved);
    // Each folder by the short name the floppy keeps for it, as far as the
    // folders exist; a name that does not exist is compared as written.
    names.clear();
    std::string walked;
    bool exists = true;
    for (const std::string& name : tokens_of(inside_path)) {
        if (name == "/" || name.empty()) continue;
        walked += "/" + name;
        FILINFO info;
        if (exists && stat_entry(walked, info) == FR_OK) {
            names.emplace_back(info.fname);
        } else {
            exists = false;
            names.push_back("?" + name);  // never equal to a short name, which has no "?"
        }
    }
    if (exists_out) *exists_out = exists;
    return true;
}

bool FatFs::IsSameEntry(std::string a, std::string b) {
    int floppy_a = 0, floppy_b = 0;
    std::vector<std::string> names_a, names_b;
    bool exists_a = false, exists_b = false;
    if (!resolve_identity(a, floppy_a, names_a, &exists_a) || !exists_a) return false;
    if (!resolve_identity(b, floppy_b, names_b, &exists_b) || !exists_b) return false;
    // Short names are unique within a folder, so equal chains name one entry.
    return floppy_a == floppy_b && names_a == names_b;
}

bool FatFs::CopyFolderInternal(std::string src, std::string dst, bool overwrite,
                               const std::function<bool(const std::string& src)>& after_file) {
    // The source must be a folder inside a floppy: anything else would list
    // the floppies, or nothing. A destination inside the source would keep
    // finding its own copies. Both copy nothing and create nothing.
    int src_floppy = 0, dst_floppy = 0;
    std::vector<std::string> src_names, dst_names;
    bool src_exists = false;
    if (!resolve_identity(src, src_floppy, src_names, &src_exists)) {
        last_error_code = FR_INVALID_PARAMETER;
        return false;
    }
    if (!src_exists || !IsDirectory(src)) {
        last_error_code = src_exists ? last_result : FR_NO_PATH;
        return false;
    }
    const bool dst_resolves = resolve_identity(dst, dst_floppy, dst_names);
    if (dst_resolves && src_floppy == dst_floppy && dst_names.size() >= src_names.size() &&
        std::equal(src_names.begin(), src_names.end(), dst_names.begin())) {
        last_error_code = FR_DENIED;  // as the module refuses a folder moved into itself
        return false;
    }

    // Folders the copy has listed or made: a damaged floppy can reach one
    // folder by several paths, or through itself, and the walk must never
    // go into the copies it makes.
    FolderSet seen;
    auto mark_seen = [&](const std::string& folder) {
        in_floppy(folder, [&](const std::string&) {
            FolderId id;
            if (CurrentFolderId(id)) seen.insert(id);
            return true;
        });
    };
    auto list = [&](const std::string& folder, std::vector<FILEINFO>& out) {
        SavedPath saved(*this);
        if (!resolve(folder, false)) {
            last_result = FR_INVALID_PARAMETER;
            return Listing::failed;
        }
        return list_folder(GetInFloppyPath(), out, &seen);
    };
    // Makes folder to (an existing one is merged into); false with the
    // module's result when there is no folder to copy into afterwards.
    auto make = [&](const std::string& to, int& code) {
        if (MakeDirectory(to)) return true;
        code = last_result;
        return code == FR_EXIST && IsDirectory(to);
    };

    // A file where the copy must go: overwriting replaces files, never a
    // file by a folder.
    if (CheckFileExists(dst)) {
        last_error_code = overwrite ? ERR_FOLDER_BLOCKED : ERR_TARGET_EXISTS;
        return false;
    }
    int code = FR_OK;
    bool made = make(dst, code);
    if (!dst_resolves || !made) {
        last_error_code = dst_resolves ? code : FR_INVALID_PARAMETER;
        return false;
    }
    mark_seen(dst);

    // The walk keeps its folders on a stack of its own, so that folders
    // nested as deep as a floppy allows are copied on a worker thread's
    // small stack too. Every failure leaves its entry out and the copy goes
    // on; the first one's code is the result. A file that exists while not
    // overwriting is skipped, which is no failure.
    struct Folder {
        std::string src, dst;
        std::vector<FILEINFO> entries;
        size_t next;
    };
    std::vector<Folder> stack(1, Folder{src, dst, {}, 0});
    Listing top = list(src, stack.back().entries);
    if (top != Listing::listed) {
        // Seen already: a damaged floppy whose source is the folder just made.
        last_error_code = top == Listing::failed ? last_result : FR_DENIED;
        return false;
    }
    int failure = FR_OK;
    std::vector<std::string> left_out;  // "path: why", in copying order
    size_t more = 0;                    // entries left out beyond those listed
    const size_t listed_at_most = 10;
    auto failed = [&](int c, const std::string& from, const std::string& why) {
        if (failure == FR_OK) failure = c;
        if (left_out.size() < listed_at_most)
            left_out.push_back(from + ": " + why);
        else
            ++more;
    };
    while (!stack.empty()) {
        Folder& here = stack.back();
        if (here.next == here.entries.size()) {
            stack.pop_back();
            continue;
        }
        const FILEINFO entry = here.entries[here.next++];
        if (entry.name == "." || entry.name == "..") continue;
        Folder inner{here.src + "/" + entry.name, here.dst + "/" + entry.name, {}, 0};
        if (!entry.is_directory) {
            CopySide side = CopySide::none;
            if (!copy_file(inner.src, inner.dst, overwrite, side) && last_error_code != ERR_TARGET_EXISTS) {
                const int c = last_error_code;
                failed(c, inner.src, why_not_copied(c, side, inner.dst));
            }
            if (after_file && !after_file(inner.src)) break;
            continue;
        }
        Listing listed = list(inner.src, inner.entries);
        if (listed == Listing::seen_before) continue;  // being copied already
        if (listed == Listing::failed) {
            failed(last_result, inner.src, why_not_copied(last_result, CopySide::source, inner.dst));
            continue;
        }
        if (CheckFileExists(inner.dst)) {
            failed(ERR_FOLDER_BLOCKED, inner.src, why_not_copied(ERR_FOLDER_BLOCKED, CopySide::destination, inner.dst));
            continue;
        }
        if (!make(inner.dst, code)) {
            failed(code, inner.src, why_not_copied(code, CopySide::destination, inner.dst));
            continue;
        }
        mark_seen(inner.dst);
        stack.push_back(std::move(inner));
    }
    if (failure != FR_OK) {
        last_error_string = "Could not copy everything in \"" + src + "\". Not copied:";
        for (const std::string& line : left_out) last_error_string += "\n" + line;
        if (more > 0) last_error_string += "\nand " + std::to_string(more) + " more";
        last_error_code = failure;
        return false;
    }
    return true;
}
