// The drive as quorin mount shows it: paths of the tree resolved to floppies
// and module paths, open files kept across floppy selections, and every
// operation in the FAT module's terms.
#include "mount.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "ffdisk.h"

namespace cli {
namespace {

// Room for a long name in code page 932: 255 characters of two bytes.
constexpr UINT kLongNameBytes = FF_MAX_LFN * 2 + 1;
// The longest name the kernel hands on (bytes of UTF-8).
constexpr size_t kNameMax = 255;

// The floppy a folder name at the top names: its number as the table's
// listing writes it ("0", "12"), below count; -1 for any other name.
int floppy_named(const std::string& name, int count) {
    if (name.empty() || name.size() > 4 || (name.size() > 1 && name[0] == '0')) return -1;
    for (char c : name)
        if (c < '0' || c > '9') return -1;
    const int n = std::stoi(name);
    return n < count ? n : -1;
}

// UTF-16 units of a UTF-8 name, as a long name counts them.
size_t utf16_units(const std::string& utf8) {
    size_t units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) == 0x80) continue;
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The name a listing shows for an entry the module reported.
std::string listed_name(const FILINFO& info) {
    return info.lfname && info.lfname[0] ? std::string(info.lfname) : std::string(info.fname);
}

bool is_dot(const std::string& name) { return name == "." || name == ".."; }

// A module result in errno's terms (negative).
int errno_of(int result) {
    switch (result) {
    case FR_OK: return 0;
    case FR_NO_FILE:
    case FR_NO_PATH: return -ENOENT;
    case FR_INVALID_NAME:
    case FR_INVALID_PARAMETER: return -EINVAL;
    case FR_DENIED: return -EACCES;
    case FR_EXIST: return -EEXIST;
    case FR_WRITE_PROTECTED: return -EROFS;
    case FR_NOT_ENOUGH_CORE: return -ENOMEM;
    case ERR_NO_SPACE: return -ENOSPC;
    default: return -EIO;
    }
}

// Whether a result tells of a fault of the drive or the floppy, which the
// log names, rather than of what the caller asked.
bool is_fault(int result) {
    return result == FR_DISK_ERR || result == FR_INT_ERR || result == FR_NOT_READY || result == FR_NO_FILESYSTEM ||
           result == FR_INVALID_DRIVE || result == FR_INVALID_OBJECT || result == FR_NOT_ENABLED;
}

// The module's path of a name in a folder.
std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

MountedDrive::Place MountedDrive::on_floppy(int n) {
    Place at;
    at.floppy = n;
    return at;
}

MountedDrive::MountedDrive(OpenDrive& drive, bool read_only, MountLog& log)
    : drive_(drive), fs_(drive.fs()), read_only_(read_only), log_(log), uid_(getuid()), gid_(getgid()),
      started_(time(nullptr)), floppies_(drive.fs().CountEntries()), said_unreadable_(floppies_, false) {}

std::string MountedDrive::Shown(const Place& at) const {
    if (at.floppy < 0) return DriveName(drive_.letter()) + "/";
    const std::string floppy = "/" + std::to_string(at.floppy);
    return DrivePath(drive_.letter(), at.path == "/" ? floppy : floppy + at.path);
}

int MountedDrive::Failed(const Place& at, int result) {
    if (is_fault(result)) log_.Say(Shown(at), ResultText(result));
    return errno_of(result);
}

// ---- Floppies and open files ----------------------------------------------------

int MountedDrive::Select(int n) {
    if (selected_ == n) return FR_OK;
    SyncOpenFiles();
    // Every module file open on the floppy selected so far belongs to that
    // selection; Attach takes it over again when its floppy comes back.
    ++generation_;
    selected_ = -1;
    if (!fs_.SetActivePartition(n)) return FR_INVALID_DRIVE;
    selected_ = n;
    return FR_OK;
}

int MountedDrive::SyncOpenFiles() {
    int result = FR_OK;
    for (auto& entry : open_) {
        OpenFile& open = *entry.second;
        if (open.gone || open.floppy != selected_ || open.generation != generation_) continue;
        if (!(open.file.flag & FIL_WRITTEN)) continue;
        const int r = f_sync(&open.file);
        if (r != FR_OK) {
            log_.Say(Shown(on_floppy(open.floppy)), "an open file could not be written out: " + ResultText(r));
            result = r;
        }
    }
    return result;
}

int MountedDrive::Attach(OpenFile& open) {
    if (open.gone) return -ESTALE;
    const int r = Select(open.floppy);
    if (r != FR_OK) return Failed(on_floppy(open.floppy), r);
    if (open.generation == generation_) return 0;
    const int back = f_reattach(&open.file);
    if (back != FR_OK) {
        log_.Say(Shown(on_floppy(open.floppy)), "an open file could not be taken up again: " + ResultText(back));
        return -EIO;
    }
    open.generation = generation_;
    return 0;
}

MountedDrive::OpenFile* MountedDrive::Find(uint64_t fh) {
    auto found = open_.find(fh);
    return found == open_.end() ? nullptr : found->second.get();
}

uint64_t MountedDrive::OpenAt(int floppy, const FIL& probe) {
    for (auto& entry : open_) {
        OpenFile& open = *entry.second;
        if (!open.gone && open.floppy == floppy && open.file.dir_sect == probe.dir_sect &&
            open.file.dir_ofs == probe.dir_ofs)
            return entry.first;
    }
    return 0;
}

// ---- Paths ----------------------------------------------------------------------

bool MountedDrive::ListedName(const std::string& folder, const std::string& name, std::string& listed) {
    DIR dir;
    if (f_opendir(&dir, folder.c_str()) != FR_OK) return false;
    std::unique_ptr<char[]> lfn(new char[kLongNameBytes]);
    FILINFO info{};
    info.lfname = lfn.get();
    info.lfsize = kLongNameBytes;
    while (f_readdir(&dir, &info) == FR_OK && info.fname[0] != 0) {
        const std::string entry = listed_name(info);
        if (cli::Shown(entry) == name || cli::Shown(info.fname) == name) {
            listed = cli::Shown(entry) == name ? entry : std::string(info.fname);
            return true;
        }
    }
    return false;
}

int MountedDrive::Resolve(const char* path, Place& at, bool making) {
    at = Place();
    std::vector<std::string> names;
    for (const char* p = path; *p;) {
        while (*p == '/') ++p;
        const char* end = p;
        while (*end && *end != '/') ++end;
        if (end > p) names.emplace_back(p, end);
        p = end;
    }
    if (names.empty()) return 0;
    for (const std::string& name : names)
        if (name.size() > kNameMax || utf16_units(name) > FF_MAX_LFN) return -ENAMETOOLONG;
    at.name = names.back();
    const int n = floppy_named(names[0], floppies_);
    if (n < 0) {
        if (names.size() > 1) return -ENOENT;
        at.top_name = true;
        return 0;
    }
    at.floppy = n;
    if (names.size() == 1) return 0;
    const int r = Select(n);
    if (r != FR_OK) return Failed(at, r);
    std::string folder = "/";
    for (size_t i = 1; i < names.size(); ++i) {
        const std::string& name = names[i];
        std::string system;
        bool converted = ToSystem(name, system);
        // A name with the stand-in for a byte that means nothing in code
        // page 932 is the entry that a listing shows so.
        std::string listed;
        if (name.find('%') != std::string::npos && ListedName(folder, name, listed)) {
            system = listed;
            converted = true;
        }
        // A name without a form in code page 932 names nothing on a floppy,
        // and a new entry cannot take it.
        if (!converted) {
            if (i + 1 < names.size() || !making) return -ENOENT;
            at.convertible = false;
            system = name;  // held only to tell the entry from its folder
        }
        folder = joined(folder, system);
    }
    at.path = folder;
    return 0;
}

int MountedDrive::CheckEmptyFolder(const Place& at) {
    DIR dir;
    int r = f_opendir(&dir, at.path.c_str());
    if (r != FR_OK) return Failed(at, r);
    FILINFO entry{};
    while ((r = f_readdir(&dir, &entry)) == FR_OK && entry.fname[0] != 0)
        if (!is_dot(entry.fname)) return -ENOTEMPTY;
    return r == FR_OK ? 0 : Failed(at, r);
}

int MountedDrive::CheckNewEntry(const Place& at) {
    if (!at.convertible) return -EINVAL;
    DWORD grow = 0;
    const int r = f_newentry(at.path.c_str(), &grow);
    // The folder cannot take another entry: the root's fixed entries are
    // all taken, or a folder has as many as it may.
    if (r == FR_DENIED) return -ENOSPC;
    if (r != FR_OK) return Failed(at, r);
    DWORD free = 0;
    FATFS* volume = nullptr;
    const int space = f_getfree("0:", &free, &volume);
    if (space != FR_OK) return Failed(at, space);
    return free < grow ? -ENOSPC : 0;
}

unsigned MountedDrive::Subfolders(const std::string& path) {
    DIR dir;
    if (f_opendir(&dir, path.c_str()) != FR_OK) return 0;
    FILINFO info{};
    unsigned count = 0;
    while (f_readdir(&dir, &info) == FR_OK && info.fname[0] != 0)
        if ((info.fattrib & AM_DIR) && !is_dot(info.fname)) ++count;
    return count;
}

void MountedDrive::FillFolder(struct stat* st, nlink_t links) {
    std::memset(st, 0, sizeof *st);
    st->st_mode = S_IFDIR | (Writable() ? 0755 : 0555);
    st->st_nlink = links;
    st->st_uid = uid_;
    st->st_gid = gid_;
    st->st_blksize = FF_SECTOR_SIZE;
    st->st_mtime = st->st_atime = st->st_ctime = started_;
}

// ---- Reading --------------------------------------------------------------------

int MountedDrive::GetAttr(const char* path, struct stat* st, const uint64_t* fh) {
    Place at;
    int r = Resolve(path, at);
    if (r != 0) return r;
    if (at.top_name) return -ENOENT;
    if (at.floppy < 0) {
        FillFolder(st, 2 + floppies_);
        return 0;
    }
    // A floppy that cannot be read shows as an empty folder.
    if (at.root()) {
        FillFolder(st, 2 + (Select(at.floppy) == FR_OK ? Subfolders("/") : 0));
        return 0;
    }
    if (fh) {
        OpenFile* open = Find(*fh);
        if (open && open->gone) return -ESTALE;
    }
    // The entries of open files say what they hold so far.
    SyncOpenFiles();
    FILINFO info{};
    r = f_stat(at.path.c_str(), &info);
    if (r != FR_OK) return Failed(at, r);
    const bool folder = (info.fattrib & AM_DIR) != 0;
    if (folder) {
        FillFolder(st, 2 + Subfolders(at.path));
    } else {
        std::memset(st, 0, sizeof *st);
        const bool read_only = (info.fattrib & AM_RDO) || !Writable();
        st->st_mode = S_IFREG | (read_only ? 0444 : 0644);
        st->st_nlink = 1;
        st->st_uid = uid_;
        st->st_gid = gid_;
        st->st_size = info.fsize;
        const FATFS* volume = f_registered(0);
        const DWORD cluster = volume && volume->csize ? volume->csize * FF_SECTOR_SIZE : FF_SECTOR_SIZE;
        st->st_blksize = cluster;
        st->st_blocks = static_cast<blkcnt_t>((info.fsize + cluster - 1) / cluster) * (cluster / 512);
    }
    st->st_mtime = st->st_atime = st->st_ctime = time_of_fat_stamp(info.fdate, info.ftime);
    return 0;
}

int MountedDrive::ReadDir(const char* path, const std::function<void(const std::string&, bool)>& add) {
    Place at;
    int r = Resolve(path, at);
    if (r != 0) return r;
    if (at.top_name) return -ENOENT;
    add(".", true);
    add("..", true);
    if (at.floppy < 0) {
        for (int n = 0; n < floppies_; ++n) add(std::to_string(n), true);
        return 0;
    }
    r = Select(at.floppy);
    DIR dir;
    if (r == FR_OK) r = f_opendir(&dir, at.path.c_str());
    if (r != FR_OK) {
        if (at.root()) {
            // Named once, when it is first found so.
            if (!said_unreadable_[at.floppy]) log_.Say(Shown(at), "cannot be read: " + ResultText(r));
            said_unreadable_[at.floppy] = true;
            return -EIO;
        }
        if (r == FR_NO_PATH) return -ENOTDIR;
        return Failed(at, r);
    }
    std::unique_ptr<char[]> lfn(new char[kLongNameBytes]);
    FILINFO info{};
    info.lfname = lfn.get();
    info.lfsize = kLongNameBytes;
    // A read error ends the listing early; what was read stands.
    while ((r = f_readdir(&dir, &info)) == FR_OK && info.fname[0] != 0) {
        std::string name = cli::Shown(listed_name(info));
        if (is_dot(name)) continue;
        // A long name longer than the kernel takes goes by its short name,
        // which opens it as well.
        if (name.size() > kNameMax) name = cli::Shown(info.fname);
        add(name, (info.fattrib & AM_DIR) != 0);
    }
    if (r != FR_OK) Failed(at, r);
    return 0;
}

int MountedDrive::Open(const char* path, int flags, uint64_t& fh) {
    Place at;
    int r = Resolve(path, at);
    if (r != 0) return r;
    if (at.top_name) return -ENOENT;
    if (at.floppy < 0 || at.root()) return -EISDIR;
    const bool write = (flags & O_ACCMODE) != O_RDONLY;
    if (write && read_only_) return -EROFS;
    FIL probe;
    r = f_open(&probe, at.path.c_str(), static_cast<BYTE>(FA_READ | (write ? FA_WRITE : 0)));
    if (r == FR_NO_FILE) {
        FILINFO info{};
        if (f_stat(at.path.c_str(), &info) == FR_OK && (info.fattrib & AM_DIR)) return -EISDIR;
    }
    if (r != FR_OK) return Failed(at, r);
    fh = OpenAt(at.floppy, probe);
    OpenFile* open = Find(fh);
    if (open) {
        r = Attach(*open);
        if (r != 0) return r;
        // The file as it is open already holds the truth; a first opener
        // that only read gives way to one that writes, as nothing was
        // written through it.
        if (write && !open->writable) {
            open->file = probe;
            open->writable = true;
            open->generation = generation_;
        }
    } else {
        std::unique_ptr<OpenFile> made(new OpenFile);
        made->floppy = at.floppy;
        made->file = probe;
        made->generation = generation_;
        made->writable = write;
        open = made.get();
        fh = next_handle_++;
        open_.emplace(fh, std::move(made));
    }
    ++open->handles;
    if (write && (flags & O_TRUNC)) {
        r = fs_.ResizeFile(open->file, 0);
        if (r != FR_OK) {
            Release(fh);
            return Failed(at, r);
        }
    }
    return 0;
}

int MountedDrive::Read(uint64_t fh, char* buffer, size_t size, off_t offset) {
    OpenFile* open = Find(fh);
    if (!open) return -EBADF;
    int r = Attach(*open);
    if (r != 0) return r;
    if (offset < 0) return -EINVAL;
    if (static_cast<uint64_t>(offset) >= f_size(&open->file)) return 0;
    UINT done = 0;
    r = fs_.ReadAt(open->file, static_cast<DWORD>(offset), buffer, static_cast<UINT>(size), done);
    if (r != FR_OK) return Failed(on_floppy(open->floppy), r);
    return static_cast<int>(done);
}

// ---- Writing --------------------------------------------------------------------

int MountedDrive::Create(const char* path, mode_t mode, uint64_t& fh) {
    Place at;
    int r = Resolve(path, at, true);
    if (r != 0) return r;
    if (at.floppy < 0 || at.root()) return -EPERM;
    if (read_only_) return -EROFS;
    if (!at.convertible) return -EINVAL;
    std::unique_ptr<OpenFile> made(new OpenFile);
    r = f_open(&made->file, at.path.c_str(), FA_CREATE_NEW | FA_READ | FA_WRITE);
    if (r == FR_DENIED) return -ENOSPC;
    if (r != FR_OK) return Failed(at, r);
    made->floppy = at.floppy;
    made->generation = generation_;
    made->writable = true;
    made->handles = 1;
    // Written through the open file, a file made without a write bit is
    // read-only from then on, as the bit shows.
    if (!(mode & S_IWUSR)) {
        f_sync(&made->file);
        f_chmod(at.path.c_str(), AM_RDO, AM_RDO);
    }
    fh = next_handle_++;
    open_.emplace(fh, std::move(made));
    return 0;
}

int MountedDrive::Write(uint64_t fh, const char* buffer, size_t size, off_t offset) {
    if (read_only_) return -EROFS;
    OpenFile* open = Find(fh);
    if (!open) return -EBADF;
    int r = Attach(*open);
    if (r != 0) return r;
    if (offset < 0) return -EINVAL;
    if (static_cast<uint64_t>(offset) + size > 0xFFFFFFFFull) return -EFBIG;
    UINT done = 0;
    r = fs_.WriteAt(open->file, static_cast<DWORD>(offset), buffer, static_cast<UINT>(size), done);
    if (r != FR_OK) return Failed(on_floppy(open->floppy), r);
    if (done == 0 && size > 0) return -ENOSPC;
    return static_cast<int>(done);
}

int MountedDrive::Flush(uint64_t fh) {
    OpenFile* open = Find(fh);
    if (!open) return -EBADF;
    if (open->gone || !(open->file.flag & FIL_WRITTEN)) return 0;
    int r = Attach(*open);
    if (r != 0) return r;
    r = f_sync(&open->file);
    if (r != FR_OK) return Failed(on_floppy(open->floppy), r);
    return 0;
}

int MountedDrive::Release(uint64_t fh) {
    OpenFile* open = Find(fh);
    if (!open) return -EBADF;
    if (--open->handles > 0) return 0;
    int r = 0;
    if (!open->gone) {
        r = Attach(*open);
        if (r == 0) {
            const int closed = f_close(&open->file);
            if (closed != FR_OK) r = Failed(on_floppy(open->floppy), closed);
        }
    }
    open_.erase(fh);
    return r;
}

int MountedDrive::Fsync(uint64_t fh) {
    int r = Flush(fh);
    if (r != 0) return r;
    return fs_.get_diskio()->Sync() == 0 ? 0 : -EIO;
}

int MountedDrive::FsyncDir(const char* path) {
    Place at;
    int r = Resolve(path, at);
    if (r != 0) return r;
    if (at.floppy >= 0 && Select(at.floppy) == FR_OK && SyncOpenFiles() != FR_OK) return -EIO;
    return fs_.get_diskio()->Sync() == 0 ? 0 : -EIO;
}

int MountedDrive::Truncate(const char* path, off_t size, const uint64_t* fh) {
    if (read_only_) return -EROFS;
    if (size < 0) return -EINVAL;
    if (static_cast<uint64_t>(size) > 0xFFFFFFFFull) return -EFBIG;
    OpenFile* open = fh ? Find(*fh) : nullptr;
    Place at;
    if (open) {
        at.floppy = open->floppy;
    } else {
        int r = Resolve(path, at);
        if (r != 0) return r;
        if (at.top_name) return -ENOENT;
        if (at.floppy < 0 || at.root()) return -EISDIR;
        FIL probe;
        r = f_open(&probe, at.path.c_str(), FA_READ | FA_WRITE);
        if (r != FR_OK) return Failed(at, r);
        open = Find(OpenAt(at.floppy, probe));
        if (!open) {
            r = fs_.ResizeFile(probe, static_cast<DWORD>(size));
            const int closed = f_close(&probe);
            if (r == FR_OK) r = closed;
            return r == FR_OK ? 0 : Failed(at, r);
        }
        r = Attach(*open);
        if (r != 0) return r;
        // Open only for reading so far: the file is cut through the probe,
        // which then stands for it, as nothing was written through it.
        if (!open->writable) {
            open->file = probe;
            open->writable = true;
        }
    }
    int r = Attach(*open);
    if (r != 0) return r;
    if (!open->writable) return -EBADF;
    r = fs_.ResizeFile(open->file, static_cast<DWORD>(size));
    return r == FR_OK ? 0 : Failed(at, r);
}

int MountedDrive::Mkdir(const char* path) {
    Place at;
    int r = Resolve(path, at, true);
    if (r != 0) return r;
    if (at.floppy < 0 || at.root()) return -EPERM;
    if (read_only_) return -EROFS;
    if (!at.convertible) return -EINVAL;
    // No cluster for the new folder, or no room for its entry.
    r = f_mkdir(at.path.c_str());
    if (r == FR_DENIED) return -ENOSPC;
    return r == FR_OK ? 0 : Failed(at, r);
}

int MountedDrive::Unlink(const char* path) {
    Place at;
    int r = Resolve(path, at);
    if (r != 0) return r;
    if (at.floppy < 0 || at.root()) return -EPERM;
    if (read_only_) return -EROFS;
    // What the file's open handles wrote so far goes into its entry, whose
    // clusters are freed with it.
    SyncOpenFiles();
    FILINFO info{};
    r = f_stat(at.path.c_str(), &info);
    if (r != FR_OK) return Failed(at, r);
    if (info.fattrib & AM_DIR) return -EISDIR;
    FIL probe;
    OpenFile* open = f_open(&probe, at.path.c_str(), FA_READ) == FR_OK ? Find(OpenAt(at.floppy, probe)) : nullptr;
    // A read-only file goes as any other, as on a PC's file system the
    // folder's write permission decides.
    if (info.fattrib & AM_RDO) f_chmod(at.path.c_str(), 0, AM_RDO);
    r = f_unlink(at.path.c_str());
    if (r != FR_OK) return Failed(at, r);
    if (open) open->gone = true;
    return 0;
}

int MountedDrive::Rmdir(const char* path) {
    Place at;
    int r = Resolve(path, at);
    if (r != 0) return r;
    if (at.floppy < 0 || at.root()) return -EPERM;
    if (read_only_) return -EROFS;
    FILINFO info{};
    r = f_stat(at.path.c_str(), &info);
    if (r != FR_OK) return Failed(at, r);
    if (!(info.fattrib & AM_DIR)) return -ENOTDIR;
    r = CheckEmptyFolder(at);
    if (r != 0) return r;
    if (info.fattrib & AM_RDO) f_chmod(at.path.c_str(), 0, AM_RDO);
    r = f_unlink(at.path.c_str());
    if (r == FR_DENIED) return -EBUSY;
    return r == FR_OK ? 0 : Failed(at, r);
}

int MountedDrive::Rename(const char* from_path, const char* to_path, unsigned flags) {
    Place from, to;
    int r = Resolve(from_path, from);
    if (r != 0) return r;
    r = Resolve(to_path, to, true);
    if (r != 0) return r;
    if (from.top_name) return -ENOENT;
    if (from.floppy < 0 || from.root() || to.floppy < 0 || to.root()) return -EPERM;
    if (from.floppy != to.floppy) return -EXDEV;
    if (read_only_) return -EROFS;
    if (flags & RENAME_EXCHANGE) return -EINVAL;
    if (!to.convertible) return -EINVAL;
    // Resolving the second path may have selected the floppy anew.
    r = Select(from.floppy);
    if (r != FR_OK) return Failed(from, r);
    SyncOpenFiles();
    FILINFO source{};
    r = f_stat(from.path.c_str(), &source);
    if (r != FR_OK) return Failed(from, r);
    FIL probe;
    OpenFile* moved = !(source.fattrib & AM_DIR) && f_open(&probe, from.path.c_str(), FA_READ) == FR_OK
                          ? Find(OpenAt(from.floppy, probe))
                          : nullptr;
    FILINFO target{};
    if (f_stat(to.path.c_str(), &target) != FR_OK) {
        r = CheckNewEntry(to);
        if (r != 0) return r;
    }
    r = f_rename(from.path.c_str(), to.path.c_str());
    if (r == FR_EXIST) {
        // Another entry has the name: it is replaced, as rename(2) replaces.
        if (flags & RENAME_NOREPLACE) return -EEXIST;
        const bool folder = (source.fattrib & AM_DIR) != 0;
        if (folder && !(target.fattrib & AM_DIR)) return -ENOTDIR;
        if (!folder && (target.fattrib & AM_DIR)) return -EISDIR;
        OpenFile* replaced = nullptr;
        if (folder) {
            r = CheckEmptyFolder(to);
            if (r != 0) return r;
        } else {
            FIL old;
            if (f_open(&old, to.path.c_str(), FA_READ) == FR_OK) replaced = Find(OpenAt(to.floppy, old));
        }
        if (target.fattrib & AM_RDO) f_chmod(to.path.c_str(), 0, AM_RDO);
        r = f_unlink(to.path.c_str());
        if (r != FR_OK) return Failed(to, r);
        if (replaced) replaced->gone = true;
        r = f_rename(from.path.c_str(), to.path.c_str());
    }
    // A folder cannot go into itself or below itself.
    if (r == FR_DENIED) return -EINVAL;
    if (r != FR_OK) return Failed(from, r);
    if (moved) {
        // The entry moved: the open file follows it to its new place.
        r = f_open(&moved->file, to.path.c_str(), static_cast<BYTE>(FA_READ | (moved->writable ? FA_WRITE : 0)));
        moved->generation = generation_;
        if (r != FR_OK) {
            moved->gone = true;
            log_.Say(Shown(to), "the open file could not follow its new name: " + ResultText(r));
        }
    }
    return 0;
}

int MountedDrive::Utimens(const char* path, const struct timespec times[2]) {
    Place at;
    int r = Resolve(path, at);
    if (r != 0) return r;
    if (at.top_name) return -ENOENT;
    // The top and a floppy's root have no entry to keep a time in.
    if (at.floppy < 0 || at.root()) return 0;
    if (read_only_) return -EROFS;
    if (times && times[1].tv_nsec == UTIME_OMIT) return 0;
    const time_t when = !times || times[1].tv_nsec == UTIME_NOW ? time(nullptr) : times[1].tv_sec;
    // An open file's changes go out first, or they would stamp it anew.
    SyncOpenFiles();
    FILINFO stamp{};
    fat_stamp_of(when, stamp.fdate, stamp.ftime);
    r = f_utime(at.path.c_str(), &stamp);
    return r == FR_OK ? 0 : Failed(at, r);
}

int MountedDrive::Chmod(const char* path, mode_t mode) {
    Place at;
    int r = Resolve(path, at);
    if (r != 0) return r;
    if (at.top_name) return -ENOENT;
    if (at.floppy < 0 || at.root()) return 0;
    if (read_only_) return -EROFS;
    FILINFO info{};
    r = f_stat(at.path.c_str(), &info);
    if (r != FR_OK) return Failed(at, r);
    // A file's owner write bit is its read-only attribute; the other bits
    // have no place on a floppy.
    if (info.fattrib & AM_DIR) return 0;
    r = f_chmod(at.path.c_str(), (mode & S_IWUSR) ? 0 : AM_RDO, AM_RDO);
    return r == FR_OK ? 0 : Failed(at, r);
}

int MountedDrive::Chown(uid_t uid, gid_t gid) {
    if (read_only_) return -EROFS;
    // Every entry belongs to the user who mounted the drive.
    if ((uid != static_cast<uid_t>(-1) && uid != uid_) || (gid != static_cast<gid_t>(-1) && gid != gid_))
        return -EPERM;
    return 0;
}

int MountedDrive::Statfs(const char* path, struct statvfs* st) {
    Place at;
    int r = Resolve(path, at);
    if (r != 0) return r;
    std::memset(st, 0, sizeof *st);
    st->f_bsize = st->f_frsize = FF_SECTOR_SIZE;
    st->f_namemax = kNameMax;
    // The top counts the whole drive, a floppy's folders their floppy.
    const int first = at.floppy < 0 ? 0 : at.floppy;
    const int last = at.floppy < 0 ? floppies_ : at.floppy + 1;
    for (int n = first; n < last; ++n) {
        if (Select(n) != FR_OK) continue;
        DWORD free = 0;
        FATFS* volume = nullptr;
        if (f_getfree("0:", &free, &volume) != FR_OK || !volume) continue;
        st->f_blocks += static_cast<fsblkcnt_t>(volume->n_fatent - 2) * volume->csize;
        st->f_bfree += static_cast<fsblkcnt_t>(free) * volume->csize;
    }
    st->f_bavail = st->f_bfree;
    if (read_only_) st->f_flag |= ST_RDONLY;
    return 0;
}

int MountedDrive::Finish() {
    int result = 0;
    for (auto& entry : open_) {
        OpenFile& open = *entry.second;
        if (open.gone || !(open.file.flag & FIL_WRITTEN)) continue;
        if (Attach(open) != 0 || f_sync(&open.file) != FR_OK) result = -EIO;
    }
    if (SyncOpenFiles() != FR_OK) result = -EIO;
    if (fs_.get_diskio()->Sync() != 0) {
        log_.Say(DriveName(drive_.letter()), "the drive did not take what was written");
        result = -EIO;
    }
    return result;
}

}  // namespace cli
