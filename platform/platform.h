// The host layer: drive letters, device paths and the few platform calls the
// system makes, answered on Linux.
//
// Drives are either the image files of the drive folder named by QUORIN_DRIVES
// or, when that is unset, the removable and USB block devices of this machine
// (see drives.cpp). Nothing else in the tree looks at host devices directly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// ---- Platform types and constants used by the system ----------------------

typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef int BOOL;
typedef unsigned int UINT;
typedef void* HANDLE;
typedef void* HWND;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

// Access rights and sharing for CreateFileA.
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;

// Drive types answered by GetDriveTypeA.
constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;

// Control codes for DeviceIoControl on a volume handle.
constexpr DWORD FSCTL_DISMOUNT_VOLUME = 0x00090020u;
constexpr DWORD FSCTL_UNLOCK_VOLUME = 0x0009001Cu;
constexpr DWORD IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS = 0x00560000u;

struct DISK_EXTENT {
    DWORD DiskNumber;        // physical drive number behind the volume
    int64_t StartingOffset;  // byte offset of the extent on that drive
    int64_t ExtentLength;    // length of the extent in bytes
};

struct VOLUME_DISK_EXTENTS {
    DWORD NumberOfDiskExtents;  // how many extents the volume has
    DISK_EXTENT Extents[1];     // room for the first one
};

struct SYSTEMTIME {
    WORD wYear;          // e.g. 2011
    WORD wMonth;         // 1..12
    WORD wDayOfWeek;     // 0 = Sunday
    WORD wDay;           // 1..31
    WORD wHour;          // 0..23
    WORD wMinute;        // 0..59
    WORD wSecond;        // 0..59
    WORD wMilliseconds;  // 0..999
};

// Message box styles and answers (only those the libraries pass).
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;

// ---- The platform calls ----------------------------------------------------

// DRIVE_REMOVABLE for a letter that names a drive of this host ("E:"), else
// DRIVE_NO_ROOT_DIR.
UINT GetDriveTypeA(const char* root);

// Opens the volume of a drive letter, "\\.\X:". The volume opens for writing
// only when its backing file or device opens for reading and writing; when it
// does not, a console note (host::ConsoleLine) names the drive's file or
// device and why. INVALID_HANDLE_VALUE when there is no such volume or it does not open.
HANDLE CreateFileA(const char* name, DWORD access, DWORD share, void* security,
                   DWORD disposition, DWORD flags, HANDLE template_file);

// The three volume control codes above. Dismounting unmounts every mount of
// the volume's disk and its partitions, and is FALSE when one of them stays
// mounted (each is named in a console note); unlocking does nothing; the
// extents request reports the volume's physical drive number. FALSE for any
// other code, a bad handle, or an output record too small.
BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD in_size, void* out,
                     DWORD out_size, DWORD* returned, void* overlapped);

// Closes a handle from CreateFileA. FALSE for an invalid handle.
BOOL CloseHandle(HANDLE handle);

// Creates a PC folder. The path is a PC path: the host's own bytes, handed
// to the OS unchanged.
BOOL CreateDirectoryA(const char* path, void* security);

// The local wall-clock time.
void GetLocalTime(SYSTEMTIME* out);

// Without a toolkit in the libraries, writes "caption: text" as one console
// note (standard error unless the program set a sink) and answers IDOK.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// ---- What the host layer offers the rest of the tree ----------------------

namespace host {

// The libraries' console: the one-line diagnostics of the drive and FAT
// access libraries (a failing call's method and code: "OpenDisk: Could not
// open disk"), and the host layer's own notes on this machine's drives (a
// drive folder that does not open, a volume that stays mounted) and the
// texts MessageBoxA shows. By default a diagnostic goes to standard output
// and a note to standard error, each line flushed; a program that sets a
// sink takes every line there instead, with its kind.
enum class ConsoleKind { kDiagnostic, kNote };
using ConsoleSink = std::function<void(ConsoleKind kind, const std::string& line)>;
// Sets the sink for the whole process; an empty sink restores the default.
void SetConsoleSink(ConsoleSink sink);
// Writes one line (without its newline) to the console.
void ConsoleLine(ConsoleKind kind, const std::string& line);

// A device that a device path or drive letter resolves to.
struct Device {
    std::string path;           // host file or block device
    unsigned sector_size = 0;   // bytes per sector; 0 marks an unusable device
    bool block_device = false;  // a real device rather than an image file
};

// The physical drive number behind a drive letter D..Z, or -1.
int physical_number(char letter);

// Resolves "\\.\PhysicalDriveN", "\\.\A:" or "\\.\B:" to the device behind it.
// False for any other text or a number/letter that maps to nothing.
bool resolve_device(const std::string& device_path, Device& out);

// The volume behind a drive letter (a partition or the disk itself).
bool resolve_volume(char letter, Device& out);

// Opens a drive's image file or device with open(2)'s flags; every open of a
// drive, here and in DiskIO, goes through it. It never waits: a path that is
// not a regular file or a block device (a pipe, above all) is refused with
// ENODEV. -1 with errno set when it does not open.
int open_drive(const std::string& path, int flags);

// Text conversions between the system's code page (932) and UTF-8. They
// return false for text that has no form in the other encoding; out is then
// unspecified.
bool cp932_to_utf8(const std::string& in, std::string& out);
bool utf8_to_cp932(const std::string& in, std::string& out);

// PC paths are the host's own: the bytes the file system names a file by
// (UTF-8 on this host, where "/" separates and a backslash is an ordinary
// letter of a name). They are kept as they are and handed to the OS
// unchanged; only a single name that passes between the PC and a floppy is
// converted, by the two calls below.

// The name of a PC path: what follows its last "/" (all of it when it has
// none).
std::string pc_file_name(const std::string& pc_path);

// A PC folder and a name in it joined with "/", which is not doubled when
// the folder ends in one already.
std::string pc_join(const std::string& folder, const std::string& name);

// Where a PC path that the user named as the file to write leads: a link
// there is followed to the path it points at, through a chain of links (a
// relative one read from the link's own folder), whether that path exists
// or not; any other path is itself. A file written at the result replaces
// the link's target and leaves the link, as a shell's redirection and cp(1)
// write through a link they are given; names that come from a floppy never
// pass through here. A pipe or device behind a link of the system's own
// (/dev/stdout) is written through the path itself: its target is no path.
// False, with errno set (ELOOP for links that lead round or go deeper than
// 40), when the chain cannot be followed.
bool pc_link_target(const std::string& path, std::string& target);

// A floppy name (code page 932) as a PC name (UTF-8). Every byte that has no
// meaning in code page 932 (as a Western PC's code page writes an accented
// letter) becomes "%" and its two hexadecimal digits, so the name is always
// readable and the copy can go on: "CAF\x90.TXT" gives "CAF%90.TXT".
std::string pc_name_from_floppy(const std::string& floppy_name);

// The folder where a change of the active floppy keeps copies of the floppies
// it overwrites, until the change or its undo is on the drive in full:
// $XDG_DATA_HOME/quorin/recovery, or ~/.local/share/quorin/recovery when
// XDG_DATA_HOME is unset or not an absolute path. Created, with the folders
// above it, when missing. False, with why set, when it cannot be.
bool recovery_folder(std::string& out, std::string& why);

// Writes count bytes to a new file of folder, named stem + ".img" (or
// stem + "-2.img" and so on when that exists), and flushes it to the PC's
// disk. Its path in path. False, with why set and no file left behind, when
// it cannot be written in full.
bool save_new_file(const std::string& folder, const std::string& stem, const void* data, size_t count,
                   std::string& path, std::string& why, const std::string& suffix = ".img");

// Writes a file of the recovery folder anew: the content goes to a new file
// beside it, reaches the PC's disk and then takes the name, so that the name
// holds either what it held or all of the new content. False, with why set,
// when it cannot be written in full.
bool replace_file(const std::string& path, const void* data, size_t count, std::string& why);

// Removes a file and has its removal reach the PC's disk; harmless when the
// file is gone already.
void remove_file(const std::string& path);

// The files of the recovery folder whose names begin with prefix and end
// with suffix, in name order; none when the folder does not exist (it is
// not created).
std::vector<std::string> recovery_files(const std::string& prefix, const std::string& suffix);

// A PC file written in place of what a name in a PC folder holds only once
// all of it is there. The folder is given as an open descriptor, so nothing
// is ever written through a link found at the name or beside it. The
// content goes to a new file of a temporary name in the same folder
// (created afresh, never through a link found there), which takes the name
// once it is complete, on the PC's disk and closed. Until then, and whenever
// writing fails, what lay at the name stays as it was; a file that is not
// finished takes its temporary file away with it.
//
// A new file gets the permissions a new file gets from the user's umask. A
// file that replaces another gets that file's permissions, and its owner and
// group where the process may set them (as the superuser); the bits that
// would run it as its owner or group are not carried over. A link at the
// name is replaced by the file, never followed.
//
// When the folder cannot take the temporary file (a folder the user may not
// write) but the file at the name may be written, the content is written
// into that file itself, as a plain overwrite does: its room is reserved
// first, so a disk without room for the content leaves the file as it was;
// only a failure after that (an error of the disk) leaves it partly
// rewritten. Owner, group and permissions then stay what they are.
class PcFileWriter {
public:
    enum Start {
        kStarted,  // Stream() takes the content
        kRefused,  // nothing can be written at the name; what lies there is as it was
        kNoRoom,   // the PC's disk has no room for the content; what lies there is as it was
    };
    enum Outcome {
        kPlaced,     // the file is complete under the name
        kUnwritten,  // not all of it reached the PC's disk; the name holds what it held
        kUnplaced,   // complete, but it could not take the name; the name holds what it held
    };

    PcFileWriter() = default;
    PcFileWriter(const PcFileWriter&) = delete;
    PcFileWriter& operator=(const PcFileWriter&) = delete;
    ~PcFileWriter() { Abandon(); }

    // Starts the file for the name (a PC name, no "/") in the folder open as
    // the descriptor folder, which must stay open until Finish or Abandon;
    // bytes is how much the content will be. kRefused when the name holds
    // something a file cannot replace (a folder, a device, a file the user
    // may not write) or no file can be created for it.
    Start Open(int folder, const std::string& name, unsigned long long bytes);
    // Where the content goes; null unless open.
    FILE* Stream() const { return file_; }
    // Writes the content out to the PC's disk, closes it and gives it the
    // name. The temporary file is gone afterwards in every case.
    Outcome Finish();
    // Drops what was written; the name holds what it held (written into in
    // place, what went out already stays).
    void Abandon();

private:
    int folder_ = -1;        // descriptor of the folder (not owned)
    std::string name_;       // the name the file takes when finished
    std::string temporary_;  // its name until then; empty when written in place
    FILE* file_ = nullptr;   // open on temporary_ (or on name_ in place), or null
};

// An advisory lock on one drive (flock on its image file or device node).
// Every job that writes a drive holds it exclusively for as long as it writes,
// and a job that only reads holds it shared, so that two programs of the
// suite (two shell jobs, or a shell job and a window) never interleave their
// writes. Programs outside the suite do not look at it.
class DriveLock {
public:
    enum Mode { kShared, kExclusive };
    enum Result {
        kTaken,    // held until Release or the object goes
        kBusy,     // another holder kept it for all of the wait
        kNoDrive,  // the letter names no drive, or its file does not open
        kStopped,  // the caller's stop check ended the wait before the lock came free
    };

    DriveLock() = default;
    DriveLock(const DriveLock&) = delete;
    DriveLock& operator=(const DriveLock&) = delete;
    ~DriveLock() { Release(); }

    // Takes the lock of drive letter (A, B or D..Z), trying again until
    // wait_seconds have passed (0, a negative number or NaN: once; infinity,
    // or more seconds than the clock can count, as long as it takes). stop, when given, is asked before
    // each try after the first: true ends the wait there (kStopped), so a
    // user who gives up on a long wait is not kept waiting.
    Result Take(char letter, Mode mode, double wait_seconds, const std::function<bool()>& stop = {});
    // Gives the lock back; harmless when none is held.
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    friend class ExclusiveUse;
    int fd_ = -1;       // open on the drive's file while the lock is held
    char letter_ = 0;   // the drive whose lock is held
    Mode mode_ = kShared;
};

// The drive's lock held exclusively while the object lives, for a write
// that a library makes of its own accord inside whatever job opened the
// drive (finishing a change of the active floppy that an earlier job left
// unfinished): a lock this process holds exclusively serves as it is; the
// one lock it holds shared is made exclusive for the while and shared again
// afterwards; without one, the object takes a lock of its own.
class ExclusiveUse {
public:
    ExclusiveUse() = default;
    ExclusiveUse(const ExclusiveUse&) = delete;
    ExclusiveUse& operator=(const ExclusiveUse&) = delete;
    ~ExclusiveUse();

    // kTaken when the drive may be written; kBusy when another holder keeps
    // it (this process's own shared lock is then still held); kNoDrive as
    // for DriveLock. Tried once, without a wait.
    DriveLock::Result Take(char letter);

private:
    DriveLock own_;                // the object's own lock, when the process held none
    DriveLock* raised_ = nullptr;  // the process's shared lock, exclusive while the object lives
};

}  // namespace host
