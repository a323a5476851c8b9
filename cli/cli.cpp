// The shell tool's shared layer.
#include "cli.h"

#include "ffdisk.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace cli {
namespace {

volatile sig_atomic_t stop_signal = 0;

extern "C" void on_stop_signal(int signal) {
    if (stop_signal == 0) stop_signal = signal;
}

// SIGINT and SIGTERM ask the run to stop at its next safe point; nothing
// stops in the middle of a write. System calls go on where they were.
void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The libraries' console lines. Their diagnostics (a failing call's method
// and code) are for whoever looks into the program, shown on standard error
// under --verbose only: every failure quorin meets it says in its own words.
// The host layer's notes on this machine's drives (a drive file that does
// not open for writing, a volume that stays mounted) are the reason a drive
// is missing or does not open, and are said as quorin's own lines.
void take_console(const Cli& cli) {
    host::SetConsoleSink([&cli](host::ConsoleKind kind, const std::string& line) {
        if (kind == host::ConsoleKind::kDiagnostic && !cli.verbose) return;
        std::fflush(Cli::Out());
        std::cerr << (kind == host::ConsoleKind::kNote ? "quorin: " : "") << line << std::endl;
    });
}

// "quorin image put", say: the names from the program down to the subcommand.
std::string full_name(const CLI::App* app) {
    std::string name;
    for (const CLI::App* a = app; a; a = a->get_parent()) name = a->get_name() + (name.empty() ? "" : " " + name);
    return name;
}

// The deepest subcommand the arguments reached.
const CLI::App* reached(const CLI::App& app) {
    const CLI::App* at = &app;
    while (!at->get_subcommands().empty()) at = at->get_subcommands().front();
    return at;
}

// A usage error: what is wrong, the subcommand's usage line, and where its
// help is.
int usage_error(const CLI::App* app, const std::string& message) {
    const std::string name = full_name(app);
    const CLI::Formatter plain;
    std::string usage = plain.make_usage(app, name);
    while (!usage.empty() && (usage.front() == '\n' || usage.front() == ' ')) usage.erase(usage.begin());
    const std::string subcommand = name.substr(std::min(name.size(), name.find(' ') + 1));
    std::cerr << "quorin: " << (subcommand == name ? "" : subcommand + ": ") << message << "\n" << usage << "Try '" << name << " --help' for more information.\n";
    return kUsage;
}

// The number of columns a UTF-8 text takes on a terminal: a wide letter (the
// Japanese scripts, full-width forms) two, a combining mark none.
size_t columns(const std::string& text) {
    size_t width = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp = c;
        size_t length = 1;
        if (c >= 0xF0) {
            length = 4;
            cp = c & 0x07;
        } else if (c >= 0xE0) {
            length = 3;
            cp = c & 0x0F;
        } else if (c >= 0xC0) {
            length = 2;
            cp = c & 0x1F;
        }
        if (i + length > text.size()) length = text.size() - i;
        for (size_t k = 1; k < length; ++k) cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        if (cp >= 0x300 && cp <= 0x36F) continue;
        const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF && cp != 0x303F) ||
                          (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                          (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                          (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
        width += wide ? 2 : 1;
    }
    return width;
}

std::string minutes_and_seconds(double seconds) {
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

}  // namespace

// ---- The run -------------------------------------------------------------------

void Cli::AddCommonOptions(CLI::App& app) {
    app.add_option("--drives", drives, "Use the drive images in DIR as the drives (as QUORIN_DRIVES=DIR)")
        ->type_name("DIR");
    app.add_option("--wait", wait, "Wait up to SECONDS for a drive that another program is using (default 0)")
        ->type_name("SECONDS")
        ->check(CLI::Validator(
            [](std::string& text) {
                // Any number of seconds from 0 up, "inf" among them; NaN is none.
                char* end = nullptr;
                const double seconds = std::strtod(text.c_str(), &end);
                const bool number = !text.empty() && end && *end == 0 && !std::isnan(seconds);
                return number && seconds >= 0 ? std::string() : "SECONDS is a number of seconds, 0 or more";
            },
            "", ""));
    app.add_flag("--quiet", quiet, "Show no progress");
    app.add_flag("-v,--verbose", verbose, "Tell more of what is done, and show the drive libraries' own lines");
}

void Cli::OnRun(CLI::App* subcommand, std::function<void()> action) {
    actions_.push_back(Action{subcommand, std::move(action)});
}

int Cli::Main(CLI::App& app, int argc, char** argv) {
    take_console(*this);
    catch_stop_signals();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // The help of the subcommand asked about, on standard output.
        std::fputs(reached(app)->help().c_str(), Out());
        return kAllDone;
    } catch (const CLI::CallForAllHelp&) {
        std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), Out());
        return kAllDone;
    } catch (const CLI::CallForVersion& e) {
        std::fprintf(Out(), "%s\n", e.what());
        return kAllDone;
    } catch (const CLI::ParseError& e) {
        return usage_error(reached(app), e.what());
    }
    if (!drives.empty()) setenv("QUORIN_DRIVES", drives.c_str(), 1);
    const Action* chosen = nullptr;
    for (const Action& action : actions_)
        if (action.app->parsed()) chosen = &action;
    if (!chosen) return usage_error(reached(app), "a subcommand is required");
    try {
        chosen->run();
    } catch (const UsageError& e) {
        return usage_error(chosen->app, e.what());
    }
    std::fflush(Out());
    // A job that heard the signal and stopped exits as the signal would
    // have ended it; one that finished first exits as it finished.
    if (stopped_) return 128 + (Interrupted() ? Interrupted() : SIGINT);
    return failed_ ? kNotDone : kAllDone;
}

void Cli::Fail(const std::string& what, const std::string& why) {
    failed_ = true;
    std::string line = "quorin: " + what;
    // "E:" reads "quorin: E: is in use ...", a path "quorin: E:/3/a: why".
    if (!what.empty() && !why.empty()) line += what.back() == ':' ? " " : ": ";
    line += why;
    std::fflush(Out());
    std::cerr << line << std::endl;
}

int Cli::Interrupted() const { return stop_signal; }

void Cli::Stopped(const std::string& before) {
    stopped_ = true;
    std::cerr << "quorin: interrupted: stopped before " << before << std::endl;
}

bool Cli::Confirm(const std::string& what, const std::string& question, bool yes_given) {
    if (yes_given) return true;
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) {
        Fail(what, "not done: standard input is not a terminal to ask on; give --yes to go ahead");
        return false;
    }
    // Nothing is under way while the question waits: Ctrl-C there ends the
    // program at once, as it would any shell question.
    struct sigaction ask {}, before_int {}, before_term {};
    ask.sa_handler = SIG_DFL;
    sigemptyset(&ask.sa_mask);
    sigaction(SIGINT, &ask, &before_int);
    sigaction(SIGTERM, &ask, &before_term);
    std::cerr << question << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) answer.clear();
    sigaction(SIGINT, &before_int, nullptr);
    sigaction(SIGTERM, &before_term, nullptr);
    while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) answer.pop_back();
    std::transform(answer.begin(), answer.end(), answer.begin(), [](unsigned char c) { return std::tolower(c); });
    if (answer == "y" || answer == "yes") return true;
    Fail(what, "not done");
    return false;
}

bool Cli::ShowsProgress() const { return !quiet && isatty(STDERR_FILENO); }

FILE* Cli::Out() { return stdout; }

// ---- Drives and paths ----------------------------------------------------------

bool ParseDrive(const std::string& text, char& letter) {
    if (text.empty() || text.size() > 2 || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    if (text.size() == 2 && text[1] != ':') return false;
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return true;
}

std::string DriveName(char letter) { return std::string(1, letter) + ":"; }

int FloppyNumber(const std::string& digits) {
    if (digits.empty() || digits.size() > 4 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return -1;
    return std::stoi(digits);
}

bool ParseLocation(const std::string& text, Location& out, std::string& why) {
    out = Location();
    out.shown = text;
    const bool drive = text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
                       (text.size() == 2 || text[2] == '/');
    if (!drive) {
        out.path = text;
        return true;
    }
    out.on_drive = true;
    out.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    out.path = "/";
    std::vector<std::string> names;
    for (size_t at = 2; at < text.size();) {
        size_t end = text.find('/', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) names.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (names.empty()) return true;
    out.floppy = FloppyNumber(names.front());
    if (out.floppy < 0) {
        why = "a flash-drive path begins with a floppy number, as in " + DriveName(out.letter) + "/3";
        return false;
    }
    out.path = "/" + std::to_string(out.floppy);
    // "." and ".." are resolved here, before any job sees the path, so that
    // every spelling of a place is the same place: E:/3/docs/.. is E:/3
    // itself, a floppy's root, however it is written.
    std::vector<std::string> inside;
    for (size_t i = 1; i < names.size(); ++i) {
        if (names[i] == ".") continue;
        if (names[i] != "..") {
            inside.push_back(names[i]);
            continue;
        }
        if (inside.empty()) {
            why = "\"..\" leads out of floppy " + std::to_string(out.floppy) + "'s root folder";
            return false;
        }
        inside.pop_back();
    }
    for (const std::string& typed : inside) {
        std::string name;
        if (!ToSystem(typed, name)) {
            why = "the name \"" + typed + "\" cannot be written in the flash drive's character set";
            return false;
        }
        out.path += "/" + name;
        out.names.push_back(typed);
    }
    return true;
}

bool TakeDriveLock(Cli& cli, char letter, host::DriveLock::Mode mode, host::DriveLock& lock) {
    const std::string name = DriveName(letter);
    // Ctrl-C ends a wait for the drive at once: nothing has begun yet.
    switch (lock.Take(letter, mode, cli.wait, [&cli] { return cli.Interrupted() != 0; })) {
    case host::DriveLock::kTaken: return true;
    case host::DriveLock::kBusy: cli.Fail(name, "is in use by another program"); return false;
    case host::DriveLock::kNoDrive: cli.Fail(name, "no such drive"); return false;
    case host::DriveLock::kStopped: cli.Stopped(name + " came free"); return false;
    }
    return false;
}

bool OpenDrive::Open(Cli& cli, char letter, host::DriveLock::Mode mode, bool need_table) {
    letter_ = letter;
    const std::string name = DriveName(letter);
    if (!TakeDriveLock(cli, letter, mode, lock_)) return false;
    if (!fs_.OpenDisk(std::string(1, letter))) {
        cli.Fail(name, "the drive could not be opened");
        return false;
    }
    // The lock is held for as long as the drive is open: no other program of
    // the suite changes it meanwhile, so what was read once need not be
    // read again.
    fs_.get_diskio()->KeepReads(true);
    if (need_table && !fs_.IsValidPartitionTable()) {
        cli.Fail(name, "the drive has no floppies (it is not prepared; see quorin format)");
        return false;
    }
    return true;
}

OpenDrive* Drives::Get(Cli& cli, char letter, host::DriveLock::Mode mode, bool need_table) {
    auto found = open_.find(letter);
    if (found == open_.end()) {
        std::unique_ptr<OpenDrive> drive(new OpenDrive);
        if (!drive->Open(cli, letter, mode, need_table)) drive.reset();
        found = open_.emplace(letter, std::move(drive)).first;
    }
    // The FAT module reads through one drive at a time, the one last handed
    // to it: a drive used again after another is handed back first (every
    // path it is given then selects its floppy anew).
    if (found->second) disk_set_diskio(found->second->fs().get_diskio());
    return found->second.get();
}

bool HasFloppy(Cli& cli, OpenDrive& drive, int n) {
    const int count = drive.fs().CountEntries();
    if (n < count) return true;
    cli.Fail(DriveName(drive.letter()),
             "has no floppy " + std::to_string(n) + " (its floppies are 0 to " + std::to_string(count - 1) + ")");
    return false;
}

std::string SectorSizeWhy(OpenDrive& drive) {
    const unsigned size = drive.sector_size();
    if (size == FF_SECTOR_SIZE) return "";
    return "the drive's sectors are " + std::to_string(size) + " bytes, and floppies can be read only on a drive of " +
           std::to_string(FF_SECTOR_SIZE) + "-byte sectors";
}

std::string NotFoundWhy(OpenDrive& drive, const Location& where, const std::string& missing) {
    FatFs& fs = drive.fs();
    if (where.floppy >= fs.CountEntries()) return "no such floppy";
    const std::string sectors = SectorSizeWhy(drive);
    if (!sectors.empty()) return sectors;
    // The folder lookup goes through every name of the path, and its result
    // tells a missing name from a floppy or folder that cannot be read.
    fs.IsDirectory(where.path);
    const int result = fs.GetLastResult();
    if (result == FR_OK || result == FR_NO_FILE || result == FR_NO_PATH) return missing;
    return ResultText(result);
}

void ResolveListedNames(FatFs& fs, Location& where) {
    if (!where.on_drive || where.floppy < 0) return;
    std::string resolved = "/" + std::to_string(where.floppy);
    size_t at = resolved.size();
    std::vector<FILEINFO> entries;
    for (const std::string& typed : where.names) {
        const size_t end = where.path.find('/', at + 1);
        std::string name = where.path.substr(at + 1, end == std::string::npos ? end : end - at - 1);
        if (fs.IsDirectory(resolved) && fs.ReadDirectory(resolved, entries, false))
            for (const FILEINFO& entry : entries)
                if (Shown(entry.name) == typed) {
                    name = entry.name;
                    break;
                }
        resolved += "/" + name;
        at = end;
    }
    where.path = resolved;
}

std::string ParentPath(const std::string& system_path) { return system_path.substr(0, system_path.rfind('/')); }

// ---- Texts ---------------------------------------------------------------------

std::string Shown(const std::string& system_text) {
    std::string utf8;
    if (host::cp932_to_utf8(system_text, utf8)) return utf8;
    return host::pc_name_from_floppy(system_text);
}

bool ToSystem(const std::string& utf8, std::string& out) { return host::utf8_to_cp932(utf8, out); }

std::string SizeText(unsigned long long bytes) {
    if (bytes < 1024) return std::to_string(bytes);
    // As ls -h: powers of 1024, rounded up; one decimal below 10 of a unit,
    // and a figure that rounds up to 1024 of a unit is the next unit's.
    const char* const units = "KMGTPE";
    unsigned __int128 scale = 1;
    for (const char* unit = units; *unit; ++unit) {
        scale *= 1024;
        const unsigned __int128 n = bytes;
        if (n < 10 * scale) {
            const unsigned tenths = static_cast<unsigned>((n * 10 + scale - 1) / scale);
            if (tenths < 100) return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + *unit;
            return "10" + std::string(1, *unit);
        }
        const unsigned long long whole = static_cast<unsigned long long>((n + scale - 1) / scale);
        if (whole < 1024) return std::to_string(whole) + *unit;
    }
    return std::to_string(bytes);
}

namespace {

// A packed date and time as year, month, day, hour, minute, second; false
// for one that names no moment.
bool date_parts(uint16_t date, uint16_t time, int parts[6]) {
    parts[0] = 1980 + (date >> 9);
    parts[1] = date >> 5 & 0x0F;
    parts[2] = date & 0x1F;
    parts[3] = time >> 11;
    parts[4] = time >> 5 & 0x3F;
    parts[5] = (time & 0x1F) * 2;
    return parts[1] >= 1 && parts[1] <= 12 && parts[2] >= 1 && parts[3] < 24 && parts[4] < 60 && parts[5] < 60;
}

}  // namespace

std::string ModifiedText(uint16_t date, uint16_t time) {
    int p[6];
    if (!date_parts(date, time, p)) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", p[0], p[1], p[2], p[3], p[4]);
    return text;
}

Json ModifiedJson(uint16_t date, uint16_t time) {
    int p[6];
    if (!date_parts(date, time, p)) return nullptr;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", p[0], p[1], p[2], p[3], p[4], p[5]);
    return text;
}

std::string FloppyType(unsigned long long bytes) {
    for (const FloppyKind& kind : kFloppyKinds)
        if (template_floppy_bytes(sects_floppy[kind.row]) == bytes) return kind.name;
    return SizeText(bytes);
}

std::string LibraryWhy(FatFs& fs, const std::string& fallback) {
    std::string text = fs.GetLastErrorString();
    return text.empty() ? fallback : Shown(text);
}

std::string ResultText(int code) {
    switch (code) {
    case FR_OK: return "done";
    case FR_DISK_ERR: return "the drive could not be read or written";
    case FR_INT_ERR: return "the floppy's file system is damaged";
    case FR_NOT_READY: return "the drive is not ready";
    case FR_NO_FILE: return "no such file";
    case FR_NO_PATH: return "no such folder";
    case FR_INVALID_NAME: return "not a name a floppy can hold";
    case FR_DENIED: return "refused: the entry is read-only or not empty, or its folder or the floppy is full";
    case FR_EXIST: return "a file or folder of that name exists";
    case FR_INVALID_OBJECT: return "the file was closed under the copy";
    case FR_WRITE_PROTECTED: return "the drive is write-protected";
    case FR_INVALID_DRIVE: return "no such floppy";
    case FR_NO_FILESYSTEM: return "the floppy holds no FAT file system that can be read";
    case FR_NOT_ENOUGH_CORE: return "not enough memory";
    case FR_INVALID_PARAMETER: return "not a path inside a floppy";
    case ERR_TARGET_EXISTS: return "a file of that name exists";
    case ERR_NO_SPACE: return "not enough space on the floppy";
    case ERR_FILE_TOO_LARGE: return "the file is larger than a floppy";
    case ERR_FOLDER_BLOCKED: return "a file lies where the folder must go";
    default: return "failed (code " + std::to_string(code) + ")";
    }
}

std::string DrivePath(char letter, const std::string& system_path) { return DriveName(letter) + Shown(system_path); }

// ---- Output --------------------------------------------------------------------

Table::Table(std::vector<std::string> headings, std::vector<bool> right) : right_(std::move(right)) {
    right_.resize(headings.size(), false);
    rows_.push_back(std::move(headings));
}

void Table::Add(std::vector<std::string> row) {
    row.resize(right_.size());
    rows_.push_back(std::move(row));
}

void Table::Print(bool headings) const {
    std::vector<size_t> width(right_.size(), 0);
    for (size_t r = headings ? 0 : 1; r < rows_.size(); ++r)
        for (size_t c = 0; c < width.size(); ++c) width[c] = std::max(width[c], columns(rows_[r][c]));
    std::string text;
    for (size_t r = headings ? 0 : 1; r < rows_.size(); ++r) {
        std::string line;
        for (size_t c = 0; c < width.size(); ++c) {
            const std::string& cell = rows_[r][c];
            const std::string pad(width[c] - columns(cell), ' ');
            const bool last = c + 1 == width.size();
            line += right_[c] ? pad + cell : (last ? cell : cell + pad);
            if (!last) line += "  ";
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + "\n";
    }
    std::fwrite(text.data(), 1, text.size(), Cli::Out());
}

void PrintJson(const Json& document) {
    // A name that is not UTF-8 never reaches a document: names pass through
    // Shown first, so the replacement is only a guard.
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    std::fwrite(text.data(), 1, text.size(), Cli::Out());
}

Progress::Progress(const Cli& cli, uint64_t total, std::string unit)
    : shown_(cli.ShowsProgress()), total_(total), unit_(std::move(unit)),
      start_(std::chrono::steady_clock::now()), last_draw_() {}

void Progress::Update(uint64_t done) {
    if (!shown_ || total_ == 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && done < total_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
    last_draw_ = now;
    drawn_ = true;
    constexpr int kBar = 30;
    const double part = std::min(1.0, static_cast<double>(done) / static_cast<double>(total_));
    const int filled = static_cast<int>(part * kBar);
    std::string line = "\r[" + std::string(filled, '#') + std::string(kBar - filled, '.') + "] " +
                       std::to_string(done) + "/" + std::to_string(total_) + " " + unit_;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    if (done > 0 && done < total_ && elapsed > 0.5)
        line += ", " + minutes_and_seconds(elapsed / part - elapsed) + " left";
    line += "\033[K";
    std::cerr << line << std::flush;
}

void Progress::Finish() {
    if (drawn_) std::cerr << "\r\033[K" << std::flush;
    drawn_ = false;
}

}  // namespace cli
