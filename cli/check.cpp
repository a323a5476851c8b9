// check: the table and every floppy of a drive (or a range of them) checked
// in one call, read only, under a shared lock.
#include <unistd.h>

#include <cctype>
#include <memory>

#include "commands.h"
#include "floppy_check.h"

namespace cli {
namespace {

// The argument: E:, E:5 or E:5-9 (both floppies included).
struct Target {
    char letter = 0;
    int first = -1;  // -1: every floppy
    // Set equal to first for a single floppy, so a range of one and a plain number are checked the
    // same way.
    int last = -1;
};

// The floppy number that the digits at text[at] name, with at moved past
// them; -1 when they name none.
int number_at(const std::string& text, size_t& at) {
    // The scan goes as far as the digits reach, but at moves only when FloppyNumber accepts them;
    // it rejects an empty run and one of more than four digits. For "E:12-3", at 2 becomes 4 and
    // 12 comes back.
    size_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    const int n = FloppyNumber(text.substr(at, end - at));
    if (n >= 0) at = end;
    return n;
}

Target parse_target(const std::string& text) {
    Target t;
    const UsageError wrong("not a drive or floppy range: \"" + text + "\" (name it as E:, E:5 or E:5-9)");
    const size_t colon = text.find(':');
    // With a colon the drive part keeps it ("E:"); without one the whole text goes, so "E" passes
    // and "E5" fails because its second character is not a colon.
    if (!ParseDrive(text.substr(0, colon == std::string::npos ? colon : colon + 1), t.letter)) throw wrong;
    // "E:" or "E" alone leaves first at -1: every floppy.
    if (colon == std::string::npos || colon + 1 == text.size()) return t;
    size_t at = colon + 1;
    t.first = t.last = number_at(text, at);
    if (t.first < 0) throw wrong;
    if (at < text.size() && text[at] == '-') {
        ++at;
        t.last = number_at(text, at);
        if (t.last < 0) throw wrong;
    }
    // Anything left over, as in "E:5x" or "E:5-9-", makes the whole argument wrong.
    if (at != text.size()) throw wrong;
    if (t.last < t.first)
        throw UsageError("\"" + text + "\": the range ends before it begins (E:5-9 checks floppies 5 to 9)");
    return t;
}

// An empty path and an absent cluster both become JSON null rather than "" or 0.
Json problems_json(const std::vector<fat_check::Problem>& problems) {
    Json list = Json::array();
    for (const auto& p : problems)
        list.push_back(Json{{"where", p.where},
                            {"kind", p.kind},
                            {"text", p.what},
                            {"path", p.path.empty() ? Json(nullptr) : Json(p.path)},
                            {"cluster", p.cluster ? Json(*p.cluster) : Json(nullptr)}});
    return list;
}

std::string count_text(size_t n) { return n == 1 ? "1 problem" : fat_check::grouped(n) + " problems"; }

// Writes a heading line and the problems under it, one an indented line.
void print_problems(const std::string& heading, const std::vector<fat_check::Problem>& problems) {
    std::string text = heading + "\n";
    // Table problems print their text alone; a floppy's problems carry their place first.
    for (const auto& p : problems) text += "  " + (p.where == "table" ? p.what : p.where + ": " + p.what) + "\n";
    std::fputs(text.c_str(), Cli::Out());
    std::fflush(Cli::Out());
}

void check(Cli& cli, const std::string& argument, bool json) {
    const Target target = parse_target(argument);
    const std::string name = DriveName(target.letter);
    OpenDrive drive;
    // The check reads the drive as it is: a change of the active floppy that
    // a job left unfinished is reported here, and left to the next job.
    RepairExchangesOnOpen(false);
    const bool opened = drive.Open(cli, target.letter, host::DriveLock::kShared, false);
    RepairExchangesOnOpen(true);
    if (!opened) return;
    FatFs& fs = drive.fs();

    const fat_check::TableReport table = fat_check::check_table(fs);
    // By default the range is every floppy of the table; with zero floppies last is -1 and the
    // range is empty.
    int first = 0, last = static_cast<int>(table.floppies) - 1;
    if (target.first >= 0) {
        first = target.first;
        last = target.last;
        // A floppy the drive does not have is a wrong argument, not damage.
        if (table.has_table && target.last >= static_cast<int>(table.floppies))
            throw UsageError("\"" + argument + "\": no such floppy: " +
                             (table.floppies ? name + " has floppies 0 to " + std::to_string(table.floppies - 1)
                                             : name + " has none"));
    }
    // Without a table no floppy is checked at all; the empty range also gives the progress a total
    // of 0, so it draws nothing.
    if (!table.has_table) last = first - 1;
    if (!json)
        print_problems(table.problems.empty() ? "table ok" : "table: " + count_text(table.problems.size()),
                       table.problems);

    Json floppies = Json::array();
    int damaged = 0;
    // The total is the size of the range, e.g. 5 for E:5-9.
    Progress progress(cli, static_cast<uint64_t>(last - first + 1), "floppies");
    // True only when the bar is drawn and the text goes to the same terminal; with output piped,
    // the lines and the bar do not meet.
    const bool lines_under_bar = cli.ShowsProgress() && isatty(fileno(Cli::Out()));
    auto show = [&](const fat_check::FloppyChecked& checked) {
        const int n = checked.number;
        const fat_check::FloppyReport& report = checked.report;
        // Counts floppies with any problem, not problems, for the closing sentence.
        if (!report.problems.empty()) ++damaged;
        const std::string label = report.label.empty() ? "(no label)" : report.label;
        if (json) {
            floppies.push_back(Json{{"number", n},
                                    {"label", report.label},
                                    {"ok", report.problems.empty()},
                                    {"mounted", report.mounted},
                                    {"files", report.files},
                                    {"folders", report.folders},
                                    {"clusters", report.clusters},
                                    {"free_clusters", report.free_clusters},
                                    {"free", uint64_t(report.free_clusters) * report.cluster_bytes},
                                    {"problems", problems_json(report.problems)}});
        } else {
            // A line for the terminal the bar is drawn on takes the bar's place.
            if (lines_under_bar) progress.Finish();
            std::string heading = std::to_string(n) + " " + label;
            if (report.problems.empty())
                heading += " ok";
            else
                heading += ": " + count_text(report.problems.size()) +
                           (report.mounted ? "" : " (it cannot be mounted, so its files were not checked)");
            print_problems(heading, report.problems);
        }
        progress.Update(checked.done);
        // A stop signal ends the check only while floppies remain; returning false tells
        // check_floppies to stop, and the last floppy finishes normally.
        if (cli.Interrupted() && n < last) {
            progress.Finish();
            cli.Stopped("floppy " + std::to_string(n + 1));
            return false;
        }
        return true;
    };
    // The number of floppies actually gone through, fewer than the range after an interruption.
    const unsigned checked = fat_check::check_floppies(fs, first, last, show);
    progress.Finish();
    const bool sound = table.problems.empty() && damaged == 0;
    // The JSON document is printed whether or not the drive is sound; Fail below still sets the
    // failing exit status.
    if (json)
        PrintJson(Json{{"drive", name},
                       {"ok", sound},
                       {"table", Json{{"ok", table.problems.empty()},
                                      {"floppies", table.floppies},
                                      {"problems", problems_json(table.problems)}}},
                       {"floppies", floppies}});
    if (sound) return;
    std::string where;
    if (!table.problems.empty()) where = "in the table";
    // E.g. "problems found in the table and on 2 of 10 floppies checked", or "on 1 of 1 floppy
    // checked" without table problems.
    if (damaged)
        where += (where.empty() ? "on " : " and on ") + std::to_string(damaged) + " of " + std::to_string(checked) +
                 (checked == 1 ? " floppy" : " floppies") + " checked";
    cli.Fail(name, "problems found " + where);
}

}  // namespace

void add_check_command(CLI::App& app, Cli& cli) {
    struct Options {
        std::string target;
        bool json = false;
    };
    // Shared so the action below keeps the options alive: parsing fills them in, and the action
    // reads them only later, when Cli::Main runs the chosen subcommand.
    auto o = std::make_shared<Options>();
    CLI::App* c = app.add_subcommand("check", "Check a drive's table and its floppies, reading only");
    c->footer(
        "The table: its header, and each entry inside the drive, below the table, overlapping no other,\n"
        "of one of the sizes 720K, 1.20M and 1.44M; a change of the active floppy left unfinished (which\n"
        "the next job that opens the drive finishes or undoes); slot 0 holding, by its FLOPPYnn label,\n"
        "another floppy than the active one. Each floppy: its boot sector, its FAT copies, every\n"
        "folder (names, long names, '.' and '..') and every cluster chain (links, loops, cross-links,\n"
        "sizes), and clusters no file reaches. One line a floppy, \"N LABEL ok\" or \"N LABEL: K problems\"\n"
        "with each problem on an indented line below it, naming its file or folder by its whole path.\n"
        "quorin(1) says what to do about each kind of problem.\n"
        "Exit status: 0 when everything is sound, 1 when a problem was found, 2 for a usage error (a\n"
        "floppy the drive does not have among them).");
    c->add_option("DRIVE", o->target,
                  "E: (every floppy), E:5 (floppy 5) or E:5-9 (floppies 5 to 9, both included); "
                  "floppies are numbered from 0")
        ->required();
    c->add_flag("--json", o->json, "Print one JSON document");
    // Adds --drives, --wait, --quiet and --verbose to this subcommand; check reads --quiet through
    // ShowsProgress.
    cli.AddCommonOptions(*c);
    cli.OnRun(c, [&cli, o] { check(cli, o->target, o->json); });
}

}  // namespace cli
