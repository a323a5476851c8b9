// The FAT access library: a prepared flash drive seen as one tree of paths.
//
// "/" lists the floppies as folders named by their 0-based number; /3 is the
// root folder of floppy 3 and /3/letters/a.txt a file inside it. Only "/"
// separates. The object keeps a current path; every operation except
// ChangeDirectory and ReadDirectory with its keep flag leaves it as it found
// it. Selecting a floppy (by a path naming it, or SetActivePartition)
// remounts the FAT module's volume 0 and invalidates every file open on it.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <set>
#include <stack>
#include <string>
#include <vector>

#include "ff.h"
#include "zonemap.h"

// One entry of a listing or a search result.
struct FILEINFO {
    std::string name;   // entry name as listed (names the entry again when handed back); for search results the full path
    bool is_directory;  // folders, and the floppies listed at "/"
    unsigned size = 0;  // a file's size in bytes as its folder entry records it; 0 for folders
    // The last write date and time as the folder entry records them, in the
    // FAT's packed form (date: bits 15-9 year - 1980, 8-5 month, 4-0 day;
    // time: bits 15-11 hour, 10-5 minute, 4-0 seconds / 2); 0 for floppies.
    uint16_t date = 0;
    uint16_t time = 0;
};

// A floppy that a search could not read, and so found nothing in.
struct UnreadFloppy {
    int floppy;       // its number
    std::string why;  // code page 932 (ASCII): "the floppy holds no FAT file system that can be read"
};

// Error codes beyond the FAT module's result codes 0..19. Every failed copy
// (CopyFileToFloppy, CopyFileInternal, CopyFolderInternal) leaves a code of
// its own: one of these where it says so, else the module's result of the
// call that failed, FR_INVALID_PARAMETER for a path that does not lead into
// a floppy, FR_NO_FILE / FR_DENIED for a PC file that cannot be opened as a
// file, FR_INT_ERR for a damaged file.
enum {
    ERR_TARGET_EXISTS = 20,   // the destination exists and overwriting was not allowed
    ERR_NO_SPACE = 21,        // not enough free space on the floppy for a write
    ERR_FILE_TOO_LARGE = 22,  // the PC file is larger than one floppy
    ERR_FOLDER_BLOCKED = 23,  // a folder copy found a file where a folder must go
};

// A FAT time stamp (local time, in 2-second steps) as a time of the host,
// and back. A date that names no day (as a zeroed entry has) reads as the
// first day FAT can hold; a time outside the years FAT holds (1980 to 2107)
// is stored as the nearest one it holds.
time_t time_of_fat_stamp(WORD date, WORD time);
void fat_stamp_of(time_t when, WORD& date, WORD& time);

class FatFs : public MyPartitionTable {
public:
    FatFs() : work_area(), last_error_code(0), stop_requested(false), last_result(FR_OK) {}
    // The module keeps the address of the work area it was given: it must not
    // outlive the object (its next registration writes through it). Another
    // object's work area, registered since, stays registered.
    ~FatFs() {
        if (f_registered(0) == &work_area) f_mount(0, nullptr);
    }

    // Drive and floppy selection, error reporting.
    bool OpenDisk(std::string drive);
    void CloseDisk();
    // Makes floppy n the FAT module's volume 0. False, with nothing changed,
    // for n outside the table; false, with no floppy selected at all, for a
    // floppy whose slot does not lie inside the drive before the table
    // (SlotInsideDrive).
    bool SetActivePartition(int n);
    void SetLastErrorString(std::string text);
    std::string GetLastErrorString();
    int GetLastErrorCode();
    // The module's result of the last path-taking operation (IsDirectory,
    // MakeDirectory, OpenFile, Rename, Delete, ReadDirectory, ...):
    // FR_INVALID_PARAMETER when its path led into no floppy. It tells why
    // an operation that sets no error code failed.
    int GetLastResult() const { return last_result; }

    // Path model.
    bool parse_path(std::string path);
    bool ChangeDirectory(std::string path);
    void push_path();
    void pop_path();
    std::string GetPath();
    std::string GetInFloppyPath();
    static std::string path_get_filename(std::string path);
    static std::string path_get_parent_dir(std::string path);
    void dir_floppies(std::vector<FILEINFO>& out);

    // Folders and files.
    bool IsDirectory(std::string path);
    bool CheckFileExists(std::string path);
    bool MakeDirectory(std::string path);
    bool OpenFile(std::string path, FIL& file, unsigned mode);
    bool Rename(std::string from, std::string to);
    bool Delete(std::string path);
    bool ReadDirectory(std::string path, std::vector<FILEINFO>& out, bool keep);
    // Where a folder lies, whatever path led there: its floppy and its first
    // cluster. A walk over a damaged floppy, which can reach one folder by
    // several paths or through itself, knows the folders it has gone into by it.
    using FolderId = std::pair<int, DWORD>;
    // The identity of the folder the current path names; false when it does
    // not open as a folder.
    bool CurrentFolderId(FolderId& out);
    bool ReadFile(FIL& file, void* buffer, unsigned bytes);
    bool WriteFile(FIL& file, void* buffer, unsigned bytes);
    unsigned GetFileSize(FIL& file);
    int CloseFile(FIL& file);
    // Transfers at a byte offset of a file open on the selected floppy, for
    // callers that reach into a file anywhere (a mounted drive). Each gives
    // the module's result and, in done, the bytes moved. ReadAt reads what
    // lies at offset up to the end of the file (nothing past it). WriteAt
    // writes past the end too: the gap up to offset first reads as zeros,
    // as a file system's hole does. On a floppy that fills up it writes what
    // fits (done short of bytes, FR_OK); a write that would take the file
    // to 4 GiB or past fails with FR_INVALID_PARAMETER, writing nothing.
    int ReadAt(FIL& file, DWORD offset, void* buffer, UINT bytes, UINT& done);
    int WriteAt(FIL& file, DWORD offset, const void* buffer, UINT bytes, UINT& done);
    // Cuts the file open for writing to size bytes, or lengthens it with
    // zeros to there. A floppy without room for the zeros gives
    // ERR_NO_SPACE and leaves the file at its old size.
    int ResizeFile(FIL& file, DWORD size);
    unsigned GetFreeSpace();

    // The name a listing gives the entry at path: its long name when it has
    // one, else its short name (in the case its entry asks for), so that
    // "/5/LONGFI~1.TXT" gives "Long File Name.txt" when that is the alias
    // it names. False when path names no entry inside a floppy (a floppy's
    // root is none). Leaves current_path as it found it.
    bool GetListedName(std::string path, std::string& name);
    // The entry that path names, as ReadDirectory lists it in its folder
    // (the listed name, then whether it is a folder, its size and its last
    // write date and time), whichever of its names path gives. False as for
    // GetListedName.
    bool GetListedEntry(std::string path, FILEINFO& entry);

    // Copies. Each file goes through one buffer of its full size; a file
    // whose size or cluster chain is damaged is not copied (FR_INT_ERR). A
    // file is written only where it fits: a new one in the free clusters
    // (with a cluster more when its folder must grow for the entry), one
    // that replaces a file in those and the old file's clusters. Else the
    // copy is refused with ERR_NO_SPACE before anything on the floppy
    // changes.
    // pc_file is a PC path, the host's own bytes, opened as it is. dest is the
    // flash-drive path of the file written, its name included; the PC file's
    // own name plays no part (a caller that keeps it puts it, in code page
    // 932, at the end of dest). Without overwrite, a file at dest fails the
    // copy with ERR_TARGET_EXISTS (no text) before the PC file is opened. A
    // name the floppy cannot hold fails with the module's FR_INVALID_NAME and
    // the create-failure text.
    bool CopyFileToFloppy(std::string pc_file, std::string dest, bool overwrite);
    bool CopyFileInternal(std::string src, std::string dst, bool overwrite);
    // Copies folder src, and every folder below it however deep, to dst,
    // merging into a folder that exists. Without overwrite, a file that
    // exists stays (no failure). Fails, creating nothing, when src is no
    // folder or dst lies inside it, and when a file lies at dst: without
    // overwrite ERR_TARGET_EXISTS, with it ERR_FOLDER_BLOCKED; these set no
    // text. Once it has begun copying, an entry it cannot copy is left out
    // and the copy goes on; a folder is left out, with all it holds, where a
    // file of its name lies (ERR_FOLDER_BLOCKED, with or without overwrite).
    // It then returns false with the first such entry's code, and with this
    // text (its lines joined by "\n"):
    //   Could not copy everything in "<src>". Not copied:
    //   <path>: <why>     one line per entry left out, in copying order
    //   and <n> more      after the first ten of those lines, for the rest
    // <src> is src as given, <path> an entry's source path: src, "/" and the
    // names below it as listings give them (code page 932, as every text
    // here). <why> is one of "not enough space on the floppy", "a file of
    // that name is in the way", "a folder of that name is in the way", "a
    // read-only file of that name is in the way", "there is no room for it
    // in its folder", "it could not be read", "it could not be written".
    // after_file (when given) is called with each file's source path once
    // the copy is through with it (copied, kept or left out). When it returns
    // false the copy ends there, before the next entry, and the result tells
    // of what it did until then.
    bool CopyFolderInternal(std::string src, std::string dst, bool overwrite,
                            const std::function<bool(const std::string& src)>& after_file = nullptr);
    // True when the two paths name one existing entry (file or folder): floppy
    // numbers compare by value ("/03" and "/3"), names as the floppy stores
    // them, so a long name, its 8.3 alias and any case the module folds all
    // name the same entry. False when either path does not resolve to an
    // entry inside a floppy. Leaves current_path as it found it.
    bool IsSameEntry(std::string a, std::string b);

    // Search: every folder below dir (or below each floppy of the range),
    // however deep, each floppy mounted once. Results are appended.
    static bool search_match(std::string needle, std::string text, bool substring, bool case_sensitive);
    bool Search(std::vector<FILEINFO>& results, std::string pattern, bool recursive, bool exact,
                bool case_sensitive, std::string dir);
    bool Search(std::vector<FILEINFO>& results, std::string pattern, bool recursive, bool exact,
                bool case_sensitive, int first, int last);
    // The floppies that the last Search (either form) could not read, each
    // named once, in the order the search met them: a floppy of the table
    // whose slot lies over the table or past the drive's end (which is never
    // taken for "/"), and one whose root folder does not open. Each Search
    // starts the list anew.
    const std::vector<UnreadFloppy>& SearchUnread() const { return search_unread; }
    // Clears an earlier stop request. The caller calls it before it starts a
    // search thread, so that a RequestStop made while that thread is still
    // starting is kept and not cleared by the search.
    void PrepareSearch();
    // Asks a running Search (on another thread) to end early; it keeps the
    // results found so far. Search never clears a pending request: one made
    // before Search starts makes it return at once. Only PrepareSearch clears it.
    void RequestStop();

private:
    // Folders a search or a folder copy has gone into: floppy and first cluster.
    using FolderSet = std::set<FolderId>;
    // Resolves path with the current path saved and restored around it; runs
    // act on the in-floppy path when it resolves inside a floppy. False
    // otherwise, without calling act, last_result FR_INVALID_PARAMETER. A
    // quiet resolution prints no line for a floppy beyond the table.
    template <typename Act>
    bool in_floppy(const std::string& path, Act act, bool quiet = false);
    // parse_path, printing "SetActivePartition error" unless quiet. When
    // unselected is given, it becomes the number of a floppy of the table
    // that the path names but that cannot be selected (its slot lies outside
    // the drive), else -1.
    bool resolve(const std::string& path, bool quiet, int* unselected = nullptr);
    // Opens the folder at in-floppy path p of the selected floppy and, unless
    // seen (when given) holds it already, lists it into out ("." left out).
    enum class Listing { listed, seen_before, failed };
    Listing list_folder(const std::string& p, std::vector<FILEINFO>& out, FolderSet* seen);
    // ReadFile and WriteFile with the module's result (FR_INT_ERR / FR_DENIED
    // for a short transfer, ERR_NO_SPACE for the space refusal).
    int read_all(FIL& file, void* buffer, unsigned bytes);
    int write_all(FIL& file, void* buffer, unsigned bytes);
    // The space refusal: its text and ERR_NO_SPACE as the last error; returns ERR_NO_SPACE.
    int refuse_no_space();
    // Whether a file of bytes fits at path on its floppy, in whole clusters:
    // a new one in the free clusters and those its folder must grow by for
    // the entry, one that replaces a file in the free clusters plus those the
    // old file holds now. True when path names a folder or cannot be created
    // or resolved (the open that follows reports it); false is the space
    // refusal, before anything on the floppy changes.
    bool fits_over(const std::string& path, unsigned bytes);
    // Which side of a file copy failed.
    enum class CopySide { none, source, destination };
    // CopyFileInternal, telling which side failed.
    bool copy_file(const std::string& src, const std::string& dst, bool overwrite, CopySide& failed);
    // Why a folder copy left out the entry that was to go to dst: the
    // failure's code, which side failed, and what lies at dst.
    std::string why_not_copied(int code, CopySide side, const std::string& dst);
    // Number of floppies the table can hold entries for (at most 1024).
    int floppy_count();
    // The floppy and the names of the folders that path resolves to, as the
    // floppy's own names (8.3), so that two spellings of one folder compare
    // equal. False when the path does not resolve inside a floppy. exists, when
    // given, tells whether every name of the path exists on the floppy.
    bool resolve_identity(const std::string& path, int& floppy, std::vector<std::string>& names,
                          bool* exists = nullptr);
    // Search on a folder, adding to search_unread.
    bool search_path(std::vector<FILEINFO>& results, const std::string& pattern, bool recursive, bool exact,
                     bool case_sensitive, const std::string& dir);
    // Adds floppy n to search_unread unless it is there already.
    void note_unread(int n, const std::string& why);
    // Searches the folder dir, the current path, which the caller has just
    // resolved inside a floppy; false when dir cannot be listed (a floppy's
    // root that cannot be listed is noted in search_unread).
    bool search_in_floppy(std::vector<FILEINFO>& results, const std::string& pattern, bool recursive, bool exact,
                          bool case_sensitive, const std::string& dir);

    FATFS work_area;                     // the FAT module's volume 0 while a floppy is selected
    std::string last_error_string;       // user-facing text of the last failure that set one
    int last_error_code;                 // last error code: module result or ERR_*
    std::string current_path;            // "", "/" or "/" + floppy token + folders
    std::stack<std::string> path_stack;  // saved current paths
    std::atomic<bool> stop_requested;    // set by RequestStop, cleared by PrepareSearch, read by Search
    int last_result;                     // module result of the last path-taking operation (see in_floppy)
    std::vector<UnreadFloppy> search_unread;  // the floppies the last Search could not read
};
