// format and activate on drive images, read back with mtools, fsck.fat and
// dd; the question format asks, and the refusal without a terminal.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "floppy_checks.h"

using cli_test::quorin;
using cli_test::quoted;
using nlohmann::json;

namespace {

class DriveJobs : public cli_test::ShellTest {
protected:
    // An empty drive E: of that size.
    void NewDrive(unsigned long long bytes, unsigned floppy) {
        image = folder.add("E.img", bytes);
        floppy_bytes = floppy;
    }
    // md5sum of slot n, cut out with dd.
    std::string SlotSum(int n) {
        std::string out;
        EXPECT_EQ(fixtures::run(DdCommand(n) + " | md5sum", &out), 0);
        return out.substr(0, 32);
    }
    // The active floppy as the table on E: names it.
    int StoredActive() {
        return int(fixtures::le32(fixtures::read_bytes(image, std::filesystem::file_size(image) - 25 * 512 + 16, 4), 0));
    }
    // What is left in the recovery folder.
    std::vector<std::string> Kept() {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder.recovery(), ec)) out.push_back(e.path());
        return out;
    }
};

TEST_F(DriveJobs, FormatLaysOutFloppiesThatFsckAndMtoolsAccept) {
    struct Case {
        const char* options;
        unsigned floppy_bytes;
        int floppies;           // expected
        std::vector<int> read;  // floppies checked with the independent tools
    };
    const Case cases[] = {
        // As many as fit: 64 MiB less the table holds 42 slots of 1.5 MiB.
        {"--type 1.44M", 1474560, 42, {0, 1, 20, 41}},
        {"--type 720K --count 5 --quick", 737280, 5, {0, 4}},
        // 1.2M floppies take 1.5 MiB slots as well.
        {"--type 1.20M --count 3", 1228800, 3, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        NewDrive(64ull << 20, c.floppy_bytes);
        const cli_test::Run run = quorin(std::string("format E: --yes ") + c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(std::to_string(c.floppies) + " floppies"), std::string::npos) << run.out;
        const json listed = json::parse(quorin("floppies E: --json").out)["floppies"];
        ASSERT_EQ(listed.size(), static_cast<size_t>(c.floppies));
        std::set<uint32_t> serials;
        for (int n : c.read) {
            SCOPED_TRACE(n);
            std::string out;
            EXPECT_TRUE(Fsck(n, &out)) << out;
            const std::string label = (n < 9 ? "FLOPPY0" : "FLOPPY") + std::to_string(n + 1);
            ASSERT_EQ(Mt("mlabel -s", n, "::", &out), 0) << out;
            EXPECT_NE(out.find(label), std::string::npos) << out;
            EXPECT_EQ(listed[n]["label"], label);
            EXPECT_EQ(listed[n]["free"], listed[0]["free"]);
            serials.insert(fixtures::volume_serial(image, SlotOffset(n)));
        }
        EXPECT_EQ(serials.size(), c.read.size()) << "each floppy draws a serial of its own";
    }
}

TEST_F(DriveJobs, FormatAsksOnATerminalAndRefusesWithoutOne) {
    NewDrive(64ull << 20, 1474560);
    const std::string blank = DriveBytes();
    // No terminal, no --yes: nothing is written.
    cli_test::Run run = quorin("format E: --type 1.44M");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("quorin: E: not done: standard input is not a terminal"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--yes"), std::string::npos) << run.err;
    EXPECT_EQ(DriveBytes(), blank);

    const std::string question = "Format E: (64M, 10 floppies of 1.44M)? All data on the drive is lost. [y/N]";
    run = cli_test::on_terminal("format E: --type 1.44M --count 10", "n");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find(question), std::string::npos) << run.out;
    EXPECT_EQ(DriveBytes(), blank);

    run = cli_test::on_terminal("format E: --type 1.44M --count 10", "y");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(json::parse(quorin("floppies E: --json").out)["floppies"].size(), 10u);
}

TEST_F(DriveJobs, FormatRefusesWhatCannotBeLaidOut) {
    NewDrive(64ull << 20, 1474560);
    folder.add("F.img", 1ull << 20);
    folder.add("A.img", 1474560);
    const std::string blank = DriveBytes();
    struct Case {
        const char* arguments;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {"format E: --type 1.44M --count 43 --yes", 1, "quorin: E: holds at most 42 floppies of 1.44M"},
        {"format F: --type 720K --yes", 1, "quorin: F: is too small for one floppy of 720K"},
        {"format A: --type 1.44M --yes", 1, "quorin: A: is a floppy drive"},
        {"format G: --type 1.44M --yes", 1, "quorin: G: no such drive"},
        {"format E: --type 1.44M --count 0 --yes", 2, "--count"},
        {"format E: --type 1.44M --count 1001 --yes", 2, "--count"},
        {"format E: --type 2.88M --yes", 2, "--type"},
        {"format E: --yes", 2, "--type is required"},
        {"format E:/3 --type 1.44M --yes", 2, "not a drive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const cli_test::Run run = quorin(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
    EXPECT_EQ(DriveBytes(), blank);
}

TEST_F(DriveJobs, ActivateSwapsTheFloppyIntoSlotZero) {
    Prepare(6);
    ASSERT_EQ(Mt("mcopy", 3, cli_test::quoted(PcFile("three.txt", "floppy three")) + " ::/"), 0);
    const std::string slot0 = Extract(0, "slot0-before");
    const std::string slot3 = Extract(3, "slot3-before");
    // dd of a slot compared with cmp, as a user would check it.
    auto same_slot = [&](int n, const std::string& copy) {
        return fixtures::run(DdCommand(n) + " | cmp -s - " + cli_test::quoted(copy)) == 0;
    };

    cli_test::Run run = quorin("activate E: 3");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(same_slot(0, slot3));
    EXPECT_TRUE(same_slot(3, slot0));
    EXPECT_EQ(FloppyFile(0, "/three.txt"), "floppy three");
    EXPECT_EQ(json::parse(quorin("floppies E: --json").out)["floppies"][3]["active"], true);

    // Back to floppy 0: every floppy in its own slot again.
    ASSERT_EQ(quorin("activate E: 0").status, 0);
    EXPECT_TRUE(same_slot(0, slot0));
    EXPECT_TRUE(same_slot(3, slot3));

    const std::string before = DriveBytes();
    run = quorin("activate E: 6");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quorin: E: has no floppy 6 (its floppies are 0 to 5)\n");
    EXPECT_EQ(quorin("activate E: -1").status, 2);
    EXPECT_EQ(quorin("activate E:").status, 2);
    EXPECT_EQ(DriveBytes(), before);
}

TEST_F(DriveJobs, AnActivateKilledAtAnyWriteIsPutRightByTheNextJob) {
    if (fixtures::run("strace -f -o /dev/null true") != 0) GTEST_SKIP() << "strace cannot trace a program here";
    Prepare(10);
    ASSERT_EQ(Mt("mcopy", 0, Q(PcFile("zero.txt", "floppy zero")) + " ::/"), 0);
    ASSERT_EQ(Mt("mcopy", 9, Q(PcFile("nine.txt", "floppy nine")) + " ::/"), 0);
    std::vector<std::string> sums;  // each floppy's data, by number
    for (int n = 0; n < 10; ++n) sums.push_back(SlotSum(n));
    const std::string saved = folder.file("saved.img");
    ASSERT_EQ(fixtures::run("cp --sparse=always " + Q(image) + " " + Q(saved)), 0);

    // activate E: 9 writes slot 0 twice in place, then slot 0, slot 9 and
    // the table: it is killed as it starts each of these writes (and, at 6,
    // runs to its end). The job after it is a reader, or a writer, of
    // another floppy.
    const std::string next_jobs[] = {"ls E:/1", "cp " + Q(PcFile("one.txt", "one")) + " E:/1"};
    for (int n = 1; n <= 6; ++n) {
        for (const std::string& next : next_jobs) {
            SCOPED_TRACE("killed at write " + std::to_string(n) + ", then " + next);
            ASSERT_EQ(fixtures::run("cp --sparse=always " + Q(saved) + " " + Q(image)), 0);
            fixtures::run("strace -f -o /dev/null -e trace=pwrite64 -e inject=pwrite64:signal=SIGKILL:when=" +
                          std::to_string(n) + " " + Q(QUORIN_PROGRAM) + " activate E: 9 >/dev/null 2>&1");
            const bool left = !Kept().empty();
            EXPECT_EQ(n <= 5, left) << "a kill leaves the record and the copies";

            // The check reads the drive as the kill left it, and says so.
            const cli_test::Run check = quorin("check E:");
            EXPECT_EQ(left ? 1 : 0, check.status) << check.out << check.err;
            EXPECT_EQ(left, check.out.find("a change of the active floppy from floppy 0 to floppy 9 was left "
                                           "unfinished") != std::string::npos)
                << check.out;
            EXPECT_EQ(left, !Kept().empty()) << "the check writes nothing";

            const cli_test::Run run = quorin(next);
            EXPECT_EQ(0, run.status) << run.err;
            if (left) {
                EXPECT_EQ(0u, run.err.find("quorin: E: a change of the active floppy from floppy 0 to floppy 9 was "
                                           "left unfinished"))
                    << run.err;
            }
            // Every floppy lies in exactly one slot, as the table's active
            // floppy says, and nothing is left to put right.
            const int active = StoredActive();
            EXPECT_TRUE(active == 0 || active == 9) << active;
            for (int s = 0; s < 10; ++s) {
                if (s == 1 && next.rfind("cp", 0) == 0) continue;  // written by the job
                const int floppy = s == 0 ? active : s == active ? 0 : s;
                EXPECT_EQ(sums[floppy], SlotSum(s)) << "slot " << s << " holds floppy " << floppy;
            }
            EXPECT_EQ(std::vector<std::string>{}, Kept());
            EXPECT_EQ(0, quorin("check E:").status);
            if (HasFailure()) return;
        }
    }

    // Without its record (the recovery folder lost), the check still finds
    // slot 0 holding another floppy than the table's active one, by its
    // label.
    ASSERT_EQ(fixtures::run("cp --sparse=always " + Q(saved) + " " + Q(image)), 0);
    fixtures::run("strace -f -o /dev/null -e trace=pwrite64 -e inject=pwrite64:signal=SIGKILL:when=4 " +
                  Q(QUORIN_PROGRAM) + " activate E: 9 >/dev/null 2>&1");
    std::filesystem::remove_all(folder.recovery());
    const cli_test::Run check = quorin("check E:");
    EXPECT_EQ(1, check.status);
    EXPECT_NE(std::string::npos,
              check.out.find("slot 0 holds the floppy labelled FLOPPY10 (floppy 9), where floppy 0 should lie while "
                             "the table names floppy 0 active"))
        << check.out;
}

TEST_F(DriveJobs, FormatAndActivateAreRefusedWhileAnotherProgramReadsTheDrive) {
    Prepare(4);
    const std::string before = DriveBytes();
    const int holder = open(image.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_SH), 0);
    for (const char* job : {"format E: --type 720K --quick --yes", "activate E: 2"}) {
        SCOPED_TRACE(job);
        const cli_test::Run run = quorin(job);
        EXPECT_EQ(1, run.status);
        EXPECT_EQ("quorin: E: is in use by another program\n", run.err);
        EXPECT_EQ(DriveBytes(), before);
    }
    close(holder);
    EXPECT_EQ(0, quorin("activate E: 2").status) << "free again";
}

// A signal that comes while a job runs to its end is not the job's end: an
// activate sent SIGTERM from its start on swaps the floppies (the exchange
// is never left half done) and exits 0, saying nothing of the signal.
TEST_F(DriveJobs, AJobThatFinishedExitsAsItFinished) {
    Prepare(4);
    ASSERT_EQ(Mt("mcopy", 3, Q(PcFile("three.txt", "floppy three")) + " ::/"), 0);
    const cli_test::Run run = cli_test::signalled("activate E: 3", SIGTERM);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(FloppyFile(0, "/three.txt"), "floppy three");
    EXPECT_EQ(json::parse(quorin("floppies E: --json").out)["floppies"][3]["active"], true);
}

}  // namespace
