// Copying floppy files and folders into PC folders, for every front end: the
// explorer turns what happens into boxes, the shell tool into lines on
// standard error and an exit status. Nothing here shows anything or decides
// what a user would decide; the front end answers through a PcCopyListener.
//
// Two kinds of 8-bit text meet here. Floppy names, flash-drive paths and the
// "why" phrases are library texts in code page 932 (the phrases are plain
// ASCII). PC paths and PC names are the host's own bytes (UTF-8 on this
// host), handed to the OS unchanged; a floppy name becomes a PC name through
// host::pc_name_from_floppy, so a byte with no meaning in code page 932
// arrives as "%" and its two hexadecimal digits.
//
// What a copy guarantees:
// - Nothing is created or written outside the PC folder it is given (which
//   may itself be reached through a link: that is the user's choice). A
//   floppy name that would lead out of it ("..", a name holding "/") is not
//   copied. Below it, no link is ever followed: a link found where a folder
//   of the copy goes leaves that folder out; one found where a file goes is
//   asked about like a file, and replaced, never written through.
// - A PC file is replaced only by a complete copy, written aside and then
//   given the file's name (see host::PcFileWriter): a copy that fails leaves
//   what was there as it was, and nothing of its own behind.
// - An existing PC file is replaced only when the listener says so.
// - A copy never replaces a PC file that it has written itself: when two
//   floppy entries come to one PC name (a floppy that a Western PC wrote can
//   hold "CAF%90.TXT" and "CAF\x90.TXT", both "CAF%90.TXT" on the PC), the
//   later one is not copied.
// - A failure is reported and the copy goes on with the next entry; a floppy
//   folder that cannot be read is one (and gets no PC folder). Each floppy
//   folder is entered once by a folder copy, so a damaged floppy whose
//   folders lead back into themselves ends: an entry that leads to a folder
//   the copy has gone into already (two entries on one chain, a folder that
//   names its own folder) is a failure too, and gets no PC folder.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>

class FatFs;
struct FILEINFO;

// Why one floppy entry did not reach the PC.
struct PcCopyFailure {
    enum class Kind {
        bad_name,     // its name cannot name a file or folder in the PC folder
        not_opened,   // the floppy file could not be opened
        not_created,  // nothing can be written at its PC path
        not_read,     // the floppy file could not be read in full
        not_listed,   // the floppy folder (or the floppy) could not be read: nothing of it was copied
        not_written,  // the PC's disk did not take all of it
        name_taken,   // this copy has written the PC file of that name already, from another entry
        link_in_way,  // a link lies where its PC folder goes
        folder_again, // the folder is one this copy has gone into already (a damaged floppy): not copied again
    };
    Kind kind;
    std::string name;         // code page 932: the entry's name as it was handed in or listed
    std::string floppy_path;  // code page 932: the entry's flash-drive path, "/3/docs/a.txt"
    std::string pc_path;      // PC path it was to go to; for bad_name, the PC folder
    std::string why;          // code page 932 (ASCII): "it could not be read in full from the floppy"
};

// What a front end answers and hears during a copy to the PC. Calls come on
// the thread that runs the copy, one at a time.
class PcCopyListener {
public:
    virtual ~PcCopyListener() = default;
    // A file, or a link, lies at pc_path where a floppy file is to go:
    // true replaces it (a link itself, never what it points to), false
    // leaves it and that entry is not copied.
    virtual bool Replace(const std::string& pc_path) = 0;
    // One entry did not reach the PC; the copy goes on.
    virtual void Failed(const PcCopyFailure& failure) = 0;
    // A floppy file of bytes bytes is complete at pc_path.
    virtual void Copied(const std::string& pc_path, uint64_t bytes) {}
    // Asked before each file and folder: true ends the copy there (the
    // file before it is complete). Once true, nothing more is copied.
    virtual bool StopRequested() { return false; }
};

// One copy operation (one command's selection, one cp invocation): every
// entry of it goes through the same object, which remembers the PC files it
// has written. It works through fs, whose current path names the folder that
// holds bare entry names; fs is back at that path after each call.
class PcCopy {
public:
    PcCopy(FatFs& fs, PcCopyListener& listener) : fs_(fs), listener_(listener) {}
    PcCopy(const PcCopy&) = delete;
    PcCopy& operator=(const PcCopy&) = delete;

    // Copies a file entry (a bare name in fs's current folder, or a
    // flash-drive path such as a search result) into the PC folder
    // pc_folder, under its own name (an absolute path's last name), or under
    // pc_name when that is given (a PC name). Does nothing for a folder.
    void File(const std::string& pc_folder, const FILEINFO& entry, const std::string& pc_name = "");
    // Copies a folder entry, with everything below it, to a folder of its
    // own name (or pc_name) in pc_folder, which is made when missing and
    // filled when it exists. Does nothing for a file.
    void Folder(const std::string& pc_folder, const FILEINFO& entry, const std::string& pc_name = "");
    // Whether the listener has ended the copy.
    bool Stopped() const { return stopped_; }

private:
    // The entry into the PC folder open as dir (-1 when it could not be
    // opened or made), whose path is dir_path.
    void copy_file(int dir, const std::string& dir_path, const FILEINFO& entry, const std::string& pc_name);
    void copy_folder(int dir, const std::string& dir_path, const FILEINFO& entry, const std::string& pc_name);
    // Tells the listener; the failure's paths are made from these.
    void fail(PcCopyFailure::Kind kind, const FILEINFO& entry, const std::string& pc_path, const char* why);
    // True when the listener ends the copy now or has ended it.
    bool stop();
    // True the first time the folder fs is at is met: folders are known by
    // floppy and first cluster, whatever path led there.
    bool first_visit();

    FatFs& fs_;                                        // the FAT access object copied from
    PcCopyListener& listener_;                         // the front end
    std::set<std::pair<uint64_t, uint64_t>> written_;  // PC files this copy wrote: device, inode
    std::set<std::pair<int, uint32_t>> seen_;          // floppy folders entered: floppy, first cluster
    bool stopped_ = false;                             // the listener has ended the copy
};
