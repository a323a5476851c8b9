// drives, floppies, ls and cat on drives that mtools filled; the program's
// usage errors and its drive lock.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "floppy_checks.h"
#include "zonemap.h"

using cli_test::quorin;
using cli_test::quoted;
using nlohmann::json;

namespace {

using Info = cli_test::ShellTest;

TEST_F(Info, DrivesListsEveryDriveWithItsFacts) {
    Prepare(8);
    folder.add("F.img", 8ull << 20);  // a drive with no table
    folder.add("A.img", 1474560);     // a floppy drive
    const cli_test::Run run = quorin("drives --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const json drives = json::parse(run.out)["drives"];
    ASSERT_EQ(drives.size(), 3u) << run.out;
    EXPECT_EQ(drives[0]["drive"], "A:");
    EXPECT_EQ(drives[0]["kind"], "floppy");
    EXPECT_EQ(drives[0]["size"], 1474560);
    EXPECT_EQ(drives[1]["drive"], "E:");
    EXPECT_EQ(drives[1]["device"], image);
    EXPECT_EQ(drives[1]["prepared"], true);
    EXPECT_EQ(drives[1]["floppies"], 8);
    EXPECT_EQ(drives[1]["kind"], "flash");
    EXPECT_EQ(drives[1]["type"], "1.44M");
    EXPECT_EQ(drives[1]["active"], 0);
    EXPECT_EQ(drives[1]["sector"], 512);
    EXPECT_EQ(drives[2]["drive"], "F:");
    EXPECT_EQ(drives[2]["prepared"], false);
    EXPECT_TRUE(drives[2]["floppies"].is_null());

    // The table a person reads: one row a drive, in letter order.
    const cli_test::Run table = quorin("drives");
    ASSERT_EQ(table.status, 0);
    EXPECT_NE(table.out.find("E:     flash    64M     512  yes"), std::string::npos) << table.out;
}

TEST_F(Info, FloppiesAgreeWithMtools) {
    Prepare(4, 737280, 8ull << 20);
    ASSERT_EQ(Mt("mcopy", 2, quoted(PcFile("big.bin", std::string(100000, 'x'))) + " ::/"), 0);
    {
        MyPartitionTable drive;
        ASSERT_TRUE(drive.OpenDisk("E"));
        ASSERT_TRUE(drive.SetActiveEntry(3));
    }
    const cli_test::Run run = quorin("floppies E: --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const json floppies = json::parse(run.out)["floppies"];
    ASSERT_EQ(floppies.size(), 4u);
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        std::string mdir;
        ASSERT_EQ(Mt("mdir", n, "::/", &mdir), 0) << mdir;
        const std::optional<uint64_t> free = fixtures::mdir_free_bytes(mdir);
        ASSERT_TRUE(free) << mdir;
        EXPECT_EQ(floppies[n]["free"].get<unsigned long long>(), *free) << mdir;
        EXPECT_EQ(floppies[n]["floppy"], n);
        EXPECT_EQ(floppies[n]["type"], "720K");
        EXPECT_EQ(floppies[n]["active"], n == 3);
    }
    // Slot 0 holds floppy 3 while it is active, so slot 0's label is FLOPPY04.
    EXPECT_EQ(floppies[0]["label"], "FLOPPY04");
    EXPECT_EQ(floppies[3]["label"], "FLOPPY01");
    EXPECT_EQ(floppies[2]["used"].get<unsigned long long>(), 100352u);  // 98 clusters of 1 KiB

    const cli_test::Run table = quorin("floppies E:");
    EXPECT_NE(table.out.find("     3  FLOPPY01  720K     0  713K  *\n"), std::string::npos) << table.out;
}

TEST_F(Info, LsAndCatReadWhatMtoolsWrote) {
    Prepare(2);
    const std::string japanese = "日本語 の メモ.txt";
    const std::string body("line one\r\nline two\0 and a zero byte", 34);
    ASSERT_EQ(Mt("mmd", 1, "'::/deep' '::/deep/er'"), 0);
    ASSERT_EQ(Mt("mcopy", 1, quoted(PcFile("in.txt", body)) + " " + quoted("::/deep/er/" + japanese)), 0);
    ASSERT_EQ(Mt("mcopy", 1, quoted(PcFile("café.txt", "western")) + " ::/"), 0);
    ASSERT_EQ(Mt("mcopy", 1, quoted(PcFile("CAF%90.TXT", "literal")) + " ::/"), 0);

    cli_test::Run run = quorin("ls --json E:/1 " + quoted("E:/1/deep/er"));
    ASSERT_EQ(run.status, 0) << run.err;
    json listed = json::parse(run.out)["listings"];
    ASSERT_EQ(listed.size(), 2u);
    // Each entry has the time mtools wrote it; the rest is compared whole.
    for (json& folder : listed)
        for (json& entry : folder["entries"]) {
            EXPECT_TRUE(entry["modified"].is_string()) << entry;
            entry.erase("modified");
        }
    EXPECT_EQ(listed[0]["path"], "E:/1");
    const json root = listed[0]["entries"];
    ASSERT_EQ(root.size(), 3u) << root;
    EXPECT_EQ(root[0], (json{{"name", "deep"}, {"type", "folder"}, {"size", 0}}));
    EXPECT_EQ(root[1], (json{{"name", "caf%90.txt"}, {"type", "file"}, {"size", 7}}));
    EXPECT_EQ(root[2], (json{{"name", "CAF%90.TXT"}, {"type", "file"}, {"size", 7}}));
    EXPECT_EQ(listed[1]["entries"], (json::array({{{"name", japanese}, {"type", "file"}, {"size", body.size()}}})));

    // The long form aligns its columns; a name as the listing shows it names
    // the entry again, the stand-in of a Western byte included.
    run = quorin("ls -l " + quoted("E:/1/deep/er"));
    EXPECT_EQ(run.out.substr(0, 10), "file  34  ");
    EXPECT_EQ(run.out.substr(run.out.size() - japanese.size() - 3), "  " + japanese + "\n");
    run = quorin("cat " + quoted("E:/1/deep/er/" + japanese) + " E:/1/caf%90.txt E:/1/CAF%90.TXT");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, body + "western" + "literal");
}

// Sizes and times as a Linux user reads them: ls -l gives each entry's
// exact bytes and the date and time its folder entry holds (as mdir shows
// them), -h the sizes ls -lh gives a PC file of that size, --json the time in
// ISO 8601; floppies and drives give their sizes in the same short form.
TEST_F(Info, LsFloppiesAndDrivesShowSizesAndTimesAsLsAndMdirDo) {
    Prepare(2);
    // What ls -lh shows for a PC file of that many bytes.
    auto ls_h = [&](unsigned long long bytes) {
        const std::string file = Pc("sized");
        std::filesystem::resize_file(PcFile("sized", ""), bytes);
        std::string out;
        EXPECT_EQ(fixtures::run("env -u LANG -u LC_ALL ls -lh " + Q(file) + " | awk '{print $5}'", &out), 0);
        return out.substr(0, out.find('\n'));
    };
    struct File {
        unsigned bytes;
        const char* written;  // the PC file's time, which mcopy -m keeps
        const char* iso;      // as the floppy holds it (to 2 seconds)
    };
    const File files[] = {
        {0, "1980-01-01 00:00:00", "1980-01-01T00:00:00"},     {1, "2024-02-29 07:05:07", "2024-02-29T07:05:06"},
        {977, "2107-12-31 23:59:58", "2107-12-31T23:59:58"},   {1023, "1999-12-31 23:59:59", "1999-12-31T23:59:58"},
        {1024, "2001-09-09 01:46:40", "2001-09-09T01:46:40"},  {1025, "2010-10-10 10:10:10", "2010-10-10T10:10:10"},
        {10239, "2020-01-02 03:04:05", "2020-01-02T03:04:04"}, {10240, "2020-06-15 12:00:00", "2020-06-15T12:00:00"},
        {10241, "1995-05-05 05:05:05", "1995-05-05T05:05:04"}, {1048575, "2038-01-19 03:14:08", "2038-01-19T03:14:08"},
    };
    std::string sources;
    for (const File& f : files) {
        const std::string path = PcFile("in/f" + std::to_string(f.bytes), std::string(f.bytes, 'x'));
        ASSERT_EQ(fixtures::run("TZ=UTC0 touch -d " + Q(f.written) + " " + Q(path)), 0);
        sources += " " + Q(path);
    }
    ASSERT_EQ(fixtures::mtools("env TZ=UTC0 mcopy -m " + Mtools(0) + sources + " ::/"), 0);

    std::string mdir;
    ASSERT_EQ(Mt("mdir", 0, "::/", &mdir), 0);
    const cli_test::Run exact = quorin("ls -l E:/0");
    const cli_test::Run human = quorin("ls -lh E:/0");
    const cli_test::Run json_run = quorin("ls --json E:/0");
    ASSERT_EQ(exact.status, 0) << exact.err;
    ASSERT_EQ(human.status, 0) << human.err;
    ASSERT_EQ(json_run.status, 0) << json_run.err;
    const json document = json::parse(json_run.out);
    for (const File& f : files) {
        const std::string name = "f" + std::to_string(f.bytes);
        SCOPED_TRACE(name);
        // mdir's line: name, size, date, time (the hour without its zero).
        std::string date, time;
        std::istringstream lines(mdir);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string word, size;
            if (words >> word && word == name && words >> size >> date >> time) break;
        }
        ASSERT_FALSE(date.empty()) << mdir;
        if (time.size() == 4) time = "0" + time;
        const std::string when = "  " + date + " " + time + "  " + name + "\n";
        EXPECT_NE(exact.out.find("  " + std::to_string(f.bytes) + when), std::string::npos) << exact.out;
        EXPECT_NE(human.out.find("  " + ls_h(f.bytes) + when), std::string::npos) << human.out;
        bool found = false;
        for (const json& entry : document["listings"][0]["entries"])
            if (entry["name"] == name) {
                found = true;
                EXPECT_EQ(entry["size"], f.bytes);
                EXPECT_EQ(entry["modified"], f.iso);
            }
        EXPECT_TRUE(found) << json_run.out;
    }

    // The floppies' used and free space and the drive's size, in that form.
    const cli_test::Run floppies = quorin("floppies --json E:");
    ASSERT_EQ(floppies.status, 0) << floppies.err;
    const json f0 = json::parse(floppies.out)["floppies"][0];
    const std::string row = "     0  FLOPPY01  1.44M  " + ls_h(f0["used"].get<unsigned long long>()) + "  " +
                            ls_h(f0["free"].get<unsigned long long>()) + "  *\n";
    EXPECT_NE(quorin("floppies E:").out.find(row), std::string::npos) << row;
    const std::string drives = quorin("drives").out;
    std::istringstream row_e(drives.substr(drives.find("\nE:") + 1));
    std::string letter, kind, size;
    row_e >> letter >> kind >> size;
    EXPECT_EQ(size, ls_h(64ull << 20)) << drives;
}

// Every JSON document is one object, its fields named as the table's
// headings, each path whole as the user types it again.
TEST_F(Info, EveryJsonDocumentIsAnObjectWithWholePaths) {
    Prepare(2);
    ASSERT_EQ(Mt("mmd", 1, "::/DOCS"), 0);
    ASSERT_EQ(Mt("mcopy", 1, Q(PcFile("README.TXT", "read me")) + " ::/DOCS/"), 0);
    const std::string spread_file = PcFile("spread.txt", "spread");
    struct Case {
        std::string arguments;
        const char* list;        // the field that holds the rows
        std::vector<std::string> fields;  // each row's fields
        std::string field, value;  // a field of the first row and its value
    };
    const Case cases[] = {
        {"drives --json", "drives", {"drive", "kind", "device", "size", "sector", "prepared", "floppies", "type", "active"},
         "kind", "flash"},
        {"floppies E: --json", "floppies", {"floppy", "label", "type", "size", "used", "free", "active"}, "label",
         "FLOPPY01"},
        {"ls --json E:/1/DOCS", "listings", {"path", "entries"}, "path", "E:/1/DOCS"},
        {"find --json readme E:", "found", {"path", "type"}, "path", "E:/1/DOCS/README.TXT"},
        {"find --json docs E:/1", "found", {"path", "type"}, "type", "folder"},
        {"spread --json " + Q(spread_file) + " E:", "placed", {"file", "path"}, "path", "E:/0/spread.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const cli_test::Run run = quorin(c.arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const json document = json::parse(run.out);
        ASSERT_TRUE(document.is_object()) << run.out;
        ASSERT_TRUE(document[c.list].is_array()) << run.out;
        ASSERT_FALSE(document[c.list].empty()) << run.out;
        const json& first = document[c.list][0];
        std::vector<std::string> fields;
        for (const auto& item : first.items()) fields.push_back(item.key());
        std::vector<std::string> wanted = c.fields;
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(fields, wanted) << run.out;  // this json keeps its keys sorted
        EXPECT_EQ(first[c.field], c.value) << run.out;
    }
}

TEST_F(Info, WhatCannotBeDoneIsNamedAndTheRestIsDone) {
    Prepare(2);
    struct Case {
        const char* arguments;
        int status;
        const char* error;  // a line of standard error
    };
    const Case cases[] = {
        {"ls E:/1/missing E:/0", 1, "quorin: E:/1/missing: no such file or folder"},
        {"ls /tmp", 1, "quorin: /tmp: not a flash-drive path"},
        {"ls E:/x", 1, "quorin: E:/x: a flash-drive path begins with a floppy number"},
        {"ls E:/9", 1, "quorin: E:/9: no such floppy\n"},
        {"ls G:/0", 1, "quorin: G: no such drive"},
        {"cat E:/0 E:/1/none", 1, "quorin: E:/0: is a folder\nquorin: E:/1/none: no such file\n"},
        {"cat E:", 1, "quorin: E: not a file of a floppy"},
        {"floppies E3", 2, "quorin: floppies: not a drive: \"E3\""},
        {"ls", 2, "quorin: ls: PATH is required\nUsage: quorin ls [OPTIONS] PATH..."},
        {"ls --bogus E:/0", 2, "quorin: ls: The following argument was not expected: --bogus"},
        {"frobnicate", 2, "quorin: The following argument was not expected: frobnicate"},
        {"", 2, "quorin: a subcommand is required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const cli_test::Run run = quorin(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
    // The folder after the missing one is still listed.
    EXPECT_EQ(quorin("ls E:/1/missing E:/0").out.find("E:/0:"), 0u);

    const cli_test::Run help = quorin("ls --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--wait SECONDS"), std::string::npos) << help.out;
    EXPECT_EQ(quorin("--version").out, "quorin 1.0\n");
}

// What cannot be read is named with its reason, and the rest is done: a
// floppy whose boot sector is gone, a folder whose entry points past the
// floppy's clusters, a drive of 4096-byte sectors (whose floppies the FAT
// module cannot read), a floppy beyond the table.
TEST_F(Info, WhatCannotBeReadSaysWhy) {
    Prepare(8);
    ASSERT_EQ(Mt("mcopy", 1, quoted(PcFile("a.txt", "a")) + " ::/"), 0);
    ASSERT_EQ(Mt("mmd", 7, "::/BADDIR"), 0);
    const uint64_t root7 = SlotOffset(7) + 19 * 512;  // 1.44M layout
    const std::vector<uint8_t> entry = fixtures::read_bytes(image, root7 + 32, 11);
    ASSERT_EQ(std::string(entry.begin(), entry.end()), "BADDIR     ");
    fixtures::write_bytes(image, root7 + 32 + 26, {0xA0, 0x0F});  // cluster 4000 of 2847
    fixtures::write_bytes(image, SlotOffset(5), std::vector<uint8_t>(512, 0));
    ASSERT_NO_FATAL_FAILURE(PrepareDrive("G.4096.img", 2, 1474560, 64ull << 20));
    const std::string no_fs = "the floppy holds no FAT file system that can be read\n";
    const std::string sectors =
        "the drive's sectors are 4096 bytes, and floppies can be read only on a drive of 512-byte sectors\n";
    struct Case {
        const char* arguments;
        std::string said;  // every line of the program's own on standard error
        const char* out;
    };
    const Case cases[] = {
        {"ls E:/7/BADDIR", "quorin: E:/7/BADDIR: the floppy's file system is damaged\n", ""},
        {"ls E:/5 E:/99 E:/1", "quorin: E:/5: " + no_fs + "quorin: E:/99: no such floppy\n", "E:/1:\na.txt\n"},
        {"cat E:/5/a.txt E:/1/a.txt", "quorin: E:/5/a.txt: " + no_fs, "a"},
        {"floppies E: --json", "quorin: E:/5: " + no_fs, nullptr},
        // The search goes on past a floppy it cannot read.
        {"find a E:", "quorin: E:/5: not searched: " + no_fs, "E:/1/a.txt\nE:/7/BADDIR\n"},
        {"ls G:/0", "quorin: G:/0: " + sectors, ""},
        {"floppies G:", "quorin: G: " + sectors, nullptr},
        {"find a G:", "quorin: G: " + sectors, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const cli_test::Run run = quorin(c.arguments);
        EXPECT_EQ(run.status, 1);
        std::string said;
        std::istringstream lines(run.err);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("quorin: ", 0) == 0) said += line + "\n";
        EXPECT_EQ(said, c.said) << run.err;
        if (c.out) {
            EXPECT_EQ(run.out, c.out);
        }
    }
}

// A table whose entries run past the drive: find names each of those
// floppies once, and searches every other floppy once.
TEST_F(Info, FindNamesEachFloppyPastTheDriveOnce) {
    Prepare(5);
    for (int n : {0, 3}) ASSERT_EQ(Mt("mcopy", n, quoted(PcFile("a.txt", "a")) + " ::/"), 0);
    uint64_t entries = 0;
    {
        MyPartitionTable table;
        ASSERT_TRUE(table.OpenDisk("E"));
        entries = 512ull * table.pt_sector() + 20;  // the entries, 12 bytes each, their start first
    }
    const uint32_t past_end = (64u << 20) / 512 + 1000;
    for (int n : {1, 2, 4})
        fixtures::write_bytes(image, entries + 12 * n,
                              {uint8_t(past_end), uint8_t(past_end >> 8), uint8_t(past_end >> 16), uint8_t(past_end >> 24)});
    const cli_test::Run run = quorin("find a E:");
    EXPECT_EQ(run.status, 1);
    std::string said;
    for (int n : {1, 2, 4})
        said += "quorin: E:/" + std::to_string(n) +
                ": not searched: the drive's table places the floppy over the table or past the drive's end\n";
    std::string lines;  // the program's own, beside the libraries' diagnostic lines
    std::istringstream err(run.err);
    for (std::string line; std::getline(err, line);)
        if (line.rfind("quorin: ", 0) == 0) lines += line + "\n";
    EXPECT_EQ(lines, said) << run.err;
    EXPECT_EQ(run.out, "E:/0/a.txt\nE:/3/a.txt\n");
}

TEST_F(Info, ALockedDriveWaitsOrIsRefused) {
    Prepare(2);
    const int holder = open(image.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    // Readers share the drive.
    ASSERT_EQ(flock(holder, LOCK_SH), 0);
    EXPECT_EQ(quorin("ls E:/0").status, 0);
    // A writer's hold keeps them out, for as long as they are willing to wait.
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    cli_test::Run run = quorin("ls E:/0");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quorin: E: is in use by another program\nquorin: E:/0: not listed\n");
    std::thread release([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        flock(holder, LOCK_UN);
    });
    run = quorin("ls --wait 30 E:/0");
    release.join();
    EXPECT_EQ(run.status, 0) << run.err;

    // Ctrl-C ends the wait at once. SIGINT comes every 50 ms until the job
    // ends, from the moment the program catches it (SIGINT's bit in the
    // SigCgt mask of /proc/PID/status): one sent sooner could reach the
    // background job before the shell has set it to ignore SIGINT, and end
    // it unheard. After 30 s the job is killed.
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    const std::string err = folder.file("err");
    const int status = fixtures::run(
        cli_test::quoted(QUORIN_PROGRAM) + " --wait 600 ls E:/0 >/dev/null 2>" + cli_test::quoted(err) +
        " & pid=$!; for i in $(seq 600); do"
        " caught=$(sed -n 's/^SigCgt:[[:space:]]*//p' /proc/$pid/status 2>/dev/null) || break;"
        " if [ $(( 0x${caught:-0} & 2 )) -ne 0 ]; then kill -INT $pid 2>/dev/null || break; fi;"
        " sleep 0.05; done; kill -KILL $pid 2>/dev/null; wait $pid");
    EXPECT_EQ(status, 130);
    EXPECT_EQ(Slurp(err), "quorin: interrupted: stopped before E: came free\nquorin: E:/0: not listed\n");
    close(holder);
}

// --wait takes any number of seconds from 0 up: NaN or a negative number is
// a usage error, and a wait longer than the clock counts in nanoseconds
// (9.3e9 s and more) or an endless one waits until Ctrl-C rather than
// giving up at once.
TEST_F(Info, AnyWaitFromZeroUpIsWaitedInFull) {
    Prepare(1);
    const int holder = open(image.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    for (const char* wrong : {"nan", "NaN", "-nan", "-1", "-0.5", "-inf", "abc", "1s", "''"}) {
        SCOPED_TRACE(wrong);
        const cli_test::Run run = quorin(std::string("ls --wait ") + wrong + " E:/0");
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("SECONDS is a number of seconds, 0 or more"), std::string::npos) << run.err;
    }
    for (const char* endless : {"9.3e9", "1e10", "1e300", "inf"}) {
        SCOPED_TRACE(endless);
        // A second into the wait, Ctrl-C.
        const cli_test::Run run = cli_test::signalled(std::string("ls --wait ") + endless + " E:/0", SIGINT, "[ $i -ge 20 ]");
        EXPECT_EQ(run.status, 130);
        EXPECT_EQ(run.err, "quorin: interrupted: stopped before E: came free\nquorin: E:/0: not listed\n");
    }
    close(holder);
}

// A fractional wait is waited to its fraction: a holder that lets go 0.3 s
// after the job has started waits out --wait 0.9 (a wait cut to whole
// seconds, 0, would be refused at once), and not --wait 0.1.
TEST_F(Info, AFractionalWaitOutlastsAShortHold) {
    Prepare(1);
    struct Case {
        const char* wait;
        int status;
        const char* err;
    };
    for (const Case& c : {Case{"0.9", 0, ""},
                          Case{"0.1", 1, "quorin: E: is in use by another program\nquorin: E:/0: not listed\n"}}) {
        SCOPED_TRACE(c.wait);
        // The shell holds the lock on its descriptor 9 (which the job does
        // not inherit) and lets go 0.3 s after the job has set up its
        // signals, just before it takes the lock.
        const std::string err = folder.file("err");
        const int status = fixtures::run(
            "exec 9<" + Q(image) + "; flock -x 9; " + Q(QUORIN_PROGRAM) + " --wait " + c.wait +
            " ls E:/0 9<&- >/dev/null 2>" + Q(err) +
            " & pid=$!; for i in $(seq 600); do"
            " caught=$(sed -n 's/^SigCgt:[[:space:]]*//p' /proc/$pid/status 2>/dev/null) || break;"
            " [ $(( 0x${caught:-0} & 2 )) -ne 0 ] && break; sleep 0.01; done;"
            " sleep 0.3; flock -u 9; wait $pid");
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(Slurp(err), c.err);
    }
}

}  // namespace
