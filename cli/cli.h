// The shell tool's shared layer: the run's options and exit status, drive
// and path arguments, opening a drive under its lock, names and sizes as the
// user reads them, tables, JSON, progress, interruption and questions.
//
// Texts the user reads or types are UTF-8. Floppy names and flash-drive
// paths are code page 932 inside the libraries; PC paths are the host's own
// bytes and are never converted.
#pragma once

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fatfs.h"
#include "platform.h"

namespace cli {

using Json = nlohmann::ordered_json;

// Exit statuses: all done, something not done, a usage error. A run that
// stopped at a signal exits with 128 and the signal's number.
constexpr int kAllDone = 0;
constexpr int kNotDone = 1;
constexpr int kUsage = 2;

// A usage error found after the arguments were parsed (a drive argument
// that names no drive in the right form, say): the run stops with the
// subcommand's usage and exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Cli {
public:
    // Options every subcommand takes.
    std::string drives;  // --drives DIR: the drive folder, as QUORIN_DRIVES
    double wait = 0;     // --wait SECONDS: how long a job waits for a locked drive
    bool quiet = false;  // --quiet: no progress
    bool verbose = false;  // -v, --verbose: more of what is done, and the libraries' console lines

    // Adds the options above to a subcommand (and to the program itself).
    void AddCommonOptions(CLI::App& app);
    // Registers what a subcommand does once its arguments are parsed.
    void OnRun(CLI::App* subcommand, std::function<void()> action);
    // Parses the arguments and runs the subcommand; the exit status.
    int Main(CLI::App& app, int argc, char** argv);

    // Writes "quorin: WHAT: WHY" to standard error; the run goes on and
    // exits with status 1. Either part may be empty.
    void Fail(const std::string& what, const std::string& why);

    // The signal (SIGINT or SIGTERM) that asked the run to stop, or 0. Long
    // jobs look at it at their safe points and stop there.
    int Interrupted() const;
    // Says what an interrupted job stopped before ("quorin: interrupted:
    // stopped before WHAT"); the run then exits with 128 and the signal's
    // number. A job that finished although a signal came does not call it,
    // and exits as it finished.
    void Stopped(const std::string& before);

    // Asks question on the terminal ("question [y/N] "): true for y or yes.
    // Without a terminal the answer is yes_given, and a refusal says that
    // --yes is needed.
    bool Confirm(const std::string& what, const std::string& question, bool yes_given);

    // Whether progress is drawn: standard error is a terminal, no --quiet.
    bool ShowsProgress() const;

    // Where results go: the program's standard output. The libraries'
    // console lines never reach it (see host::SetConsoleSink): their
    // diagnostics go to standard error under --verbose only, and their
    // notes on the drives as quorin's own lines.
    static FILE* Out();

private:
    struct Action {
        CLI::App* app;
        std::function<void()> run;
    };
    std::vector<Action> actions_;
    bool failed_ = false;
    bool stopped_ = false;  // a job stopped at a signal
};

// ---- Drives and paths ----------------------------------------------------------

// "E:" or "E" (any case) as a drive letter; false for anything else.
bool ParseDrive(const std::string& text, char& letter);
// The drive letter as the user names it: "E:".
std::string DriveName(char letter);

// The floppy number that a text of one to four decimal digits names ("3",
// "0012"); -1 for any other text.
int FloppyNumber(const std::string& digits);

// Where an argument points.
struct Location {
    bool on_drive = false;  // a flash-drive path; else a PC path
    char letter = 0;        // the drive, for a flash-drive path
    int floppy = -1;        // the floppy, or -1 for the drive itself ("E:")
    std::string path;       // flash drive: the library path in code page 932 ("/", "/3", "/3/dir/a.txt");
                            // PC: the host's bytes as given
    std::string shown;      // the argument as the user gave it
    std::vector<std::string> names;  // flash drive: the names below the floppy, as typed (UTF-8)
};

// Reads an argument: "E:", "E:/", "E:/3", "E:/3/dir/a.txt" (a letter, a
// colon, then a floppy number and the path inside it; "/" separates) name
// the flash drive; anything else is a PC path. "." and ".." inside a floppy
// are resolved at once (E:/3/docs/.. is E:/3). False, with why, for a
// flash-drive path whose floppy is not a number, that leads above its
// floppy's root, or whose names have no form in the floppy's code page.
bool ParseLocation(const std::string& text, Location& out, std::string& why);

// Takes the lock of a drive (a flash drive or a floppy drive), waiting up to
// --wait seconds, or until SIGINT or SIGTERM ends the wait. On failure says
// why (the drive "is in use by another program", names no drive, or the
// run was interrupted while it waited) and returns false.
bool TakeDriveLock(Cli& cli, char letter, host::DriveLock::Mode mode, host::DriveLock& lock);

// One drive opened for one job: its lock, then the drive itself.
class OpenDrive {
public:
    // Takes the drive's lock (waiting up to --wait seconds) and opens it.
    // On failure says why (the drive "is in use by another program", names
    // no drive, does not open, has no table when need_table) and returns
    // false; the caller goes on with what else it has to do.
    bool Open(Cli& cli, char letter, host::DriveLock::Mode mode, bool need_table);
    FatFs& fs() { return fs_; }
    char letter() const { return letter_; }
    // Bytes per sector of the open drive.
    unsigned sector_size() { return fs_.GetDiskGeometry()->bytes_per_sector; }

private:
    host::DriveLock lock_;
    FatFs fs_;
    char letter_ = 0;
};

// The drives one run works on, each opened once, at its first use, under
// one lock mode for the run.
class Drives {
public:
    // The open drive of letter, or null when it did not open (said once;
    // later calls for that letter return null without a word).
    OpenDrive* Get(Cli& cli, char letter, host::DriveLock::Mode mode, bool need_table);

private:
    std::map<char, std::unique_ptr<OpenDrive>> open_;  // null for a drive that did not open
};

// True when the open drive's table has floppy n; else says which floppies
// it has ("E: has no floppy 9 (its floppies are 0 to 7)").
bool HasFloppy(Cli& cli, OpenDrive& drive, int n);

// Why no floppy of the open drive can be read, or "" when they can: the
// FAT module works in 512-byte sectors, and a drive of another sector size
// has floppies it cannot read.
std::string SectorSizeWhy(OpenDrive& drive);

// Why a flash-drive path inside a floppy names nothing to be read, on a
// drive whose table was found valid when it opened: "no such floppy" beyond
// the table; the drive's sector size where no floppy can be read; missing
// where the floppy holds no such name; else what stood in the way, in words
// (a floppy without a file system that can be read, a damaged folder on the
// way).
std::string NotFoundWhy(OpenDrive& drive, const Location& where, const std::string& missing);

// Names typed as a listing shows them: a name whose bytes mean nothing in
// code page 932 shows "%" and two hexadecimal digits in their place, and the
// user types it so. Each name of where.path that a listing of its folder
// shows exactly as the user typed it becomes that entry's own name; any other
// stays as typed.
void ResolveListedNames(FatFs& fs, Location& where);

// The folder of a library path: "/3/dir/a.txt" gives /3/dir, "/3" gives "".
// Its last name is host::pc_file_name's, as for a PC path.
std::string ParentPath(const std::string& system_path);

// ---- Texts ---------------------------------------------------------------------

// A floppy name or flash-drive path (code page 932) as UTF-8; a byte that
// means nothing in code page 932 shows as "%" and two hexadecimal digits,
// as the explorer shows it.
std::string Shown(const std::string& system_text);
// A text the user typed (UTF-8) in code page 932; false when it has no form there.
bool ToSystem(const std::string& utf8, std::string& out);
// A size in bytes as ls -h shows it: "1", "977", "1.0K", "1.4M", "64M".
std::string SizeText(unsigned long long bytes);
// A folder entry's last write date and time (FILEINFO's packed fields) as a
// listing shows it, "2024-05-01 12:30", and for a JSON document, in ISO 8601
// and the local time the floppy holds, "2024-05-01T12:30:46"; "-" and null
// for an entry that holds no date that can be (a month 0, say).
std::string ModifiedText(uint16_t date, uint16_t time);
Json ModifiedJson(uint16_t date, uint16_t time);
// The floppy types the formatting tool offers, by name, with the rows of
// sects_floppy that format them.
struct FloppyKind {
    const char* name;
    int row;
};
inline constexpr FloppyKind kFloppyKinds[] = {{"720K", 6}, {"1.20M", 7}, {"1.44M", 8}};
// The floppy type of a floppy of that many bytes: the name of the kind whose
// template formats that size ("720K", "1.20M", "1.44M"), or its size text for
// any other size.
std::string FloppyType(unsigned long long bytes);
// A library call's failure text, or fallback when it set none.
std::string LibraryWhy(FatFs& fs, const std::string& fallback);
// A module result (FR_*) or library error code (ERR_*) in words, for a
// failure whose call set no text of its own.
std::string ResultText(int code);
// A library path ("/3/dir/a.txt", code page 932) as the user names it:
// "E:/3/dir/a.txt", in UTF-8 with the stand-ins of Shown.
std::string DrivePath(char letter, const std::string& system_path);

// ---- Output --------------------------------------------------------------------

// Rows printed as aligned columns; a column marked right-aligned (numbers)
// is padded on the left. Widths count a wide letter (Japanese) as two.
class Table {
public:
    explicit Table(std::vector<std::string> headings, std::vector<bool> right = {});
    void Add(std::vector<std::string> row);
    // Writes the headings (unless empty) and the rows to Cli::Out().
    void Print(bool headings = true) const;

private:
    std::vector<std::vector<std::string>> rows_;
    std::vector<bool> right_;
};

// Writes a JSON document and a newline to Cli::Out().
void PrintJson(const Json& document);

// A progress bar on standard error, with a count and an estimate of the time
// left; draws nothing unless Cli::ShowsProgress().
class Progress {
public:
    Progress(const Cli& cli, uint64_t total, std::string unit);
    ~Progress() { Finish(); }
    // done of total are done.
    void Update(uint64_t done);
    // Clears the bar's line.
    void Finish();

private:
    bool shown_;
    uint64_t total_;
    std::string unit_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_draw_;
    bool drawn_ = false;
};

}  // namespace cli
