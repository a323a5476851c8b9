// format and activate: the formatting tool's two jobs on a whole drive.
#include <algorithm>
#include <memory>

#include "commands.h"

namespace cli {
namespace {

// The formatting tool lays out at most this many floppies.
constexpr unsigned kMostFloppies = 1000;

// The one drive argument of a job on a whole flash drive.
char flash_drive_argument(const std::string& text) {
    char letter = 0;
    // A text that is no drive throws a usage error, which ends the command, rather than a failure
    // said for that argument.
    if (!ParseDrive(text, letter)) throw UsageError("not a drive: \"" + text + "\" (name it as E:)");
    return letter;
}

void format(Cli& cli, const std::string& drive_text, const std::string& type, unsigned count, bool quick, bool yes) {
    const char letter = flash_drive_argument(drive_text);
    const std::string name = DriveName(letter);
    // Floppy drive letters are refused before any drive is opened or locked.
    if (letter == 'A' || letter == 'B') {
        cli.Fail(name, "is a floppy drive; only a flash drive is laid out in floppies");
        return;
    }
    // The --type option is checked against the names of kFloppyKinds when it is read, so this loop
    // finds the row of the type given.
    int row = -1;
    for (const FloppyKind& kind : kFloppyKinds)
        if (type == kind.name) row = kind.row;
    const unsigned bytes = template_floppy_bytes(sects_floppy[row]);

    OpenDrive drive;
    if (!drive.Open(cli, letter, host::DriveLock::kExclusive, false)) return;
    FatFs& fs = drive.fs();
    // The number that fits is capped at kMostFloppies: a drive with room for 1500 floppies of the
    // type is offered 1000.
    const unsigned fit = std::min(fs.FloppiesThatFit(bytes), kMostFloppies);
    if (fit == 0) {
        cli.Fail(name, "is too small for one floppy of " + type);
        return;
    }
    // A count of 0 means --count was not given, because its range check admits only 1 and up, so
    // the drive gets as many as fit.
    if (count == 0) count = fit;
    if (count > fit) {
        cli.Fail(name, "holds at most " + std::to_string(fit) + " floppies of " + type);
        return;
    }
    // GetDiskSize is multiplied by the drive's sector size to give the bytes shown in the
    // question.
    const unsigned long long drive_bytes = fs.GetDiskSize() * drive.sector_size();
    const std::string question = "Format " + name + " (" + SizeText(drive_bytes) + ", " +
                                 std::to_string(count) + " floppies of " + type +
                                 ")? All data on the drive is lost.";
    // When --yes is given, nothing is asked.
    if (!cli.Confirm(name, question, yes)) return;
    // An interruption during the question ends the command before the table is written, so the
    // drive is left as it was.
    if (cli.Interrupted()) {
        cli.Stopped("laying out " + name);
        return;
    }
    if (!fs.CreateTable(count, bytes)) {
        cli.Fail(name, "Could not partition the flash drive");
        return;
    }
    // A quick format is over at once; a full one writes every floppy whole.
    Progress progress(cli, quick ? 0 : count, "floppies");
    std::vector<int> failed;
    int next = 0;  // the first floppy not gone through
    // The callback returns false once interrupted, which ends FormatAll early; next is always the
    // index after the last floppy reported.
    fs.FormatAll(quick, [&](int index, bool formatted) {
        if (!formatted) failed.push_back(index);
        next = index + 1;
        progress.Update(next);
        return cli.Interrupted() == 0;
    });
    progress.Finish();
    for (int index : failed) cli.Fail(name + "/" + std::to_string(index), "the floppy could not be formatted");
    // If formatting of 10 floppies is interrupted after floppy 4, next is 5 and the message reads
    // "formatting floppy 5 (floppies 5 to 9 are not formatted)"; if only floppy 9 is left, the
    // range is not added.
    if (next < static_cast<int>(count)) {
        std::string rest = "formatting floppy " + std::to_string(next);
        if (next + 1 < static_cast<int>(count))
            rest += " (floppies " + std::to_string(next) + " to " + std::to_string(count - 1) + " are not formatted)";
        cli.Stopped(rest);
        return;
    }
    // Labels count from 1 while floppy numbers count from 0: 12 floppies are numbered 0 to 11 and
    // labelled FLOPPY01 to FLOPPY12.
    std::fprintf(Cli::Out(), "%s laid out as %u floppies of %s (numbered 0 to %u), labelled FLOPPY01 to FLOPPY%02u\n",
                 name.c_str(), count, type.c_str(), count - 1, count);
}

void activate(Cli& cli, const std::string& drive_text, int floppy) {
    const char letter = flash_drive_argument(drive_text);
    const std::string name = DriveName(letter);
    OpenDrive drive;
    if (!drive.Open(cli, letter, host::DriveLock::kExclusive, true)) return;
    // When HasFloppy refuses the number, the command returns here and nothing on the drive is
    // changed.
    if (!HasFloppy(cli, drive, floppy)) return;
    // A signal that comes during the exchange takes effect after it: the
    // floppies are never left half swapped.
    if (!drive.fs().SetActiveEntry(floppy))
        cli.Fail(name, "Could not set active partition (floppy " + std::to_string(floppy) + ")");
}

}  // namespace

void add_drive_commands(CLI::App& app, Cli& cli) {
    struct FormatOptions {
        std::string drive;
        std::string type;
        unsigned count = 0;
        bool quick = false;
        bool yes = false;
    };
    // The options sit in a shared_ptr so that the run callback, which is called after this
    // function returns, still owns them; cli is captured by reference and must outlive the app.
    auto f = std::make_shared<FormatOptions>();
    CLI::App* format_command = app.add_subcommand(
        "format", "Lay out a flash drive as a row of floppies and format every one (labels FLOPPY01...)");
    format_command->add_option("DRIVE", f->drive, "The flash drive (E:)")->required();
    std::vector<std::string> types;
    for (const FloppyKind& kind : kFloppyKinds) types.push_back(kind.name);
    format_command->add_option("--type", f->type, "The floppy type")->required()->check(CLI::IsMember(types));
    // The range check limits an explicit count to 1 through kMostFloppies; 0 remains only as the
    // default.
    format_command
        ->add_option("--count", f->count,
                     "How many floppies, numbered 0 to N-1 (default: as many as fit, at most 1000)")
        ->type_name("N")
        ->check(CLI::Range(1u, kMostFloppies));
    format_command->add_flag("--quick", f->quick, "Clear only each floppy's file system, not all of its data");
    format_command->add_flag("--yes", f->yes, "Do not ask (needed when standard input is not a terminal)");
    cli.AddCommonOptions(*format_command);
    cli.OnRun(format_command, [&cli, f] { format(cli, f->drive, f->type, f->count, f->quick, f->yes); });

    struct ActivateOptions {
        std::string drive;
        int floppy = 0;
    };
    auto a = std::make_shared<ActivateOptions>();
    CLI::App* activate_command = app.add_subcommand(
        "activate", "Make floppy N (numbered from 0) the active one, whose data lies at the start of the drive");
    activate_command->add_option("DRIVE", a->drive, "The flash drive (E:)")->required();
    // Only a lower bound is checked here; whether floppy N exists is checked when the command
    // runs.
    activate_command->add_option("N", a->floppy, "The floppy, numbered from 0")
        ->required()
        ->check(CLI::NonNegativeNumber);
    cli.AddCommonOptions(*activate_command);
    cli.OnRun(activate_command, [&cli, a] { activate(cli, a->drive, a->floppy); });
}

}  // namespace cli
