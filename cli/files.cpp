// ls and cat: folders and files of the floppies, read.
#include <memory>

#include "commands.h"

namespace cli {
namespace {

// A floppy file is read out in pieces of this size.
constexpr unsigned kPiece = 64 * 1024;

// One listed entry.
struct Listed {
    std::string name;  // as the user reads it
    bool folder;
    // Folders carry their size too: the JSON output gives it, while the long table leaves it
    // blank.
    unsigned size;
    uint16_t date = 0, time = 0;  // last written, as the folder entry holds it
};

Json listed_json(const Listed& entry) {
    return Json{{"name", entry.name},
                {"type", entry.folder ? "folder" : "file"},
                {"size", entry.size},
                {"modified", ModifiedJson(entry.date, entry.time)}};
}

// Lists what one argument names: a folder's entries, or a file itself.
// False, with the failure said, when it names neither.
bool list_one(Cli& cli, Drives& drives, const std::string& argument, std::vector<Listed>& out) {
    Location where;
    std::string why;
    // ParseLocation fills why on failure, so the message says what was wrong with the path.
    if (!ParseLocation(argument, where, why)) {
        cli.Fail(argument, why);
        return false;
    }
    if (!where.on_drive) {
        cli.Fail(argument, "not a flash-drive path (name one as E:/3/folder)");
        return false;
    }
    OpenDrive* drive = drives.Get(cli, where.letter, host::DriveLock::kShared, true);
    if (!drive) {
        cli.Fail(argument, "not listed");
        return false;
    }
    FatFs& fs = drive->fs();
    // Every fs call below uses where.path, so this must run first.
    ResolveListedNames(fs, where);
    std::vector<FILEINFO> entries;
    // A negative floppy means the drive itself was named (E:), and its floppies are listed as the
    // folder's entries.
    if (where.floppy < 0 || fs.IsDirectory(where.path)) {
        if (!fs.ReadDirectory(where.path, entries, false)) {
            cli.Fail(argument, LibraryWhy(fs, "the folder could not be read"));
            return false;
        }
        // The dot entries are dropped, so a folder lists only what it holds.
        for (const FILEINFO& entry : entries)
            if (entry.name != "." && entry.name != "..")
                out.push_back(Listed{Shown(entry.name), entry.is_directory, entry.size, entry.date, entry.time});
        return true;
    }
    FILEINFO entry;
    // A folder's entry that IsDirectory could not open leads to a damaged folder.
    if (!fs.GetListedEntry(where.path, entry) || entry.is_directory) {
        cli.Fail(argument, NotFoundWhy(*drive, where, "no such file or folder"));
        return false;
    }
    out.push_back(Listed{Shown(entry.name), false, entry.size, entry.date, entry.time});
    return true;
}

// Each argument is listed on its own: one that fails is reported and skipped, and the rest still
// print. With --json nothing is printed until the end, and then only one document, which holds an
// empty listings array if every argument failed.
void ls(Cli& cli, const std::vector<std::string>& arguments, bool long_form, bool human, bool json) {
    Drives drives;
    Json listings = Json::array();
    bool first = true;
    for (const std::string& argument : arguments) {
        std::vector<Listed> entries;
        if (!list_one(cli, drives, argument, entries)) continue;
        if (json) {
            Json list = Json::array();
            for (const Listed& entry : entries) list.push_back(listed_json(entry));
            listings.push_back(Json{{"path", argument}, {"entries", list}});
            continue;
        }
        // A heading is printed only for several arguments, with a blank line before every heading
        // but the first; first changes only after a successful listing.
        if (arguments.size() > 1) std::fprintf(Cli::Out(), "%s%s:\n", first ? "" : "\n", argument.c_str());
        first = false;
        if (long_form) {
            Table table({"TYPE", "SIZE", "MODIFIED", "NAME"}, {false, true, false, false});
            for (const Listed& entry : entries)
                table.Add({entry.folder ? "folder" : "file",
                           entry.folder ? "" : human ? SizeText(entry.size) : std::to_string(entry.size),
                           ModifiedText(entry.date, entry.time), entry.name});
            table.Print(false);
        } else {
            for (const Listed& entry : entries) std::fprintf(Cli::Out(), "%s\n", entry.name.c_str());
        }
    }
    if (json) PrintJson(Json{{"listings", listings}});
}

// One 64 KiB buffer is allocated once and reused for every file and every piece.
void cat(Cli& cli, const std::vector<std::string>& arguments) {
    Drives drives;
    std::unique_ptr<char[]> buffer(new char[kPiece]);
    for (const std::string& argument : arguments) {
        Location where;
        std::string why;
        if (!ParseLocation(argument, where, why) || !where.on_drive || where.floppy < 0) {
            // why is empty when the path parsed but named no floppy file, so the generic message
            // is used.
            cli.Fail(argument, why.empty() ? "not a file of a floppy (name one as E:/3/a.txt)" : why);
            continue;
        }
        OpenDrive* drive = drives.Get(cli, where.letter, host::DriveLock::kShared, true);
        if (!drive) {
            cli.Fail(argument, "not read");
            continue;
        }
        FatFs& fs = drive->fs();
        ResolveListedNames(fs, where);
        FIL file;
        if (fs.IsDirectory(where.path) || !fs.CheckFileExists(where.path) || !fs.OpenFile(where.path, file, FA_READ)) {
            cli.Fail(argument, fs.IsDirectory(where.path) ? "is a folder" : NotFoundWhy(*drive, where, "no such file"));
            continue;
        }
        // The file is copied in pieces counted down from its size. A 150000-byte file goes out as
        // 65536, 65536 and 18928 bytes.
        unsigned left = fs.GetFileSize(file);
        while (left > 0) {
            const unsigned piece = left < kPiece ? left : kPiece;
            if (!fs.ReadFile(file, buffer.get(), piece)) {
                cli.Fail(argument, "the file could not be read in full from the floppy");
                // A failed read or write stops this file only; the loop still reaches CloseFile
                // and goes on to the next argument.
                break;
            }
            if (std::fwrite(buffer.get(), 1, piece, Cli::Out()) != piece) {
                cli.Fail(argument, "standard output did not take all of it");
                break;
            }
            left -= piece;
        }
        fs.CloseFile(file);
    }
}

}  // namespace

void add_file_commands(CLI::App& app, Cli& cli) {
    struct LsOptions {
        std::vector<std::string> paths;
        bool long_form = false;
        bool human = false;
        bool json = false;
    };
    // The options live in a shared_ptr that the run callback holds, because the parser fills them
    // after this function has returned.
    auto l = std::make_shared<LsOptions>();
    CLI::App* ls_command = app.add_subcommand("ls", "List folders of the floppies (E:/3/folder), or the floppies (E:)");
    ls_command->add_option("PATH", l->paths, "Flash-drive paths")->required();
    // -h is ls's human sizes; help is --help alone.
    ls_command->set_help_flag("--help", "Print this help message and exit");
    ls_command->add_flag("-l", l->long_form, "Show each entry's type, size in bytes and time last written");
    ls_command->add_flag("-h,--human-readable", l->human, "With -l, sizes as 1.0K, 1.4M");
    ls_command->add_flag("--json", l->json, "Print one JSON document");
    cli.AddCommonOptions(*ls_command);
    // The callback captures cli by reference, so cli must outlive the app's run.
    cli.OnRun(ls_command, [&cli, l] { ls(cli, l->paths, l->long_form, l->human, l->json); });

    // cat's paths are shared with its callback for the same reason as ls's options.
    auto paths = std::make_shared<std::vector<std::string>>();
    CLI::App* cat_command = app.add_subcommand("cat", "Write files of the floppies to standard output");
    cat_command->add_option("PATH", *paths, "Flash-drive paths of files")->required();
    cli.AddCommonOptions(*cat_command);
    cli.OnRun(cat_command, [&cli, paths] { cat(cli, *paths); });
}

}  // namespace cli
