// spread: PC files placed over the floppies of a drive, each on the first
// floppy from a start floppy on that takes it, by the explorer's bulk copy
// placement.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

#include "commands.h"
#include "spread.h"

namespace cli {
namespace {

// Parsed by CLI11 into a shared instance that the run callback reads once the options are in.
struct SpreadOptions {
    // The drive comes last; the option requires at least two values, so there is always one file
    // before it.
    std::vector<std::string> arguments;  // FILE... DRIVE
    int from = 0;
    bool overwrite = false;
    bool json = false;
};

void spread(Cli& cli, const SpreadOptions& o) {
    const std::string& drive_text = o.arguments.back();
    char letter = 0;
    if (!ParseDrive(drive_text, letter))
        throw UsageError("the last argument names the drive the files go to, as E:, not \"" + drive_text + "\"");
    const std::string name = DriveName(letter);

    // The files as the explorer's list holds them: files that exist, each
    // path once.
    std::vector<std::string> files;
    std::set<std::string> listed;
    // The loop stops before the last argument, the drive. A path that fails stat or is not a
    // regular file is reported and skipped while the rest go on. Duplicates are dropped without a
    // message, compared as written, so "a" and "./a" both stay.
    for (size_t i = 0; i + 1 < o.arguments.size(); ++i) {
        const std::string& path = o.arguments[i];
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            cli.Fail(path, std::strerror(errno));
        } else if (!S_ISREG(st.st_mode)) {
            cli.Fail(path, "not a file; not placed");
        } else if (listed.insert(path).second) {
            files.push_back(path);
        }
    }
    // When nothing is left to place, the drive is never opened or locked.
    if (files.empty()) return;

    OpenDrive drive;
    if (!drive.Open(cli, letter, host::DriveLock::kExclusive, true)) return;
    // Nothing is placed when HasFloppy rejects the start floppy o.from.
    if (!HasFloppy(cli, drive, o.from)) return;
    FatFs& fs = drive.fs();
    // Used only to name the last floppy in the failure message: with 10 floppies, the range ends
    // at floppy 9.
    const int count = fs.CountEntries();

    // A total of 0 is passed for a single file; with 3 files the total is 3.
    Progress progress(cli, files.size() > 1 ? files.size() : 0, "files");
    std::string lines;  // where each file went, written once the run is over
    Json placed = Json::array();
    // Set by the trying callback for each attempt; while it is true, the stop callback refuses to
    // stop.
    bool retrying = false;
    SpreadCallbacks callbacks;
    callbacks.trying = [&](size_t, int, bool retry) { retrying = retry; };
    // A stop waits until the file being placed has found its floppy or none.
    callbacks.stop = [&] { return !retrying && cli.Interrupted() != 0; };
    bool stopped = false;
    // Called once per file with its index in files; success lines are gathered to print later, and
    // every other outcome goes to cli.Fail.
    callbacks.placed = [&](size_t index, const SpreadResult& result) {
        const std::string& file = files[index];
        // Names the floppy found to hold a same-named file, as the drive name, then "/", then the
        // floppy number; with no floppy number (negative), just the drive name.
        const std::string tried = result.floppy >= 0 ? name + "/" + std::to_string(result.floppy) : name;
        switch (result.outcome) {
        case SpreadOutcome::succeeded:
            lines += file + " -> " + DrivePath(letter, result.floppy_path) + "\n";
            placed.push_back(Json{{"file", file}, {"path", DrivePath(letter, result.floppy_path)}});
            break;
        case SpreadOutcome::failed:
            // With --from 2 and 10 floppies this reads "from NAME/2 to NAME/9", where NAME is the
            // drive's name.
            cli.Fail(file, "fits on no floppy from " + name + "/" + std::to_string(o.from) + " to " + name + "/" +
                               std::to_string(count - 1));
            break;
        case SpreadOutcome::too_large: cli.Fail(file, LibraryWhy(fs, "the file is larger than a floppy")); break;
        case SpreadOutcome::exists:
            cli.Fail(file, "a file of that name lies in " + tried + " (give --overwrite to replace it)");
            break;
        case SpreadOutcome::name_refused:
            cli.Fail(file, "its name cannot be written on a floppy (it has no form in the flash drive's character "
                           "set, or holds a letter a floppy name may not)");
            break;
        case SpreadOutcome::cancelled:
            // Once a stop cancels the run, every file after it also comes back cancelled; the flag
            // reports the stop only once.
            if (!stopped) cli.Stopped("placing " + file);
            stopped = true;
            break;
        }
        // Counts every file handled, failed or not, so the bar reaches the total.
        progress.Update(index + 1);
    };
    // Cleared first so that LibraryWhy can only report an error left by this run.
    fs.SetLastErrorString("");
    spread_files(fs, files, o.from, o.overwrite, callbacks);
    progress.Finish();
    // The lines are printed only after progress is finished, so they never mix with the progress
    // output.
    if (o.json)
        PrintJson(Json{{"drive", name}, {"placed", placed}});
    else
        std::fwrite(lines.data(), 1, lines.size(), Cli::Out());
}

}  // namespace

void add_spread_command(CLI::App& app, Cli& cli) {
    // Shared so the options outlive this function: CLI11 writes into them while parsing, and the
    // run callback keeps its own copy of the pointer.
    auto o = std::make_shared<SpreadOptions>();
    CLI::App* command = app.add_subcommand(
        "spread", "Place each PC file on the first floppy, from floppy N on, that takes it, as the explorer's bulk "
                  "copy does, and say where each went");
    command->add_option("FILE", o->arguments, "PC files, then the drive they go to (E:)")->required()->expected(2, -1);
    command->add_option("--from", o->from, "The first floppy to try, numbered from 0 (default 0)")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber);
    command->add_flag("--overwrite", o->overwrite, "Replace a file of the same name in the floppy's root folder");
    command->add_flag("--json", o->json, "Print one JSON document");
    cli.AddCommonOptions(*command);
    cli.OnRun(command, [&cli, o] { spread(cli, *o); });
}

}  // namespace cli
