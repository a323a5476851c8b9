// mkdir, rm and mv: folders made, entries removed and renamed inside the
// floppies.
#include <memory>
#include <set>

#include "commands.h"

namespace cli {
namespace {

// Reads a flash-drive path that names an entry inside a floppy (not a
// floppy's root) and opens its drive for writing. Null, with the failure
// said, when it does not.
OpenDrive* entry_argument(Cli& cli, Drives& drives, const std::string& text, Location& where) {
    std::string why;
    if (!ParseLocation(text, where, why)) {
        cli.Fail(text, why);
        return nullptr;
    }
    if (!where.on_drive) {
        cli.Fail(text, "not a flash-drive path (name one as E:/3/folder)");
        return nullptr;
    }
    if (where.names.empty()) {
        cli.Fail(text, where.floppy < 0 ? "names the drive, not an entry of a floppy"
                                        : "is a floppy's root folder, which is no entry of its own");
        return nullptr;
    }
    OpenDrive* drive = drives.Get(cli, where.letter, host::DriveLock::kExclusive, true);
    if (!drive) {
        cli.Fail(text, "not changed");
        return nullptr;
    }
    if (where.floppy >= drive->fs().CountEntries()) {
        cli.Fail(text, "no such floppy");
        return nullptr;
    }
    ResolveListedNames(drive->fs(), where);
    return drive;
}

// The path inside its floppy of a library path ("/3/dir/a.txt" gives /dir/a.txt).
std::string inside_floppy(const std::string& path) {
    const size_t second = path.find('/', 1);
    return second == std::string::npos ? "/" : path.substr(second);
}

void make_folders(Cli& cli, const std::vector<std::string>& arguments) {
    Drives drives;
    for (const std::string& text : arguments) {
        Location where;
        OpenDrive* drive = entry_argument(cli, drives, text, where);
        if (!drive) continue;
        FatFs& fs = drive->fs();
        if (fs.MakeDirectory(where.path)) continue;
        const int result = fs.GetLastResult();
        std::string why = SectorSizeWhy(*drive);
        if (why.empty()) why = result == FR_NO_PATH ? "no such folder to make it in" : ResultText(result);
        cli.Fail(text, why);
    }
}

// Removes folders with all they hold: what lies inside first, each folder
// once it is empty. A damaged floppy may reach a folder by several paths or
// through itself: a folder is gone into once, known by its first cluster.
// (A damaged entry that would lead into the floppy's root, a first cluster
// of 0, is not followed by the FAT module at all: its folder cannot be read.)
class Remover {
public:
    Remover(Cli& cli, FatFs& fs, char letter) : cli_(cli), fs_(fs), letter_(letter) {}

    void Folder(const std::string& path) {
        struct Open {
            std::string path;
            std::vector<FILEINFO> entries;
            size_t next;
        };
        std::vector<Open> stack;
        auto enter = [&](const std::string& folder) {
            Open open{folder, {}, 0};
            if (!fs_.ReadDirectory(folder, open.entries, true)) {
                Failed(folder, "the folder could not be read");
                return;
            }
            FatFs::FolderId id;
            if (!fs_.CurrentFolderId(id)) return;
            if (!seen_.insert(id).second) {
                Failed(folder, "leads back into a folder being removed; left as it is");
                return;
            }
            stack.push_back(std::move(open));
        };
        enter(path);
        while (!stack.empty()) {
            Open& here = stack.back();
            if (here.next == here.entries.size()) {
                const std::string done = here.path;
                stack.pop_back();
                Entry(done, true);
                continue;
            }
            const FILEINFO entry = here.entries[here.next++];
            if (entry.name == "." || entry.name == "..") continue;
            const std::string inner = here.path + "/" + entry.name;
            if (Interrupted(inner)) return;
            if (entry.is_directory)
                enter(inner);
            else
                Entry(inner, false);
        }
    }

    // Removes one file, or one empty folder.
    void Entry(const std::string& path, bool folder) {
        if (Interrupted(path)) return;
        if (fs_.Delete(path)) return;
        const int result = fs_.GetLastResult();
        if (result == FR_DENIED)
            Failed(path, folder ? "the folder is read-only or not empty" : "the file is read-only");
        else
            Failed(path, ResultText(result));
    }

    // Whether a signal stopped the removal before the entry at next; said
    // once, naming the first entry left.
    bool Interrupted(const std::string& next) {
        if (stopped_) return true;
        if (!cli_.Interrupted()) return false;
        stopped_ = true;
        cli_.Stopped("removing " + DrivePath(letter_, next));
        return true;
    }
    bool stopped() const { return stopped_; }

private:
    void Failed(const std::string& path, const std::string& why) { cli_.Fail(DrivePath(letter_, path), why); }

    Cli& cli_;
    FatFs& fs_;
    char letter_;
    std::set<FatFs::FolderId> seen_;  // the folders gone into
    bool stopped_ = false;
};

void remove_entries(Cli& cli, const std::vector<std::string>& arguments, bool recursive) {
    Drives drives;
    for (const std::string& text : arguments) {
        Location where;
        OpenDrive* drive = entry_argument(cli, drives, text, where);
        if (!drive) continue;
        FatFs& fs = drive->fs();
        Remover remover(cli, fs, where.letter);
        if (fs.IsDirectory(where.path)) {
            if (!recursive)
                cli.Fail(text, "is a folder (give -r to remove it with all it holds)");
            else
                remover.Folder(where.path);
        } else if (fs.CheckFileExists(where.path)) {
            remover.Entry(where.path, false);
        } else {
            cli.Fail(text, NotFoundWhy(*drive, where, "no such file or folder"));
        }
        if (remover.stopped()) return;
    }
}

void rename_entry(Cli& cli, const std::string& old_text, const std::string& new_text) {
    Drives drives;
    Location where;
    OpenDrive* drive = entry_argument(cli, drives, old_text, where);
    if (!drive) return;
    FatFs& fs = drive->fs();
    // The new name: a bare name, or a path of the same folder.
    std::string name;
    Location to;
    std::string why;
    if (ParseLocation(new_text, to, why) && to.on_drive) {
        ResolveListedNames(fs, to);
        if (to.letter != where.letter || to.names.empty() || ParentPath(to.path) != ParentPath(where.path)) {
            cli.Fail(new_text, "mv renames an entry in its own folder; this is not in " +
                                   DrivePath(where.letter, ParentPath(where.path)));
            return;
        }
        name = host::pc_file_name(to.path);
    } else if (!why.empty()) {
        cli.Fail(new_text, why);
        return;
    } else if (new_text.empty() || new_text.find('/') != std::string::npos || new_text == "." || new_text == "..") {
        cli.Fail(new_text, "not a name (mv renames an entry in its own folder)");
        return;
    } else if (!ToSystem(new_text, name)) {
        cli.Fail(new_text, "the name \"" + new_text + "\" cannot be written in the flash drive's character set");
        return;
    }
    if (!fs.IsDirectory(where.path) && !fs.CheckFileExists(where.path)) {
        cli.Fail(old_text, NotFoundWhy(*drive, where, "no such file or folder"));
        return;
    }
    if (fs.Rename(where.path, inside_floppy(ParentPath(where.path)) + "/" + name)) return;
    cli.Fail(old_text, ResultText(fs.GetLastResult()));
}

}  // namespace

void add_edit_commands(CLI::App& app, Cli& cli) {
    auto folders = std::make_shared<std::vector<std::string>>();
    CLI::App* mkdir_command = app.add_subcommand("mkdir", "Make folders in the floppies");
    mkdir_command->add_option("PATH", *folders, "Flash-drive paths of the new folders (E:/3/letters)")->required();
    cli.AddCommonOptions(*mkdir_command);
    cli.OnRun(mkdir_command, [&cli, folders] { make_folders(cli, *folders); });

    struct RmOptions {
        std::vector<std::string> paths;
        bool recursive = false;
    };
    auto r = std::make_shared<RmOptions>();
    CLI::App* rm_command = app.add_subcommand("rm", "Remove files (and with -r folders with all they hold) from the floppies");
    rm_command->add_option("PATH", r->paths, "Flash-drive paths")->required();
    rm_command->add_flag("-r,--recursive", r->recursive, "Remove folders with everything in them");
    cli.AddCommonOptions(*rm_command);
    cli.OnRun(rm_command, [&cli, r] { remove_entries(cli, r->paths, r->recursive); });

    struct MvOptions {
        std::string from, to;
    };
    auto m = std::make_shared<MvOptions>();
    CLI::App* mv_command = app.add_subcommand("mv", "Rename a file or folder of a floppy within its folder");
    mv_command->add_option("OLD", m->from, "The entry (E:/3/old.txt)")->required();
    mv_command->add_option("NEW", m->to, "Its new name (new.txt, or E:/3/new.txt)")->required();
    cli.AddCommonOptions(*mv_command);
    cli.OnRun(mv_command, [&cli, m] { rename_entry(cli, m->from, m->to); });
}

}  // namespace cli
