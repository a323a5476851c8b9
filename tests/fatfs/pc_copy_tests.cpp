// Copying floppy files and folders to the PC through the shared routine, with
// a listener that records what a front end would be asked and told: two
// floppy entries that come to one PC name, the question before a PC file or
// link is replaced, links below the chosen folder, the owner, group and mode
// of a replaced file, a folder that cannot take a temporary file, damaged
// floppies and tables, progress and stopping.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "fatfs_test_util.h"
#include "pc_copy.h"

namespace {

const char* kind_name(PcCopyFailure::Kind kind) {
    switch (kind) {
    case PcCopyFailure::Kind::bad_name: return "bad_name";
    case PcCopyFailure::Kind::not_opened: return "not_opened";
    case PcCopyFailure::Kind::not_created: return "not_created";
    case PcCopyFailure::Kind::not_read: return "not_read";
    case PcCopyFailure::Kind::not_listed: return "not_listed";
    case PcCopyFailure::Kind::not_written: return "not_written";
    case PcCopyFailure::Kind::name_taken: return "name_taken";
    case PcCopyFailure::Kind::link_in_way: return "link_in_way";
    case PcCopyFailure::Kind::folder_again: return "folder_again";
    }
    return "?";
}

// What a front end hears, with PC paths from the given folder on ("~").
class Recorder : public PcCopyListener {
public:
    explicit Recorder(std::string home) : home_(std::move(home)) {}

    bool Replace(const std::string& pc_path) override {
        asked.push_back(shown(pc_path));
        return replace;
    }
    void Failed(const PcCopyFailure& f) override {
        failures.push_back(std::string(kind_name(f.kind)) + "|" + f.name + "|" + f.floppy_path + "|" +
                           shown(f.pc_path) + "|" + f.why);
    }
    void Copied(const std::string& pc_path, uint64_t bytes) override {
        copied.push_back(shown(pc_path) + " " + std::to_string(bytes));
    }
    bool StopRequested() override {
        ++stop_checks;
        return stop_after >= 0 && static_cast<int>(copied.size()) >= stop_after;
    }

    bool replace = true;  // the answer to every question
    int stop_after = -1;  // files copied before the copy is ended; -1 never
    int stop_checks = 0;  // how often the copy asked
    std::vector<std::string> asked, failures, copied;

private:
    std::string shown(const std::string& pc_path) const {
        return pc_path.rfind(home_, 0) == 0 ? "~" + pc_path.substr(home_.size()) : pc_path;
    }
    std::string home_;
};

std::string content_of(const std::string& path) {
    if (!std::ifstream(path, std::ios::binary)) return "<missing>";
    return fixtures::slurp(path);
}

// Names in a PC folder, sorted, hidden ones among them.
std::vector<std::string> names_in(const std::string& path) {
    std::string out;
    fixtures::run("ls -A '" + path + "'", &out);
    std::vector<std::string> names;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    return names;
}

bool is_link(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

struct stat stat_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(0, lstat(path.c_str(), &st)) << path;
    return st;
}

// The user nobody, whom the superuser's tests become to meet what an
// ordinary user meets.
constexpr uid_t kNobody = 65534;

// Runs act as an ordinary user and returns what it returned: in this process
// when it is one already, else in a child process that has become nobody.
std::string as_ordinary_user(const std::function<std::string()>& act) {
    if (geteuid() != 0) return act();
    int channel[2];
    if (pipe(channel) != 0) return "<no pipe>";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::string said = "<could not become nobody>";
        if (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0) said = act();
        ssize_t ignored = write(channel[1], said.data(), said.size());
        (void)ignored;
        _exit(0);
    }
    close(channel[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return said;
}

class PcCopies : public ::testing::Test {
protected:
    PcCopies() : drive(3), pc(drive.folder().path() + "/pc") {
        EXPECT_EQ(0, mkdir(pc.c_str(), 0755));
        EXPECT_TRUE(fs.OpenDisk("E"));
    }
    ~PcCopies() override { fs.CloseDisk(); }

    // Puts content on floppy n at path (inside the floppy).
    void put(int floppy, const std::string& path, const std::string& content) {
        const std::string local = drive.pc_file("put.bin", content);
        drive.mtools("mcopy -o", floppy, "'" + local + "' '::" + path + "'");
        std::remove(local.c_str());
    }
    // A PC folder inside the drive folder, and its path.
    std::string pc_dir(const std::string& name) {
        const std::string path = drive.folder().path() + "/" + name;
        EXPECT_EQ(0, mkdir(path.c_str(), 0755)) << path;
        return path;
    }

    PreparedDrive drive;
    FatFs fs;
    const std::string pc;  // the PC folder the copies go to
};

}  // namespace

// A floppy that a Western PC wrote can hold "CAF%90.TXT" (a literal percent)
// beside "CAF\x90.TXT" ("CAFÉ.TXT" in code page 850): both become the PC
// name "CAF%90.TXT". The first one copied stays; the later one is not copied
// and said to be, however the entries are handed in. Another copy is a new
// operation, which asks before it replaces that file.
TEST_F(PcCopies, TwoEntriesThatComeToOnePcNameGiveOneFileAndAFailure) {
    put(1, "CAF%90.TXT", "literal percent");
    put(1, "CAF\xc3\x89.TXT", "western e acute");  // mtools writes the short name CAF\x90.TXT
    put(2, "CAF%90.TXT", "on floppy two");
    const std::string taken = "another file of this copy has already been written under the same PC name";
    struct Case {
        const char* how;
        std::string at;                 // fs's current path
        std::vector<FILEINFO> entries;  // one copy
        std::string first;              // what the PC file holds
        std::string failure;
    } cases[] = {
        {"the whole floppy", "/", {{"1", true}}, "literal percent",
         "name_taken|CAF\x90.TXT|/1/CAF\x90.TXT|~/1/CAF%90.TXT|" + taken},
        {"the floppy's files", "/1", {{"CAF%90.TXT", false}, {"CAF\x90.TXT", false}}, "literal percent",
         "name_taken|CAF\x90.TXT|/1/CAF\x90.TXT|~/CAF%90.TXT|" + taken},
        {"search matches", "/", {{"/2/CAF%90.TXT", false}, {"/1/CAF\x90.TXT", false}, {"/1/CAF%90.TXT", false}},
         "on floppy two", "name_taken|/1/CAF\x90.TXT|/1/CAF\x90.TXT|~/CAF%90.TXT|" + taken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        fixtures::run("rm -rf '" + pc + "' && mkdir '" + pc + "'");
        fs.ChangeDirectory(c.at);
        ASSERT_EQ(c.at, fs.GetPath());
        Recorder heard(pc);
        PcCopy copy(fs, heard);
        for (const FILEINFO& entry : c.entries) {
            if (entry.is_directory)
                copy.Folder(pc, entry);
            else
                copy.File(pc, entry);
        }
        const std::string file = c.at == "/" && c.entries[0].is_directory ? pc + "/1/CAF%90.TXT" : pc + "/CAF%90.TXT";
        EXPECT_EQ(c.first, content_of(file));
        std::vector<std::string> expected{c.failure};
        if (c.entries.size() == 3)  // the third is named like the first, too
            expected.push_back("name_taken|/1/CAF%90.TXT|/1/CAF%90.TXT|~/CAF%90.TXT|" + taken);
        EXPECT_EQ(expected, heard.failures);
        EXPECT_EQ(std::vector<std::string>{}, heard.asked) << "a file of this copy is never asked about";
        EXPECT_EQ(c.at, fs.GetPath());
    }
    // A new copy asks, as for any file already on the PC.
    Recorder again(pc);
    again.replace = false;
    PcCopy(fs, again).File(pc, FILEINFO{"/1/CAF\x90.TXT", false});
    EXPECT_EQ(std::vector<std::string>{"~/CAF%90.TXT"}, again.asked);
    EXPECT_EQ(std::vector<std::string>{}, again.failures);
    EXPECT_EQ("on floppy two", content_of(pc + "/CAF%90.TXT"));
}

// A file or a link at the name is replaced only when the listener says so;
// the link itself is replaced, never what it points to. Something no file
// may replace is a failure, with no question.
TEST_F(PcCopies, WhatLiesAtTheNameIsReplacedOnlyWhenTheListenerSaysSo) {
    put(1, "a.txt", "new a");
    put(1, "link.txt", "new link");
    put(1, "sub", "new sub");
    drive.pc_file("outside.txt", "outside");
    drive.pc_file("pc/a.txt", "old a");
    ASSERT_EQ(0, symlink("../outside.txt", (pc + "/link.txt").c_str()));
    pc_dir("pc/sub");
    ASSERT_TRUE(fs.ChangeDirectory("/1"));
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "kept");
        Recorder heard(pc);
        heard.replace = replace;
        PcCopy(fs, heard).Folder(drive.folder().path(), FILEINFO{"/1", true}, "pc");
        EXPECT_EQ((std::vector<std::string>{"~/a.txt", "~/link.txt"}), heard.asked);
        EXPECT_EQ(std::vector<std::string>{"not_created|sub|/1/sub|~/sub|a folder of that name is in the way"},
                  heard.failures);
        EXPECT_EQ(replace ? "new a" : "old a", content_of(pc + "/a.txt"));
        EXPECT_EQ(!replace, is_link(pc + "/link.txt"));
        EXPECT_EQ(replace ? "new link" : "outside", content_of(pc + "/link.txt"));
        EXPECT_EQ("outside", content_of(drive.folder().file("outside.txt")));
        EXPECT_EQ((std::vector<std::string>{"a.txt", "link.txt", "sub"}), names_in(pc));
    }
}

// Below the chosen folder no link is followed: a link where a folder of the
// copy goes, pointing out of the folder, inside it, or nowhere, leaves that
// folder out; the rest is copied. The chosen folder itself may be reached
// through a link.
TEST_F(PcCopies, NoLinkBelowTheChosenFolderIsFollowed) {
    drive.mtools("mmd", 1, "::/docs ::/keep ::/keep/sub ::/keep/inner ::/gone");
    put(1, "docs/a.txt", "a");
    put(1, "keep/c.txt", "c");
    put(1, "keep/sub/b.txt", "b");
    put(1, "keep/inner/d.txt", "d");
    put(1, "gone/e.txt", "e");
    const std::string outside = pc_dir("outside");
    pc_dir("pc/keep");
    pc_dir("pc/real");
    ASSERT_EQ(0, symlink("../outside", (pc + "/docs").c_str()));
    ASSERT_EQ(0, symlink("../../outside", (pc + "/keep/sub").c_str()));
    ASSERT_EQ(0, symlink("../real", (pc + "/keep/inner").c_str()));
    ASSERT_EQ(0, symlink("../nowhere", (pc + "/gone").c_str()));
    const std::string via = drive.folder().file("via");
    ASSERT_EQ(0, symlink("pc", via.c_str()));
    ASSERT_TRUE(fs.ChangeDirectory("/1"));
    Recorder heard(via);
    PcCopy copy(fs, heard);
    for (const char* name : {"docs", "keep", "gone"}) copy.Folder(via, FILEINFO{name, true});
    const std::string why = "a link of that name is in the destination folder, and a copy does not follow links";
    EXPECT_EQ((std::vector<std::string>{"link_in_way|docs|/1/docs|~/docs|" + why,
                                        "link_in_way|sub|/1/keep/sub|~/keep/sub|" + why,
                                        "link_in_way|inner|/1/keep/inner|~/keep/inner|" + why,
                                        "link_in_way|gone|/1/gone|~/gone|" + why}),
              heard.failures);
    EXPECT_EQ(std::vector<std::string>{"~/keep/c.txt 1"}, heard.copied);
    EXPECT_EQ(std::vector<std::string>{}, names_in(outside));
    EXPECT_EQ(std::vector<std::string>{}, names_in(pc + "/real"));
    struct stat st;
    EXPECT_NE(0, lstat(drive.folder().file("nowhere").c_str(), &st)) << "nothing made where the dangling link points";
    for (const char* link : {"docs", "keep/sub", "keep/inner", "gone"}) EXPECT_TRUE(is_link(pc + "/" + link)) << link;
    EXPECT_EQ("/1", fs.GetPath());
}

// On a damaged drive what can be read is copied and the rest is named: a
// folder whose entry points past the floppy's clusters, and a floppy whose
// boot sector is gone, each get a failure and no PC folder. A table whose
// entry 0 claims no sectors says nothing about the size of floppy 1's files.
TEST_F(PcCopies, WhatCannotBeReadIsNamedAndGetsNoPcFolder) {
    drive.mtools("mmd", 1, "::/BAD ::/GOOD");
    put(1, "GOOD/G.TXT", "g");
    put(1, "A.TXT", "a");
    const std::vector<uint8_t> root = drive.root_folder(1);
    const size_t bad = fixtures::entry_offset(root, "BAD        ");
    ASSERT_NE(std::string::npos, bad);
    const uint64_t floppy1 = 512ull * drive.start_sector(1);
    fixtures::write_bytes(drive.image(), floppy1 + 19 * 512 + bad + 26, {0xA0, 0x0F});  // cluster 4000 of 2847
    fixtures::write_bytes(drive.image(), 512ull * drive.start_sector(2), std::vector<uint8_t>(512, 0));
    fs.CloseDisk();
    {
        MyPartitionTable table;
        ASSERT_TRUE(table.OpenDisk("E"));
        const uint64_t entry0_count = 512ull * table.pt_sector() + 20 + 4;
        table.CloseDisk();
        fixtures::write_bytes(drive.image(), entry0_count, {0, 0, 0, 0});
    }
    ASSERT_TRUE(fs.OpenDisk("E"));
    ASSERT_EQ(0u, fs.GetEntry(0)->sector_count);
    ASSERT_TRUE(fs.ChangeDirectory("/1"));
    Recorder heard(pc);
    PcCopy copy(fs, heard);
    copy.Folder(pc, FILEINFO{"/1", true});
    copy.Folder(pc, FILEINFO{"/2", true});
    copy.Folder(pc, FILEINFO{"BAD", true}, "again");
    copy.File(pc, FILEINFO{"A.TXT", false});
    const std::string why = "the folder could not be read from the floppy";
    EXPECT_EQ((std::vector<std::string>{"not_listed|BAD|/1/BAD|~/1/BAD|" + why, "not_listed|/2|/2|~/2|" + why,
                                        "not_listed|BAD|/1/BAD|~/again|" + why}),
              heard.failures);
    EXPECT_EQ((std::vector<std::string>{"~/1/GOOD/G.TXT 1", "~/1/A.TXT 1", "~/A.TXT 1"}), heard.copied);
    EXPECT_EQ((std::vector<std::string>{"1", "A.TXT"}), names_in(pc));
    EXPECT_EQ((std::vector<std::string>{"A.TXT", "GOOD"}), names_in(pc + "/1"));
    EXPECT_EQ("/1", fs.GetPath());
}

// A damaged floppy can lead to one folder from two entries (TWIN on the
// chain of SUB) or from inside itself (LOOP names TOP, the folder that holds
// it). The folder is copied once, where the copy meets it first; every other
// entry that leads there is named and gets no PC folder, whether the copy
// starts at the folder or above it.
TEST_F(PcCopies, AFolderReachedAgainIsNamedAndGetsNoPcFolder) {
    drive.mtools("mmd", 1, "::/TOP ::/TOP/SUB ::/TOP/TWIN ::/TOP/LOOP");
    put(1, "TOP/SUB/S.TXT", "s");
    put(1, "TOP/T.TXT", "t");
    const uint64_t floppy1 = 512ull * drive.start_sector(1);
    const std::vector<uint8_t> root = drive.root_folder(1);
    const size_t top = fixtures::entry_offset(root, "TOP        ");
    ASSERT_NE(std::string::npos, top);
    const uint16_t top_cluster = fixtures::first_cluster(root, top);
    const uint64_t top_folder = floppy1 + (33 + top_cluster - 2) * 512ull;  // the 1.44M layout
    const std::vector<uint8_t> inside = fixtures::read_bytes(drive.image(), top_folder, 512);
    const size_t sub = fixtures::entry_offset(inside, "SUB        "), twin = fixtures::entry_offset(inside, "TWIN       "),
                 loop = fixtures::entry_offset(inside, "LOOP       ");
    ASSERT_NE(std::string::npos, sub);
    ASSERT_NE(std::string::npos, twin);
    ASSERT_NE(std::string::npos, loop);
    const uint16_t sub_cluster = fixtures::first_cluster(inside, sub);
    fixtures::write_bytes(drive.image(), top_folder + twin + 26,
                          {static_cast<uint8_t>(sub_cluster), static_cast<uint8_t>(sub_cluster >> 8)});
    fixtures::write_bytes(drive.image(), top_folder + loop + 26,
                          {static_cast<uint8_t>(top_cluster), static_cast<uint8_t>(top_cluster >> 8)});
    const std::string why = "it leads to a folder that this copy has gone into already (the floppy's folders are damaged)";
    struct Case {
        const char* how;
        FILEINFO entry;                      // copied from /1
        std::string at;                      // the PC folder TOP comes to
        std::vector<std::string> failures;   // what the listener hears
    } cases[] = {
        {"the folder itself", {"TOP", true}, "~/TOP",
         {"folder_again|TWIN|/1/TOP/TWIN|~/TOP/TWIN|" + why, "folder_again|LOOP|/1/TOP/LOOP|~/TOP/LOOP|" + why}},
        {"the whole floppy", {"/1", true}, "~/1/TOP",
         {"folder_again|TWIN|/1/TOP/TWIN|~/1/TOP/TWIN|" + why, "folder_again|LOOP|/1/TOP/LOOP|~/1/TOP/LOOP|" + why}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        fixtures::run("rm -rf '" + pc + "' && mkdir '" + pc + "'");
        ASSERT_TRUE(fs.ChangeDirectory("/1"));
        Recorder heard(pc);
        PcCopy(fs, heard).Folder(pc, c.entry);
        EXPECT_EQ(c.failures, heard.failures);
        EXPECT_EQ((std::vector<std::string>{c.at + "/SUB/S.TXT 1", c.at + "/T.TXT 1"}), heard.copied);
        const std::string top_on_pc = pc + c.at.substr(1);
        EXPECT_EQ((std::vector<std::string>{"SUB", "T.TXT"}), names_in(top_on_pc));
        EXPECT_EQ((std::vector<std::string>{"S.TXT"}), names_in(top_on_pc + "/SUB"));
        EXPECT_EQ("/1", fs.GetPath());
    }
}

// A replaced file keeps its mode, and its owner and group where the process
// may give them: the superuser replaces nobody's file with nobody's file; an
// ordinary user's copy is the user's own.
TEST_F(PcCopies, AReplacedFileKeepsItsModeAndWhereItMayItsOwnerAndGroup) {
    put(1, "a.txt", "new content");
    const std::string path = drive.pc_file("pc/a.txt", "old");
    ASSERT_EQ(0, chmod(path.c_str(), 0640));
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(0, chown(path.c_str(), kNobody, kNobody));
    }
    const struct stat before = stat_of(path);
    ASSERT_TRUE(fs.ChangeDirectory("/1"));
    Recorder heard(pc);
    PcCopy(fs, heard).File(pc, FILEINFO{"a.txt", false});
    EXPECT_EQ(std::vector<std::string>{"~/a.txt 11"}, heard.copied);
    EXPECT_EQ("new content", content_of(path));
    const struct stat after = stat_of(path);
    EXPECT_NE(before.st_ino, after.st_ino) << "written aside, then given the name";
    EXPECT_EQ(0640u, after.st_mode & 07777);
    EXPECT_EQ(root ? kNobody : geteuid(), after.st_uid);
    if (root) {
        EXPECT_EQ(static_cast<gid_t>(kNobody), after.st_gid);
    }
    EXPECT_EQ(std::vector<std::string>{"a.txt"}, names_in(pc));
}

// In a folder the user may not write, a file the user may write is replaced
// in place, as a plain overwrite does: its room is reserved first, so where
// the disk has no room for the new content the file stays as it was. A new
// file cannot be made there.
TEST_F(PcCopies, AFileInAFolderThatCannotTakeATemporaryFileIsWrittenInPlace) {
    put(1, "a.txt", "new content");
    put(1, "big.bin", std::string(3000, 'b'));
    put(1, "new.txt", "new");
    // A folder the superuser's child, nobody, may look into but not write.
    char shared[] = "/tmp/quorin-pccopy-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(shared));
    ASSERT_EQ(0, chmod(shared, 0755));
    const std::string locked = std::string(shared) + "/locked";
    ASSERT_EQ(0, mkdir(locked.c_str(), 0755));
    const std::string a = locked + "/a.txt", big = locked + "/big.bin";
    std::ofstream(a) << "an old and longer content";
    std::ofstream(big) << "old big";
    for (const std::string& file : {a, big}) {
        ASSERT_EQ(0, chmod(file.c_str(), 0666));
        if (geteuid() == 0) {
            ASSERT_EQ(0, chown(file.c_str(), kNobody, kNobody));
        }
    }
    ASSERT_EQ(0, chmod(locked.c_str(), 0555));
    const ino_t inode = stat_of(a).st_ino;
    ASSERT_TRUE(fs.ChangeDirectory("/1"));
    const std::string heard = as_ordinary_user([&] {
        Recorder recorder(locked);
        PcCopy copy(fs, recorder);
        copy.File(locked, FILEINFO{"a.txt", false});
        copy.File(locked, FILEINFO{"new.txt", false});
        {
            fixtures::FileSizeLimit full_disk(1000);
            copy.File(locked, FILEINFO{"big.bin", false});
        }
        std::string said;
        for (const std::string& line : recorder.copied) said += "copied " + line + "\n";
        for (const std::string& line : recorder.failures) said += line + "\n";
        return said;
    });
    EXPECT_EQ("copied ~/a.txt 11\n"
              "not_created|new.txt|/1/new.txt|~/new.txt|no file can be made for it in the destination folder\n"
              "not_written|big.bin|/1/big.bin|~/big.bin|it could not be written in full to the destination folder\n",
              heard);
    EXPECT_EQ("new content", content_of(a));
    EXPECT_EQ(inode, stat_of(a).st_ino) << "the same file, written in place";
    EXPECT_EQ("old big", content_of(big)) << "no room: nothing of the file changed";
    EXPECT_EQ((std::vector<std::string>{"a.txt", "big.bin"}), names_in(locked));
    chmod(locked.c_str(), 0755);
    fixtures::run(std::string("rm -rf '") + shared + "'");
}

// Progress comes after each file, with its size; a stop asked for between
// files ends the copy there, and the object copies nothing more. A name of
// the caller's own replaces the entry's; one that would leave the folder is
// refused.
TEST_F(PcCopies, ProgressAfterEachFileAndAStopBetweenFiles) {
    drive.mtools("mmd", 1, "::/d ::/d/e");
    put(1, "d/one.txt", "1");
    put(1, "d/e/two.txt", "22");
    put(1, "d/three.txt", "333");
    put(1, "x.txt", "xxxx");
    ASSERT_TRUE(fs.ChangeDirectory("/1"));
    {
        Recorder heard(pc);
        PcCopy copy(fs, heard);
        copy.Folder(pc, FILEINFO{"d", true}, "renamed");
        copy.File(pc, FILEINFO{"x.txt", false}, "y.txt");
        copy.File(pc, FILEINFO{"x.txt", false}, "../y.txt");
        EXPECT_EQ((std::vector<std::string>{"~/renamed/e/two.txt 2", "~/renamed/one.txt 1",
                                            "~/renamed/three.txt 3", "~/y.txt 4"}),
                  heard.copied);
        EXPECT_EQ(std::vector<std::string>{"bad_name|x.txt|/1/x.txt|~|the name cannot be used for a file on the PC"},
                  heard.failures);
        EXPECT_EQ("22", content_of(pc + "/renamed/e/two.txt"));
        EXPECT_FALSE(copy.Stopped());
    }
    fixtures::run("rm -rf '" + pc + "' && mkdir '" + pc + "'");
    Recorder heard(pc);
    heard.stop_after = 2;
    PcCopy copy(fs, heard);
    copy.Folder(pc, FILEINFO{"d", true});
    EXPECT_TRUE(copy.Stopped());
    const int checks = heard.stop_checks;
    copy.File(pc, FILEINFO{"x.txt", false});
    EXPECT_EQ(checks, heard.stop_checks) << "once ended, the listener is not asked again";
    EXPECT_EQ((std::vector<std::string>{"~/d/e/two.txt 2", "~/d/one.txt 1"}), heard.copied);
    EXPECT_EQ((std::vector<std::string>{"d"}), names_in(pc));
    EXPECT_EQ((std::vector<std::string>{"e", "one.txt"}), names_in(pc + "/d"));
    EXPECT_EQ("/1", fs.GetPath());
}
