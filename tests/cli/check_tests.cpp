// quorin check, run as a user runs it: damaged floppies made by patching real
// ones, each found and named, with fsck.fat -n on the cut-out slot agreeing;
// sound floppies of mtools and of the tools themselves found sound, as
// fsck.fat finds them; the drive's bytes the same after every check.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "cli_support.h"
#include "floppy_cases.h"

using cli_test::quorin;
using floppy_cases::Finding;
using nlohmann::json;

namespace {

std::vector<Finding> findings(const json& problems) {
    std::vector<Finding> out;
    for (const json& p : problems) out.push_back({p["where"], p["kind"]});
    std::sort(out.begin(), out.end());
    return out;
}

std::string lines(const json& problems) {
    std::string out;
    for (const json& p : problems) out += "\n  " + p["where"].get<std::string>() + ": " + p["text"].get<std::string>();
    return out;
}

}  // namespace

TEST(Check, FindsEveryDamageAndNamesIt) {
    // Floppy 0 is sound; each case damages a floppy of its own from 1 on,
    // and the table case needs one more after it.
    const auto& cases = floppy_cases::damages();
    const int count = static_cast<int>(cases.size()) + 2;
    PreparedDrive drive(static_cast<unsigned>(count), 64ull << 20);
    floppy_cases::fill_with_mtools(drive, 0);
    std::vector<Finding> table_expected;
    for (size_t i = 0; i < cases.size(); ++i) {
        const int n = static_cast<int>(i + 1);
        cases[i].make(drive, n);
        for (const Finding& f : floppy_cases::numbered(cases[i].table, n)) table_expected.push_back(f);
    }
    const std::string before = cli_test::slurp(drive.image());

    const cli_test::Run run = quorin("check E: --json");
    EXPECT_EQ(1, run.status);
    const int damaged =
        static_cast<int>(std::count_if(cases.begin(), cases.end(), [](const auto& c) { return !c.floppy.empty(); }));
    EXPECT_EQ("quorin: E: problems found in the table and on " + std::to_string(damaged) + " of " +
                  std::to_string(count) + " floppies checked\n",
              run.err);
    const json report = json::parse(run.out);
    EXPECT_EQ(false, report["ok"]);
    EXPECT_EQ(table_expected, findings(report["table"]["problems"])) << lines(report["table"]["problems"]);
    const json& floppies = report["floppies"];
    ASSERT_EQ(static_cast<size_t>(count), floppies.size());
    EXPECT_EQ(std::vector<Finding>{}, findings(floppies[0]["problems"])) << lines(floppies[0]["problems"]);
    for (size_t i = 0; i < cases.size(); ++i) {
        const int n = static_cast<int>(i + 1);
        const json& floppy = floppies[n];
        EXPECT_EQ(n, floppy["number"]);
        EXPECT_EQ(floppy_cases::numbered(cases[i].floppy, n), findings(floppy["problems"]))
            << cases[i].name << lines(floppy["problems"]);
        if (cases[i].floppy.empty()) continue;  // fsck.fat has no say on the table
        EXPECT_TRUE(floppy_cases::fsck_finds_damage(drive, n)) << cases[i].name << ": fsck.fat -n sees it too";
    }
    EXPECT_TRUE(before == cli_test::slurp(drive.image())) << "the check wrote to the drive";

    // Each problem names its file or folder by a path the other commands
    // take, or null for a place, and the cluster it is about, if any.
    struct Named {
        int floppy;  // -1: the table
        const char* where;
        json path, cluster;
    } named[] = {
        {1, "E:/1/B.TXT", "E:/1/B.TXT", 2},
        {1, "FAT", nullptr, 3},
        {2, "E:/2/C.BIN", "E:/2/C.BIN", 4},
        {6, "FAT", nullptr, 100},
        {13, "boot sector", nullptr, nullptr},
        {14, "E:/14/写真/夏の海.jpg", "E:/14/写真/夏の海.jpg", nullptr},
        {16, "E:/16/A.TXT", "E:/16/A.TXT", 2849},
        {16, "E:/16/C.BIN", "E:/16/C.BIN", 4},
        {20, "E:/20", "E:/20", nullptr},
        {-1, "entry 21", nullptr, nullptr},
    };
    for (const Named& n : named) {
        const json& problems = n.floppy < 0 ? report["table"]["problems"] : floppies[n.floppy]["problems"];
        auto p = std::find_if(problems.begin(), problems.end(), [&](const json& p) { return p["where"] == n.where; });
        ASSERT_NE(problems.end(), p) << n.where << lines(problems);
        EXPECT_EQ(n.path, (*p)["path"]) << n.where;
        EXPECT_EQ(n.cluster, (*p)["cluster"]) << n.where;
        EXPECT_TRUE((*p)["kind"].is_string() && (*p)["text"].is_string()) << n.where;
    }

    // The manual page says what to do about every kind of problem found.
    std::set<std::string> kinds;
    for (const json& p : report["table"]["problems"]) kinds.insert(p["kind"]);
    for (const json& floppy : floppies)
        for (const json& p : floppy["problems"]) kinds.insert(p["kind"]);
    std::set<std::string> advised;  // the words of the manual's .TP tags
    {
        std::ifstream page(QUORIN_MANUAL);
        bool tag = false;
        for (std::string line; std::getline(page, line); tag = line == ".TP") {
            if (!tag) continue;
            for (size_t at; (at = line.find("\\-")) != std::string::npos;) line.replace(at, 2, "-");
            std::istringstream words(line);
            for (std::string w; words >> w;) advised.insert(w.substr(0, w.find_last_not_of("\",") + 1));
        }
    }
    for (const std::string& kind : kinds) EXPECT_TRUE(advised.count(kind)) << kind << " is not in the manual page";

    // The same as a person reads it: a line a floppy, each problem on an
    // indented line below it. These words name the field or file.
    const cli_test::Run text = quorin("check E:");
    EXPECT_EQ(1, text.status);
    auto said = [&](const std::string& line) {
        EXPECT_NE(std::string::npos, text.out.find("\n" + line + "\n")) << line << "\nin:\n" << text.out;
    };
    // The table case is the last: its entry overlaps the next floppy's.
    const int overlapping = static_cast<int>(cases.size());
    EXPECT_EQ(0u, text.out.find("table: 1 problem\n  entry " + std::to_string(overlapping) + ": sectors ")) << text.out;
    EXPECT_NE(std::string::npos, text.out.find(" overlap entry " + std::to_string(overlapping + 1) + " ")) << text.out;
    said("0 FLOPPY01 ok");
    said("1 FLOPPY02: 2 problems");
    said("  E:/1/B.TXT: cluster 2 of its chain belongs to E:/1/A.TXT too (cross-linked)");
    said("  FAT: 1 cluster (512 bytes) marked used that no file or folder reaches (lost): 3");
    said("  E:/2/C.BIN: its chain loops back to cluster 4");
    said("  E:/5/A.TXT: size 1,000,000 bytes but its chain holds 512 bytes (1 cluster)");
    said("  FAT: copy 2 differs from copy 1 in 1 entry, the first for cluster 100");
    said("  E:/7/DIR/SUB: is E:/7/DIR itself, a folder inside itself (not followed)");
    said("  E:/8/B?D.TXT: invalid short name \"B?D     TXT\": '?' is not allowed");
    said("  E:/9/A.TXT: a second entry of the short name A.TXT in E:/9");
    said("  E:/10/C.BIN: its chain links cluster 5 to cluster 1000, which is marked free");
    said(
        "  E:/11/ALONGF~1.TXT: the long name \"A long file name.txt\" before it does not belong to it "
        "(checksum 0x03, its short name gives 0x02)");
    said("  boot sector: media byte 0x12, must be 0xF0 or 0xF8 to 0xFF");
    said("13 (no label): 1 problem (it cannot be mounted, so its files were not checked)");
    said("  boot sector: bytes per sector 0, must be 512, 1024, 2048 or 4096");
    said("  E:/14/caf%90.txt: size 100,000 bytes but its chain holds 512 bytes (1 cluster)");
    said("  E:/14/写真/夏の海.jpg: size 100,000 bytes but its chain holds 1,024 bytes (2 clusters)");
    said("  E:/15/C.BIN: cluster 5 of its chain is marked bad");
    said("  E:/16/A.TXT: its chain starts at cluster 2849, outside the data area (2 to 2848)");
    said("  E:/16/C.BIN: its chain links cluster 4 to 2849, outside the data area (2 to 2848)");
    said("  E:/17/DIR: a folder, but its entry gives it the size 4,096 bytes (a folder's is 0)");
    said("  E:/18/B%7F.TXT: invalid short name \"B%7F      TXT\": 0x7F is not allowed");
    said("  E:/19: the long name pieces \"A long file name.txt\" before ALONGF~1.TXT belong to no entry");
    said("  E:/20: the long name piece \"ame.txt\" before a deleted entry belongs to no entry");
    // The floppy after the table case reads the table case's slot.
    char next_label[32];
    std::snprintf(next_label, sizeof next_label, "FLOPPY%02d", overlapping + 1);
    said(std::to_string(overlapping + 1) + " " + next_label + " ok");
    EXPECT_TRUE(before == cli_test::slurp(drive.image())) << "the check wrote to the drive";
}

TEST(Check, SoundFloppiesAreSoundInEverySize) {
    for (uint32_t floppy_bytes : {1474560u, 1228800u, 737280u}) {
        SCOPED_TRACE(floppy_bytes);
        PreparedDrive drive(3, 16ull << 20, floppy_bytes);
        floppy_cases::fill_with_mtools(drive, 0);
        floppy_cases::fill_with_fatfs(drive, 1);
        // Floppy 2 is quick-formatted over what mtools wrote, which keeps the
        // old entries behind the first sector of its root folder.
        floppy_cases::fill_with_mtools(drive, 2);
        {
            MyPartitionTable pt;
            ASSERT_TRUE(pt.OpenDisk("E"));
            ASSERT_TRUE(pt.FormatPartition(2, true, "FLOPPY03"));
            pt.CloseDisk();
        }
        const std::string before = cli_test::slurp(drive.image());
        const cli_test::Run run = quorin("check E:");
        EXPECT_EQ(0, run.status) << run.err;
        EXPECT_EQ("table ok\n0 FLOPPY01 ok\n1 FLOPPY02 ok\n2 FLOPPY03 ok\n", run.out);
        EXPECT_EQ("", run.err);
        for (int n = 0; n < 3; ++n) EXPECT_EQ(std::vector<std::string>{}, drive.fsck(n)) << "floppy " << n;
        const json report = json::parse(quorin("check E: --json").out);
        EXPECT_EQ(true, report["ok"]);
        EXPECT_EQ(0, report["floppies"][0]["free"]) << "mtools filled floppy 0";
        EXPECT_EQ(4 + 1, report["floppies"][1]["folders"]) << "four folders and the root";
        EXPECT_EQ(5, report["floppies"][1]["files"]);
        EXPECT_EQ(report["floppies"][2]["clusters"], report["floppies"][2]["free_clusters"]);
        EXPECT_TRUE(before == cli_test::slurp(drive.image())) << "the check wrote to the drive";
    }
}

TEST(Check, RangesDrivesAndLocks) {
    PreparedDrive drive(4, 16ull << 20);
    drive.folder().add("F.img", 1 << 20);  // a drive with no table
    struct Case {
        const char* arguments;
        int status;
        const char* out;
        const char* err;  // the start of standard error
    } cases[] = {
        {"check E:2", 0, "table ok\n2 FLOPPY03 ok\n", ""},
        {"check e:1-3", 0, "table ok\n1 FLOPPY02 ok\n2 FLOPPY03 ok\n3 FLOPPY04 ok\n", ""},
        {"check E", 0, "table ok\n0 FLOPPY01 ok\n1 FLOPPY02 ok\n2 FLOPPY03 ok\n3 FLOPPY04 ok\n", ""},
        // A floppy the drive lacks is a wrong argument.
        {"check E:2-4", 2, "", "quorin: check: \"E:2-4\": no such floppy: E: has floppies 0 to 3\n"},
        {"check E:500", 2, "", "quorin: check: \"E:500\": no such floppy: E: has floppies 0 to 3\n"},
        {"check F:", 1, "table: 1 problem\n  no floppy table: its magic is 0x00000000, not 0xAFED5EA7\n",
         "quorin: F: problems found in the table\n"},
        {"check G:", 1, "", "quorin: G: no such drive\n"},
        {"check E:3-1", 2, "", "quorin: check: \"E:3-1\": the range ends before it begins"},
        {"check E:x", 2, "", "quorin: check: not a drive or floppy range: \"E:x\" (name it as E:, E:5 or E:5-9)"},
        {"check E:1-", 2, "", "quorin: check: not a drive or floppy range"},
        {"check E:12345", 2, "", "quorin: check: not a drive or floppy range"},
        {"check", 2, "", "quorin: check: DRIVE is required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const cli_test::Run run = quorin(c.arguments);
        EXPECT_EQ(c.status, run.status) << run.err;
        EXPECT_EQ(c.out, run.out);
        EXPECT_EQ(0u, run.err.find(c.err)) << run.err;
    }

    // The check only reads: another reader does not keep it out, a writer does.
    const int holder = open(drive.image().c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(0, flock(holder, LOCK_SH));
    EXPECT_EQ(0, quorin("check E:").status);
    ASSERT_EQ(0, flock(holder, LOCK_EX));
    const cli_test::Run locked = quorin("check E:");
    EXPECT_EQ(1, locked.status);
    EXPECT_EQ("quorin: E: is in use by another program\n", locked.err);
    EXPECT_EQ("", locked.out);
    close(holder);

    const cli_test::Run help = quorin("check --help");
    EXPECT_EQ(0, help.status);
    EXPECT_NE(std::string::npos, help.out.find("E:5-9 (floppies 5 to 9, both included)")) << help.out;
}
