// Copying floppy files and folders into PC folders. The PC side is worked
// through folder descriptors: each PC folder of the copy is opened once,
// without following a link, and everything in it is made relative to it.
#include "pc_copy.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "fatfs.h"
#include "internal.h"

namespace {

// Why a copy failed, as the front ends pass it on.
const char* const kNotOpened = "it could not be opened on the floppy";
const char* const kNotRead = "it could not be read in full from the floppy";
const char* const kNotListed = "the folder could not be read from the floppy";
const char* const kNotWritten = "it could not be written in full to the destination folder";
const char* const kNoFolder = "its folder on the PC could not be opened or made";
const char* const kNoFile = "no file can be made for it in the destination folder";
const char* const kFolderInWay = "a folder of that name is in the way";
const char* const kOtherInWay = "something other than a file of that name is in the way";
const char* const kReadOnly = "the PC file of that name may not be written";
const char* const kNotPlaced = "it could not take its name in the destination folder";
const char* const kTaken = "another file of this copy has already been written under the same PC name";
const char* const kAgain = "it leads to a folder that this copy has gone into already (the floppy's folders are damaged)";
const char* const kLink = "a link of that name is in the destination folder, and a copy does not follow links";

// Closes a descriptor on every exit.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

// Closes an open floppy file on every exit.
struct OpenFloppyFile {
    FatFs& fs;
    FIL& file;
    ~OpenFloppyFile() { fs.CloseFile(file); }
};

// The PC name for an entry: pc_name when given, else the entry's own name
// (an absolute path's last name) as a PC name. False for a name that would
// lead out of the PC folder or name nothing in it (empty, ".", "..", or
// holding the host's separator "/"); from the floppy, such names come only
// from a damaged one.
bool pc_name_of(const std::string& entry_name, const std::string& pc_name, std::string& out) {
    if (!pc_name.empty()) {
        out = pc_name;
    } else {
        // "/" is never the second byte of a double-byte character.
        const bool absolute = !entry_name.empty() && entry_name[0] == '/';
        out = host::pc_name_from_floppy(absolute ? entry_name.substr(entry_name.rfind('/') + 1) : entry_name);
    }
    if (out.empty() || out == "." || out == "..") return false;
    return out.find('/') == std::string::npos;
}

}  // namespace

void PcCopy::File(const std::string& pc_folder, const FILEINFO& entry, const std::string& pc_name) {
    if (entry.is_directory) return;
    // The folder the user chose may be reached through a link: that is the
    // user's choice.
    Descriptor dir{pc_folder.empty() ? -1 : open(pc_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    copy_file(dir.fd, pc_folder, entry, pc_name);
}

void PcCopy::Folder(const std::string& pc_folder, const FILEINFO& entry, const std::string& pc_name) {
    if (!entry.is_directory) return;
    Descriptor dir{pc_folder.empty() ? -1 : open(pc_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    seen_.clear();
    copy_folder(dir.fd, pc_folder, entry, pc_name);
}

void PcCopy::copy_file(int dir, const std::string& dir_path, const FILEINFO& entry, const std::string& pc_name) {
    if (stop()) return;
    std::string name;
    if (!pc_name_of(entry.name, pc_name, name)) {
        fail(PcCopyFailure::Kind::bad_name, entry, dir_path, "the name cannot be used for a file on the PC");
        return;
    }
    const std::string pc_path = host::pc_join(dir_path, name);
    // All of the floppy file first, so that nothing on the PC changes, and
    // nothing is asked, for a file that cannot be read.
    std::vector<char> content;
    {
        FIL file;
        if (!fs_.OpenFile(entry.name, file, FA_READ)) {
            fail(PcCopyFailure::Kind::not_opened, entry, pc_path, kNotOpened);
            return;
        }
        OpenFloppyFile open_file{fs_, file};
        // A floppy file is never larger than its floppy: a directory entry
        // that says so is damaged, and its chain could only repeat itself.
        const unsigned size = fs_.GetFileSize(file);
        const bool absolute = !entry.name.empty() && entry.name[0] == '/';
        const PartitionEntry* slot = fs_.GetEntry(floppy_of(absolute ? entry.name : fs_.GetPath()));
        const uint64_t floppy =
            static_cast<uint64_t>(slot ? slot->sector_count : 0) * fs_.GetDiskGeometry()->bytes_per_sector;
        if (size > floppy) {
            fail(PcCopyFailure::Kind::not_read, entry, pc_path, kNotRead);
            return;
        }
        content.resize(size);
        if (size > 0 && !fs_.ReadFile(file, content.data(), size)) {
            fail(PcCopyFailure::Kind::not_read, entry, pc_path, kNotRead);
            return;
        }
    }
    if (dir < 0) {
        fail(PcCopyFailure::Kind::not_created, entry, pc_path, kNoFolder);
        return;
    }
    // What lies at the name decides: nothing, a file or a link to be asked
    // about, or something no file may replace.
    struct stat there;
    if (fstatat(dir, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        const char* refused = nullptr;
        if (written_.count({there.st_dev, there.st_ino}))
            refused = kTaken;
        else if (S_ISDIR(there.st_mode))
            refused = kFolderInWay;
        else if (!S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode))
            refused = kOtherInWay;
        else if (S_ISREG(there.st_mode) && faccessat(dir, name.c_str(), W_OK, 0) != 0)
            refused = kReadOnly;
        if (refused) {
            fail(refused == kTaken ? PcCopyFailure::Kind::name_taken : PcCopyFailure::Kind::not_created, entry,
                 pc_path, refused);
            return;
        }
        if (!listener_.Replace(pc_path)) return;
    } else if (errno != ENOENT) {
        fail(PcCopyFailure::Kind::not_created, entry, pc_path, kNoFile);
        return;
    }

    host::PcFileWriter out;
    const size_t size = content.size();
    switch (out.Open(dir, name, size)) {
    case host::PcFileWriter::kStarted: break;
    case host::PcFileWriter::kRefused: fail(PcCopyFailure::Kind::not_created, entry, pc_path, kNoFile); return;
    case host::PcFileWriter::kNoRoom: fail(PcCopyFailure::Kind::not_written, entry, pc_path, kNotWritten); return;
    }
    struct stat made;
    if ((size > 0 && std::fwrite(content.data(), 1, size, out.Stream()) != size) ||
        fstat(fileno(out.Stream()), &made) != 0) {
        out.Abandon();
        fail(PcCopyFailure::Kind::not_written, entry, pc_path, kNotWritten);
        return;
    }
    // A full PC disk may show only when the last bytes go out.
    switch (out.Finish()) {
    case host::PcFileWriter::kPlaced: break;
    case host::PcFileWriter::kUnwritten: fail(PcCopyFailure::Kind::not_written, entry, pc_path, kNotWritten); return;
    case host::PcFileWriter::kUnplaced: fail(PcCopyFailure::Kind::not_created, entry, pc_path, kNotPlaced); return;
    }
    written_.insert({made.st_dev, made.st_ino});
    listener_.Copied(pc_path, size);
}

void PcCopy::copy_folder(int dir, const std::string& dir_path, const FILEINFO& entry, const std::string& pc_name) {
    if (stop()) return;
    std::string name;
    if (!pc_name_of(entry.name, pc_name, name)) {
        fail(PcCopyFailure::Kind::bad_name, entry, dir_path, "the name cannot be used for a folder on the PC");
        return;
    }
    const std::string target = host::pc_join(dir_path, name);
    // The floppy folder first: one that cannot be read is a failure, and
    // nothing is made for it on the PC. A floppy that cannot be selected
    // answers with the floppy list, which is no listing of it either.
    const std::string place = fs_.GetPath();  // where the caller's next entry lies
    std::vector<FILEINFO> entries;
    if (!fs_.ReadDirectory(entry.name, entries, true) || fs_.GetPath().size() <= 1) {
        fs_.ChangeDirectory(place);
        fail(PcCopyFailure::Kind::not_listed, entry, target, kNotListed);
        return;
    }
    // A folder gone into already, by another entry or as one that holds
    // it, is copied once, where the copy first met it.
    if (!first_visit()) {
        fs_.ChangeDirectory(place);
        fail(PcCopyFailure::Kind::folder_again, entry, target, kAgain);
        return;
    }
    // A folder that exists is used and filled; one that cannot be made or
    // opened makes each file inside fail.
    Descriptor inner{-1};
    if (dir >= 0) {
        (void)mkdirat(dir, name.c_str(), 0777);
        inner.fd = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat there;
        if (inner.fd < 0 && fstatat(dir, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(there.st_mode)) {
            fs_.ChangeDirectory(place);
            fail(PcCopyFailure::Kind::link_in_way, entry, target, kLink);
            return;
        }
    }
    for (const FILEINFO& below : entries) {
        if (below.name == "." || below.name == "..") continue;
        if (below.is_directory)
            copy_folder(inner.fd, target, below, "");
        else
            copy_file(inner.fd, target, below, "");
    }
    fs_.ChangeDirectory(place);
}

void PcCopy::fail(PcCopyFailure::Kind kind, const FILEINFO& entry, const std::string& pc_path, const char* why) {
    const bool absolute = !entry.name.empty() && entry.name[0] == '/';
    const std::string here = fs_.GetPath();
    std::string floppy_path = entry.name;
    if (!absolute) floppy_path = (here.empty() || here.back() != '/' ? here + "/" : here) + entry.name;
    listener_.Failed(PcCopyFailure{kind, entry.name, floppy_path, pc_path, why});
}

bool PcCopy::stop() {
    if (!stopped_) stopped_ = listener_.StopRequested();
    return stopped_;
}

bool PcCopy::first_visit() {
    FatFs::FolderId id;
    return fs_.CurrentFolderId(id) && seen_.insert(id).second;
}
