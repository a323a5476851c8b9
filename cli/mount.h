// quorin mount: every floppy of a drive as a folder of one tree that every
// program of the PC reads and writes, through FUSE (Debian's libfuse3).
//
// The tree: the mount point holds one folder per floppy, named by its number
// as quorin's paths name it ("3" is E:/3), and each holds that floppy's
// folders and files, under their names as quorin shows them (UTF-8, with the
// %XX stand-in for bytes that mean nothing in code page 932).
//
// The FAT module and the libraries are not thread-safe: FUSE runs single-
// threaded, so every call below comes from one thread, one at a time.
#pragma once

#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli.h"

namespace cli {

// Where the mount's messages go: standard error while it runs in the
// foreground, else a log file (--log FILE) or syslog.
class MountLog {
public:
    ~MountLog();
    // Lines go to standard error (the default).
    void ToStandardError();
    // Lines are appended to the file open as fd (the log takes it over).
    void ToFile(int fd);
    // Lines go to syslog, as "quorin[PID]: ...".
    void ToSyslog();
    // Writes "quorin: WHAT: WHY" as one line.
    void Say(const std::string& what, const std::string& why);

private:
    int fd_ = -1;          // the log file, or -1
    bool syslog_ = false;  // lines go to syslog
};

// The drive as the mount shows it: one FUSE operation a call, each giving 0
// (or a byte count) or minus an errno value.
class MountedDrive {
public:
    // drive is open under its lock (exclusive, or shared when read_only)
    // with a valid table, on a drive of 512-byte sectors.
    MountedDrive(OpenDrive& drive, bool read_only, MountLog& log);
    MountedDrive(const MountedDrive&) = delete;
    MountedDrive& operator=(const MountedDrive&) = delete;

    int GetAttr(const char* path, struct stat* st, const uint64_t* fh);
    // Calls add with each name of a folder (".", ".." first) and whether it
    // names a folder.
    int ReadDir(const char* path, const std::function<void(const std::string& name, bool folder)>& add);
    int Open(const char* path, int flags, uint64_t& fh);
    int Create(const char* path, mode_t mode, uint64_t& fh);
    int Read(uint64_t fh, char* buffer, size_t size, off_t offset);
    int Write(uint64_t fh, const char* buffer, size_t size, off_t offset);
    // A close(2) of the file: its data and folder entry go out to the drive.
    int Flush(uint64_t fh);
    // The last close of the file.
    int Release(uint64_t fh);
    // As Flush, and the drive is asked to hold all of it before it returns.
    int Fsync(uint64_t fh);
    int FsyncDir(const char* path);
    int Truncate(const char* path, off_t size, const uint64_t* fh);
    int Mkdir(const char* path);
    int Unlink(const char* path);
    int Rmdir(const char* path);
    int Rename(const char* from, const char* to, unsigned flags);
    int Utimens(const char* path, const struct timespec times[2]);
    int Chmod(const char* path, mode_t mode);
    int Chown(uid_t uid, gid_t gid);
    int Statfs(const char* path, struct statvfs* st);
    // Writes out every file still open and asks the drive to hold it all:
    // the last step before the mount goes. 0, or -EIO when something could
    // not be written (said in the log).
    int Finish();

private:
    // Where a path of the tree leads.
    struct Place {
        int floppy = -1;          // the floppy, or -1 at the top
        bool top_name = false;    // a name at the top that is no floppy's folder
        std::string path = "/";   // in the floppy: the module's path (code page 932), "/" for its root
        std::string name;         // the last name as given (UTF-8)
        bool convertible = true;  // the last name has a form in code page 932
        bool root() const { return floppy >= 0 && path == "/"; }
    };
    // A file open through the mount: one per floppy entry, however many
    // opens share it, so that all of them see and write one file.
    struct OpenFile {
        int floppy = -1;          // the floppy it lies on
        FIL file{};               // the module's open file
        unsigned generation = 0;  // the floppy selection the module's file belongs to
        int handles = 0;          // opens not yet released
        bool writable = false;    // opened for writing
        bool gone = false;        // its entry was removed (unlinked, or replaced by a rename)
    };

    // The root of floppy n, where a fault of the floppy is named.
    static Place on_floppy(int n);
    // Resolves a path of the tree; with making, a last name without a form
    // in code page 932 is no failure (the caller refuses to make it).
    int Resolve(const char* path, Place& at, bool making = false);
    // Makes floppy n the module's volume, writing out the open files of the
    // floppy selected before. FR_OK, or the reason it cannot be read.
    int Select(int n);
    // Writes out the open files of the selected floppy that hold changes.
    int SyncOpenFiles();
    // Makes an open file usable on the selected floppy.
    int Attach(OpenFile& open);
    OpenFile* Find(uint64_t fh);
    // The handle of the open file whose entry the module's file probe
    // names, or 0.
    uint64_t OpenAt(int floppy, const FIL& probe);
    // The entry found by name in a listing of folder (module path) whose
    // shown name is name.
    bool ListedName(const std::string& folder, const std::string& name, std::string& listed);
    // Whether a new entry of at's last name can be made (a rename's,
    // whose refusal does not tell a full folder from other causes): 0 or
    // minus an errno.
    int CheckNewEntry(const Place& at);
    // 0 when the folder at holds nothing but . and ..; -ENOTEMPTY, or the
    // failure of reading it.
    int CheckEmptyFolder(const Place& at);
    // Folders inside a folder (module path); 0 when it cannot be listed.
    unsigned Subfolders(const std::string& path);
    void FillFolder(struct stat* st, nlink_t links);
    // The errno (negative) for a module result or library code of an
    // operation at at; a fault of the drive or floppy is said in the log.
    int Failed(const Place& at, int result);
    // The drive (the floppy's number and the path in it) as the user names it.
    std::string Shown(const Place& at) const;
    bool Writable() const { return !read_only_; }

    OpenDrive& drive_;
    FatFs& fs_;
    bool read_only_;
    MountLog& log_;
    uid_t uid_;
    gid_t gid_;
    time_t started_;                      // the time the top and the floppies' roots show
    int floppies_;                        // floppies in the table
    int selected_ = -1;                   // the floppy that is the module's volume, or -1
    unsigned generation_ = 0;             // counts the selections
    std::vector<bool> said_unreadable_;   // floppies the log has named as unreadable
    std::map<uint64_t, std::unique_ptr<OpenFile>> open_;  // by FUSE file handle
    uint64_t next_handle_ = 1;
};

// The FUSE operations of the tree; the private data of the FUSE session is
// its MountedDrive.
const fuse_operations& mount_operations();

}  // namespace cli
