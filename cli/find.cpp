// find: the explorer's search by name, below a folder or across every floppy
// of a drive.
#include <memory>

#include "commands.h"

namespace cli {
namespace {

struct FindOptions {
    std::string pattern;
    std::vector<std::string> where;
    bool exact = false;
    bool match_case = false;
    bool json = false;
};

// Searches one place: a drive (every floppy) or a folder of a floppy.
// Prints a full path a line, or with --json adds each to found.
void find_in(Cli& cli, Drives& drives, const FindOptions& o, const std::string& pattern, const std::string& text,
             bool named, Json& found_json) {
    Location where;
    std::string why;
    if (!ParseLocation(text, where, why)) {
        cli.Fail(text, why);
        return;
    }
    if (!where.on_drive) {
        cli.Fail(text, "not a flash-drive path (name a drive as E: or a folder as E:/3/folder)");
        return;
    }
    // Unless named, a drive that holds no floppies is no place to search.
    OpenDrive* drive = drives.Get(cli, where.letter, host::DriveLock::kShared, named);
    if (!drive) {
        cli.Fail(text, "not searched");
        return;
    }
    FatFs& fs = drive->fs();
    if (!fs.IsValidPartitionTable()) return;
    std::vector<FILEINFO> found;
    if (where.floppy < 0) {
        const std::string sectors = SectorSizeWhy(*drive);
        if (!sectors.empty()) {
            cli.Fail(text, sectors);
            return;
        }
        // Every floppy; the search names each one it could not read.
        fs.Search(found, pattern, true, o.exact, o.match_case, 0, -1);
        for (const UnreadFloppy& unread : fs.SearchUnread())
            cli.Fail(DrivePath(where.letter, "/" + std::to_string(unread.floppy)), "not searched: " + Shown(unread.why));
    } else {
        ResolveListedNames(fs, where);
        if (where.floppy >= fs.CountEntries() || !fs.IsDirectory(where.path)) {
            cli.Fail(text, NotFoundWhy(*drive, where, "no such folder"));
            return;
        }
        if (!fs.Search(found, pattern, true, o.exact, o.match_case, where.path)) {
            cli.Fail(text, "the folder could not be read: " + ResultText(fs.GetLastResult()));
            return;
        }
    }
    std::string lines;
    for (const FILEINFO& entry : found) {
        if (o.json)
            found_json.push_back(Json{{"path", DrivePath(where.letter, entry.name)},
                                      {"type", entry.is_directory ? "folder" : "file"}});
        else
            lines += DrivePath(where.letter, entry.name) + "\n";
    }
    std::fwrite(lines.data(), 1, lines.size(), Cli::Out());
}

void find(Cli& cli, const FindOptions& o) {
    std::string pattern;
    if (!ToSystem(o.pattern, pattern)) {
        cli.Fail(o.pattern, "the pattern cannot be written in the flash drive's character set, so no name holds it");
        return;
    }
    Drives drives;
    Json found = Json::array();
    if (!o.where.empty()) {
        for (const std::string& text : o.where) find_in(cli, drives, o, pattern, text, true, found);
    } else {
        // Every prepared flash drive of this host.
        std::vector<char> letters;
        DetectUsbDrives(letters);
        for (char letter : letters) find_in(cli, drives, o, pattern, DriveName(letter), false, found);
    }
    if (o.json) PrintJson(Json{{"pattern", o.pattern}, {"found", found}});
}

}  // namespace

void add_find_command(CLI::App& app, Cli& cli) {
    auto o = std::make_shared<FindOptions>();
    CLI::App* find_command = app.add_subcommand(
        "find", "Find files and folders by name, below a folder or in every floppy of a drive");
    find_command->add_option("PATTERN", o->pattern, "A part of the name (with --exact the whole name)")->required();
    find_command->add_option("WHERE", o->where,
                             "A drive (E:, every floppy) or a folder (E:/3/letters); default: every prepared drive");
    find_command->add_flag("--exact", o->exact, "Match the whole name, not a part of it");
    find_command->add_flag("--case", o->match_case, "Tell capital letters from small ones");
    find_command->add_flag("--json", o->json, "Print one JSON document");
    cli.AddCommonOptions(*find_command);
    cli.OnRun(find_command, [&cli, o] { find(cli, *o); });
}

}  // namespace cli
