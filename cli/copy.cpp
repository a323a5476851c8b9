// cp: files and folders from the PC onto the floppies, out of the floppies
// onto the PC, and from floppy to floppy, each through the libraries' own
// copy routines.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "commands.h"
#include "pc_copy.h"

namespace cli {
namespace {

// A path without the "/" it may end in ("dir/" gives dir; "/" stays).
std::string trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// What a PC path names.
enum class PcKind { missing, file, folder, other };

PcKind pc_kind(const std::string& path, struct stat* out = nullptr) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return PcKind::missing;
    if (out) *out = st;
    if (S_ISREG(st.st_mode)) return PcKind::file;
    if (S_ISDIR(st.st_mode)) return PcKind::folder;
    return PcKind::other;
}

// The names in a PC folder, sorted. False with errno when it does not open.
bool pc_names(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().native());
    if (error) {
        errno = error.value();
        return false;
    }
    std::sort(names.begin(), names.end());
    return true;
}

// A PC folder is known by its device and inode, whatever link led to it.
using PcFolders = std::set<std::pair<dev_t, ino_t>>;

// The regular files below a PC folder, however deep, for the progress bar.
uint64_t count_pc_files(const std::string& folder, PcFolders& seen) {
    struct stat st;
    if (pc_kind(folder, &st) != PcKind::folder || !seen.insert({st.st_dev, st.st_ino}).second) return 0;
    std::vector<std::string> names;
    if (!pc_names(folder, names)) return 0;
    uint64_t files = 0;
    for (const std::string& name : names) {
        const std::string path = host::pc_join(folder, name);
        const PcKind kind = pc_kind(path);
        if (kind == PcKind::file) ++files;
        if (kind == PcKind::folder) files += count_pc_files(path, seen);
    }
    return files;
}

// Where the copies go: a folder to copy into, or the name of the one copy.
struct Destination {
    Location where;
    bool folder = false;  // an existing folder: each source goes in under its own name
};

class Copier {
public:
    Copier(Cli& cli, bool recursive, bool keep) : cli_(cli), recursive_(recursive), keep_(keep) {}

    void Run(const std::vector<std::string>& sources, const std::string& dest_text);

private:
    // One source argument, read and checked.
    struct Source {
        Location where;
        bool folder = false;
    };

    bool ReadDestination(const std::string& text, bool several);
    bool ReadSource(const std::string& text, Source& out);
    uint64_t CountFiles(const Source& source);
    // Each copy, by direction. A copy onto a floppy goes into the library
    // folder under name (its floppy form; "" for a PC name that has none);
    // the others to the library path or PC path target.
    void PcToFloppy(const Source& source, const std::string& folder, const std::string& name);
    void PcFileToFloppy(const std::string& pc_file, const std::string& shown, const std::string& folder,
                        const std::string& name);
    void PcFolderToFloppy(const std::string& pc_folder, const std::string& shown, const std::string& folder,
                          const std::string& name);
    void FloppyToFloppy(const Source& source, const std::string& target);
    void FloppyToPc(const Source& source, const std::string& target);
    // After each file: the progress bar.
    void FileDone();
    // Before each file: false once the run was interrupted, which it says
    // the first time, naming next.
    bool GoOn(const std::string& next);
    // The open drive of the destination (or, for a copy to the PC, the source).
    FatFs& fs() { return drive_->fs(); }

    Cli& cli_;
    bool recursive_;
    bool keep_;
    Destination dest_;
    Drives drives_;
    OpenDrive* drive_ = nullptr;
    std::unique_ptr<Progress> progress_;
    uint64_t done_ = 0;
    bool stopped_ = false;  // interrupted: nothing more is copied
    PcFolders pc_seen_;     // PC folders copied so far
    std::unique_ptr<PcCopyListener> listener_;  // for the copies to the PC
    std::unique_ptr<PcCopy> to_pc_;             // one copy to the PC for all of the run
};

bool Copier::ReadDestination(const std::string& text, bool several) {
    std::string why;
    if (!ParseLocation(text, dest_.where, why)) {
        cli_.Fail(text, why);
        return false;
    }
    Location& where = dest_.where;
    const bool slash = !text.empty() && text.back() == '/';
    PcKind pc = PcKind::missing;  // what a PC destination names
    if (where.on_drive) {
        if (where.floppy < 0) {
            cli_.Fail(text, "name a floppy or a folder in one as the destination (" + DriveName(where.letter) + "/3)");
            return false;
        }
        drive_ = drives_.Get(cli_, where.letter, host::DriveLock::kExclusive, true);
        if (!drive_) return false;
        if (where.floppy >= fs().CountEntries()) {
            cli_.Fail(text, "no such floppy");
            return false;
        }
        ResolveListedNames(fs(), where);
        dest_.folder = fs().IsDirectory(where.path);
        // A floppy's root that is no folder is a floppy that cannot be read.
        if (!dest_.folder && where.names.empty()) {
            cli_.Fail(text, NotFoundWhy(*drive_, where, "the floppy's root folder could not be read"));
            return false;
        }
    } else {
        pc = pc_kind(where.path);
        dest_.folder = pc == PcKind::folder;
    }
    if (!dest_.folder && (several || slash)) {
        cli_.Fail(text, "is not a folder");
        return false;
    }
    if (!where.on_drive && !dest_.folder) {
        // The copy's own name, which the user chose: a link there is written
        // through, as cp(1) does; a pipe or device takes no copy.
        if (pc == PcKind::other) {
            cli_.Fail(text, "is neither a file nor a folder (quorin cat writes a floppy file to a pipe or device)");
            return false;
        }
        std::string target;
        if (!host::pc_link_target(where.path, target)) {
            cli_.Fail(text, std::strerror(errno));
            return false;
        }
        where.path = target;
    }
    return true;
}

bool Copier::ReadSource(const std::string& text, Source& out) {
    std::string why;
    if (!ParseLocation(text, out.where, why)) {
        cli_.Fail(text, why);
        return false;
    }
    Location& where = out.where;
    if (!where.on_drive) {
        if (!dest_.where.on_drive) {
            cli_.Fail(text, "neither this path nor the destination is on a flash drive (name one as E:/3/a.txt)");
            return false;
        }
        const PcKind kind = pc_kind(where.path);
        if (kind == PcKind::missing) {
            cli_.Fail(text, std::strerror(errno));
            return false;
        }
        if (kind == PcKind::other) {
            cli_.Fail(text, "not a file or folder; not copied");
            return false;
        }
        out.folder = kind == PcKind::folder;
    } else {
        if (where.floppy < 0) {
            cli_.Fail(text, "name a floppy or a file or folder in one (" + DriveName(where.letter) + "/3)");
            return false;
        }
        if (dest_.where.on_drive && dest_.where.letter != where.letter) {
            cli_.Fail(text, "copies from one flash drive to another go through this computer");
            return false;
        }
        if (!dest_.where.on_drive) {
            // One copy to the PC reads one drive, and never replaces a file
            // it wrote itself: what comes from a second drive goes in a call
            // of its own, as a copy between two drives does.
            if (drive_ && drive_->letter() != where.letter) {
                cli_.Fail(text, "a copy to this computer takes from one flash drive, here " +
                                    DriveName(drive_->letter()) + "; copy from " + DriveName(where.letter) +
                                    " in a command of its own");
                return false;
            }
            OpenDrive* drive = drives_.Get(cli_, where.letter, host::DriveLock::kShared, true);
            if (!drive) {
                cli_.Fail(text, "not copied");
                return false;
            }
            drive_ = drive;
        }
        if (where.floppy >= fs().CountEntries()) {
            cli_.Fail(text, "no such floppy");
            return false;
        }
        ResolveListedNames(fs(), where);
        out.folder = fs().IsDirectory(where.path);
        if (!out.folder && !fs().CheckFileExists(where.path)) {
            cli_.Fail(text, NotFoundWhy(*drive_, where, "no such file or folder"));
            return false;
        }
    }
    if (out.folder && !recursive_) {
        cli_.Fail(text, "is a folder (give -r to copy folders)");
        return false;
    }
    return true;
}

uint64_t Copier::CountFiles(const Source& source) {
    if (!source.folder) return 1;
    if (!source.where.on_drive) {
        PcFolders seen;
        return count_pc_files(source.where.path, seen);
    }
    std::vector<FILEINFO> below;
    fs().Search(below, "", true, false, false, source.where.path);
    return static_cast<uint64_t>(
        std::count_if(below.begin(), below.end(), [](const FILEINFO& entry) { return !entry.is_directory; }));
}

void Copier::Run(const std::vector<std::string>& sources, const std::string& dest_text) {
    if (!ReadDestination(dest_text, sources.size() > 1)) {
        for (const std::string& source : sources) cli_.Fail(source, "not copied");
        return;
    }
    std::vector<Source> checked;
    uint64_t total = 0;  // for the progress bar alone, so counted only where it is drawn
    for (const std::string& text : sources) {
        Source source;
        if (!ReadSource(text, source)) continue;
        if (cli_.ShowsProgress()) total += CountFiles(source);
        checked.push_back(source);
    }
    progress_.reset(new Progress(cli_, total > 1 ? total : 0, "files"));
    for (const Source& source : checked) {
        if (!GoOn(source.where.shown)) break;
        const Location& from = source.where;
        const Location& to = dest_.where;
        if (!from.on_drive) {
            // Into the destination folder under the PC name's floppy form
            // (none, "", when it has none), or as the destination itself.
            std::string name;
            if (dest_.folder && !ToSystem(host::pc_file_name(trimmed(from.path)), name)) name.clear();
            if (dest_.folder)
                PcToFloppy(source, to.path, name);
            else
                PcToFloppy(source, ParentPath(to.path), host::pc_file_name(to.path));
        } else if (to.on_drive) {
            FloppyToFloppy(source, dest_.folder ? host::pc_join(to.path, host::pc_file_name(from.path)) : to.path);
        } else {
            FloppyToPc(source, to.path);
        }
    }
    progress_->Finish();
}

void Copier::FileDone() { progress_->Update(++done_); }

bool Copier::GoOn(const std::string& next) {
    if (stopped_) return false;
    if (!cli_.Interrupted()) return true;
    stopped_ = true;
    cli_.Stopped("copying " + next);
    return false;
}

void Copier::PcToFloppy(const Source& source, const std::string& folder, const std::string& name) {
    if (source.folder)
        PcFolderToFloppy(source.where.path, source.where.shown, folder, name);
    else
        PcFileToFloppy(source.where.path, source.where.shown, folder, name);
}

void Copier::PcFileToFloppy(const std::string& pc_file, const std::string& shown, const std::string& folder,
                            const std::string& name) {
    if (!GoOn(shown)) return;
    FatFs& fs = this->fs();
    if (name.empty()) {
        cli_.Fail(shown, "its name cannot be written in the flash drive's character set");
        FileDone();
        return;
    }
    // The library writes the file under the name it is given, and refuses
    // one that no floppy can hold in its own words, before anything changes.
    fs.SetLastErrorString("");
    if (!fs.CopyFileToFloppy(pc_file, host::pc_join(folder, name), !keep_) &&
        !(keep_ && fs.GetLastErrorCode() == ERR_TARGET_EXISTS))
        cli_.Fail(shown, LibraryWhy(fs, ResultText(fs.GetLastErrorCode())));
    FileDone();
}

void Copier::PcFolderToFloppy(const std::string& pc_folder, const std::string& shown, const std::string& folder,
                              const std::string& name) {
    FatFs& fs = this->fs();
    struct stat st;
    if (pc_kind(pc_folder, &st) != PcKind::folder) return;
    if (!pc_seen_.insert({st.st_dev, st.st_ino}).second) {
        cli_.Fail(shown, "leads back into a folder being copied; not copied again");
        return;
    }
    if (name.empty()) {
        cli_.Fail(shown, "its name cannot be written in the flash drive's character set");
        return;
    }
    const std::string target = host::pc_join(folder, name);
    if (!fs.IsDirectory(target) && !fs.MakeDirectory(target)) {
        cli_.Fail(shown, "the folder could not be made on the floppy: " + ResultText(fs.GetLastResult()));
        return;
    }
    std::vector<std::string> names;
    if (!pc_names(pc_folder, names)) {
        cli_.Fail(shown, std::strerror(errno));
        return;
    }
    for (const std::string& inner : names) {
        if (stopped_) return;
        const std::string path = host::pc_join(pc_folder, inner);
        const std::string shown_path = host::pc_join(shown, inner);
        std::string floppy_name;
        if (!ToSystem(inner, floppy_name)) floppy_name.clear();
        switch (pc_kind(path)) {
        case PcKind::file: PcFileToFloppy(path, shown_path, target, floppy_name); break;
        case PcKind::folder: PcFolderToFloppy(path, shown_path, target, floppy_name); break;
        case PcKind::missing: cli_.Fail(shown_path, std::strerror(errno)); break;
        case PcKind::other: cli_.Fail(shown_path, "not a file or folder; not copied"); break;
        }
    }
}

void Copier::FloppyToFloppy(const Source& source, const std::string& target) {
    FatFs& fs = this->fs();
    const Location& from = source.where;
    // Onto itself, or a folder into itself or below it.
    bool same = fs.IsSameEntry(from.path, target);
    if (source.folder)
        for (std::string up = target; !same && up.rfind('/') > 0; up.erase(up.rfind('/')))
            same = fs.IsSameEntry(from.path, up);
    if (same) {
        cli_.Fail(from.shown, source.folder ? "cannot be copied into itself" : "is the destination itself");
        return;
    }
    fs.SetLastErrorString("");
    if (!source.folder) {
        if (!fs.CopyFileInternal(from.path, target, !keep_) && !(keep_ && fs.GetLastErrorCode() == ERR_TARGET_EXISTS))
            cli_.Fail(from.shown, LibraryWhy(fs, ResultText(fs.GetLastErrorCode())));
        FileDone();
        return;
    }
    std::string last;  // the last file gone through
    const bool copied = fs.CopyFolderInternal(from.path, target, !keep_, [&](const std::string& file) {
        last = file;
        FileDone();
        return cli_.Interrupted() == 0;
    });
    if (!copied) {
        // A copy refused before it began sets no text: a file where the
        // folder must go, or what the module said. One that went part of
        // the way leaves its account, which names each entry it left out on
        // a line of its own, by its library path (a folder that a file
        // blocks among them).
        const int code = fs.GetLastErrorCode();
        std::string why = fs.GetLastErrorString();
        if (why.empty())
            why = code == ERR_TARGET_EXISTS || code == ERR_FOLDER_BLOCKED ? "a file lies where the folder must go"
                                                                            : ResultText(code);
        std::string text = Shown(why);
        size_t at = 0;
        while ((at = text.find('\n', at)) != std::string::npos) text.replace(at, 1, "\n  "), at += 3;
        cli_.Fail(from.shown, text);
    }
    if (cli_.Interrupted() && !stopped_) {
        stopped_ = true;
        cli_.Stopped("the rest of " + from.shown + " (after " + DrivePath(from.letter, last) + ")");
    }
}

// What the copy to the PC hears and answers: cp replaces files (-n keeps
// them), names each entry that did not come, and stops when interrupted.
class ToPc : public PcCopyListener {
public:
    ToPc(Cli& cli, char letter, bool keep, const std::function<void()>& file_done)
        : cli_(cli), letter_(letter), keep_(keep), file_done_(file_done) {}

    bool Replace(const std::string&) override { return !keep_; }
    void Failed(const PcCopyFailure& failure) override {
        std::string why = Shown(failure.why);
        // Where it was to go, when the PC side failed.
        if (failure.kind != PcCopyFailure::Kind::bad_name && failure.kind != PcCopyFailure::Kind::not_opened &&
            failure.kind != PcCopyFailure::Kind::not_read && failure.kind != PcCopyFailure::Kind::not_listed &&
            failure.kind != PcCopyFailure::Kind::folder_again)
            why += " (" + failure.pc_path + ")";
        cli_.Fail(DrivePath(letter_, failure.floppy_path), why);
    }
    void Copied(const std::string& pc_path, uint64_t) override {
        last_ = pc_path;
        file_done_();
    }
    bool StopRequested() override { return cli_.Interrupted() != 0; }
    // The last PC file written in full.
    const std::string& last() const { return last_; }

private:
    Cli& cli_;
    char letter_;
    bool keep_;
    std::function<void()> file_done_;
    std::string last_;
};

void Copier::FloppyToPc(const Source& source, const std::string& target) {
    const Location& from = source.where;
    if (!to_pc_) {
        listener_.reset(new ToPc(cli_, from.letter, keep_, [this] { FileDone(); }));
        to_pc_.reset(new PcCopy(fs(), *listener_));
    }
    // Into the destination folder under the entry's own PC name, or as the
    // destination itself.
    std::string folder = target, name;
    if (!dest_.folder) {
        const std::string path = trimmed(target);
        const size_t slash = path.rfind('/');
        folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        name = host::pc_file_name(path);
    }
    const FILEINFO entry{from.path, source.folder};
    if (source.folder)
        to_pc_->Folder(folder, entry, name);
    else
        to_pc_->File(folder, entry, name);
    if (to_pc_->Stopped() && !stopped_) {
        stopped_ = true;
        const std::string& last = static_cast<ToPc&>(*listener_).last();
        cli_.Stopped("the rest of " + from.shown + (last.empty() ? "" : " (after " + last + ")"));
    }
}

}  // namespace

void add_copy_command(CLI::App& app, Cli& cli) {
    struct Options {
        std::vector<std::string> paths;
        bool recursive = false;
        bool keep = false;
    };
    auto o = std::make_shared<Options>();
    CLI::App* cp = app.add_subcommand(
        "cp", "Copy files (and with -r folders) from this computer to a floppy, from a floppy to this computer, "
              "or from floppy to floppy");
    cp->add_option("SRC", o->paths,
                   "What to copy, then DEST: where it goes (a folder), or the copy's name. A flash-drive path is "
                   "E:/3/dir/a.txt (floppies numbered from 0), any other path one of this computer")
        ->required()
        ->expected(2, -1);
    cp->add_flag("-r,--recursive", o->recursive, "Copy folders with everything in them, however deep");
    cp->add_flag("-n,--no-clobber", o->keep, "Keep files that exist at the destination");
    cli.AddCommonOptions(*cp);
    cli.OnRun(cp, [&cli, o] {
        std::vector<std::string> sources(o->paths.begin(), o->paths.end() - 1);
        Copier(cli, o->recursive, o->keep).Run(sources, o->paths.back());
    });
}

}  // namespace cli
