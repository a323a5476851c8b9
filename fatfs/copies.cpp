// Copying PC files onto the floppies, and files and folders within the drive.
#include <cstdio>
#include <memory>
#include <new>

#include "fatfs.h"
#include "internal.h"

namespace {

// Folders nest at most this deep below a floppy's root: every level costs at
// least two characters of a FAT path's 260.
constexpr int kMaxFolderDepth = 130;

// The floppy number of a resolved path ("/03/a" gives 3).
int floppy_of(const std::string& resolved) {
    size_t end = resolved.find('/', 1);
    std::string token = resolved.substr(1, end == std::string::npos ? end : end - 1);
    return static_cast<int>(static_cast<uint32_t>(StrToU64(token, 10)));
}

// Closes a PC file on every exit.
struct PcFile {
    FILE* f;
    ~PcFile() {
        if (f) std::fclose(f);
    }
};

}  // namespace

bool FatFs::CopyFileToFloppy(std::string pc_file, std::string dest, bool overwrite) {
    return in_floppy(dest, [&](const std::string&) {
        if (!overwrite) {
            // The entry with the PC file's name in the destination's folder.
            if (CheckFileExists("../" + path_get_filename(pc_file))) {
                last_error_code = ERR_TARGET_EXISTS;
                return false;
            }
        }
        PcFile source{host::pc_fopen(pc_file, "rb")};
        if (!source.f) {
            last_error_string = "Could not open file";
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
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[size > 0 ? size : 1]);
        if (!buffer || fseeko(source.f, 0, SEEK_SET) != 0 || std::fread(buffer.get(), 1, size, source.f) != size) {
            last_error_string = "Could not read file";
            return false;
        }
        std::fclose(source.f);
        source.f = nullptr;

        FIL file;
        if (!OpenFile(GetPath(), file, FA_WRITE | FA_CREATE_ALWAYS)) {
            last_error_string =
                "Could not create a file. Make sure that a file with the same file name does not exist: " +
                GetInFloppyPath();
            return false;
        }
        if (!WriteFile(file, buffer.get(), static_cast<unsigned>(size))) {
            last_error_string = "Could not write to file. Make sure that there is enough space on the floppy disk";
            CloseFile(file);
            return false;
        }
        CloseFile(file);
        return true;
    });
}

bool FatFs::CopyFileInternal(std::string src, std::string dst, bool overwrite) {
    if (CheckFileExists(dst) && !overwrite) {
        last_error_code = ERR_TARGET_EXISTS;
        return false;
    }
    // The source is read whole and closed before the destination is named, so
    // the two may lie on different floppies.
    FIL file;
    if (!OpenFile(src, file, FA_READ)) return false;
    // The size comes from the floppy's directory entry: a damaged one may
    // claim up to 4 GiB, which need not be there to have.
    unsigned size = GetFileSize(file);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size > 0 ? size : 1]);
    if (!buffer || !ReadFile(file, buffer.get(), size)) {
        CloseFile(file);
        return false;
    }
    CloseFile(file);
    if (!OpenFile(dst, file, FA_WRITE | FA_CREATE_ALWAYS)) return false;
    if (!WriteFile(file, buffer.get(), size)) {
        CloseFile(file);
        return false;
    }
    CloseFile(file);
    return true;
}

bool FatFs::resolve_identity(const std::string& path, int& floppy, std::vector<std::string>& names, bool* exists_out) {
    std::string resolved, inside_path;
    bool inside = in_floppy(path, [&](const std::string& p) {
        resolved = current_path;
        inside_path = p;
        return true;
    });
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
        info.lfname = nullptr;
        info.lfsize = 0;
        if (exists && f_stat(walked.c_str(), &info) == FR_OK) {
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

bool FatFs::CopyFolderInternal(std::string src, std::string dst, bool overwrite) {
    // A source that is not a folder inside a floppy would list the floppies,
    // and a destination inside the source would keep finding its own copies:
    // both copy nothing.
    int src_floppy = 0, dst_floppy = 0;
    std::vector<std::string> src_names, dst_names;
    if (!resolve_identity(src, src_floppy, src_names)) return false;
    if (resolve_identity(dst, dst_floppy, dst_names) && src_floppy == dst_floppy &&
        dst_names.size() >= src_names.size() && std::equal(src_names.begin(), src_names.end(), dst_names.begin()))
        return false;
    FolderSet seen;
    return copy_folder(src, dst, overwrite, 0, seen);
}

bool FatFs::visited(const std::string& path, FolderSet& seen) {
    bool again = false;
    in_floppy(path, [&](const std::string& p) {
        DIR dir;
        if (f_opendir(&dir, p.c_str()) == FR_OK) again = !seen.insert({floppy_of(current_path), dir.sclust}).second;
        return true;
    });
    return again;
}

bool FatFs::copy_folder(const std::string& src, const std::string& dst, bool overwrite, int depth,
                        FolderSet& seen) {
    // A folder that is being copied already is left out.
    if (visited(src, seen)) return false;
    if (CheckFileExists(dst) && !overwrite) {
        last_error_code = ERR_TARGET_EXISTS;
        return false;
    }
    MakeDirectory(dst);  // an existing folder is merged into
    // src lies inside a floppy: the first call made sure, and the names it
    // lists never lead out of it.
    std::vector<FILEINFO> entries;
    ReadDirectory(src, entries, false);
    for (const FILEINFO& entry : entries) {
        if (entry.name == "." || entry.name == "..") continue;
        std::string from = src + "/" + entry.name;
        std::string to = dst + "/" + entry.name;
        // A file that exists is skipped when not overwriting; any other
        // failure leaves that entry out.
        if (entry.is_directory) {
            if (depth < kMaxFolderDepth) copy_folder(from, to, overwrite, depth + 1, seen);
        } else {
            CopyFileInternal(from, to, overwrite);
        }
    }
    return true;
}
