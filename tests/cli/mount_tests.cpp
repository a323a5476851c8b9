// quorin mount: a drive image of the test's own folder mounted with FUSE and
// worked by the PC's own programs (cp, diff, rsync, mv, rm, find, tar, dd),
// then read back with mtools and checked with fsck.fat on every floppy the
// test touched. Where FUSE cannot be used (no /dev/fuse, or no permission
// for this user) the tests skip with the program's own reason.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <thread>

#include "floppy_checks.h"
#include "zonemap.h"

using cli_test::quorin;
using fixtures::run;

namespace {

// Whether this process may open the FUSE device: where it may, a mount that
// says FUSE is not usable is a fault, not a reason to skip.
bool fuse_device_opens() {
    const int fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// Waits up to seconds for done to hold.
bool wait_for(const std::function<bool()>& done, double seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The errno a call that failed set, 0 when it succeeded.
int errno_of(int result) { return result < 0 ? errno : 0; }

class Mount : public cli_test::ShellTest {
protected:
    void SetUp() override {
        Prepare(8);
        point = folder.file("mnt");
        ASSERT_EQ(mkdir(point.c_str(), 0755), 0);
        const cli_test::Run result = MountDrive();
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_EQ(result.status, 0) << result.err;
    }
    void TearDown() override {
        if (mounted) Unmount();
    }

    // quorin mount E: on the test's mount point, with more arguments
    // before the drive; skips the test where FUSE is not usable.
    cli_test::Run MountDrive(const std::string& arguments = "") {
        const cli_test::Run result = quorin("mount " + arguments + " E: " + Q(point));
        if (result.status != 0 && result.err.find("FUSE is not usable here") != std::string::npos) {
            if (fuse_device_opens()) {
                ADD_FAILURE() << "this process may open /dev/fuse, yet: " << result.err;
                return result;
            }
            // Recorded as the test's skip, with the program's reason.
            [&] { GTEST_SKIP() << result.err; }();
            return result;
        }
        mounted = result.status == 0;
        return result;
    }
    // Unmounts with the command given (fusermount3 -u, umount) and waits
    // until the mount's process has let go of the drive.
    void Unmount(const std::string& how = "fusermount3 -u") {
        std::string out;
        EXPECT_EQ(run(how + " " + Q(point), &out), 0) << out;
        mounted = false;
        EXPECT_TRUE(LockFree()) << "the mount's process still holds E:";
    }
    // Whether the drive's lock comes free within some seconds.
    bool LockFree() { return run("flock -w 20 " + Q(image) + " true") == 0; }
    bool Mounted() { return run("mountpoint -q " + Q(point)) == 0; }
    // A path below the mount point.
    std::string At(const std::string& relative) const { return point + "/" + relative; }
    // Runs a command line in the shell; its status, all it said into out.
    int Sh(const std::string& command, std::string* out = nullptr) {
        std::string said;
        const int status = run(command, &said);
        if (out) *out = said;
        return status;
    }
    // A PC tree with long, Japanese and spaced names, deep folders and
    // files of sizes around sector and cluster boundaries; its path.
    std::string PcTree(const std::string& name) {
        PcFile(name + "/お読みください.txt", "読んでください\n");
        PcFile(name + "/a long name with spaces.text", "spaced\n");
        PcFile(name + "/UPPER.TXT", "upper");
        PcFile(name + "/MiXeD.Case", "");
        PcFile(name + "/日本語 フォルダ/深い/もっと深い/中身.bin", Pattern(70000, 1));
        PcFile(name + "/deep/1/2/3/4/5/6/7/8/9/leaf.txt", "leaf");
        const size_t sizes[] = {1, 511, 512, 513, 4096, 5000};
        for (size_t size : sizes) PcFile(name + "/sizes/" + std::to_string(size) + ".bin", Pattern(size, size));
        return Pc(name);
    }
    static std::string Pattern(size_t count, uint32_t seed) {
        const std::vector<uint8_t> bytes = fixtures::pattern(count, seed);
        return std::string(bytes.begin(), bytes.end());
    }
    // Floppy n's folder (::/path) as mtools copies it out to the PC, compared
    // with a PC tree by diff -r; and fsck.fat on the floppy.
    void ExpectOnFloppy(int n, const std::string& path, const std::string& pc_tree) {
        const std::string out = folder.file("mtools-tree-" + std::to_string(n));
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        std::string said;
        EXPECT_EQ(Mt("mcopy -s -n", n, Q("::" + path) + " " + Q(out), &said), 0) << said;
        EXPECT_EQ(Sh("diff -r " + Q(pc_tree) + " " + Q(out + "/" + host_name(path)), &said), 0) << said;
        ExpectSound(n);
    }
    void ExpectSound(int n) {
        std::string said;
        EXPECT_TRUE(Fsck(n, &said)) << "floppy " << n << ":\n" << said;
    }
    static std::string host_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

    std::string point;     // the mount point
    bool mounted = false;  // the test's mount is up
};

// ---- The PC's programs on the tree ------------------------------------------------

TEST_F(Mount, CpAndTarCopyATreeInAndOutAsItIs) {
    const std::string tree = PcTree("tree");
    std::string said;
    ASSERT_EQ(Sh("cp -r " + Q(tree) + " " + Q(At("3/")), &said), 0) << said;
    EXPECT_EQ(Sh("diff -r " + Q(tree) + " " + Q(At("3/tree")), &said), 0) << said;
    // tar of the whole floppy, unpacked on the PC.
    const std::string unpacked = Pc("unpacked");
    std::filesystem::create_directories(unpacked);
    ASSERT_EQ(Sh("tar -C " + Q(At("3")) + " -cf - . | tar -C " + Q(unpacked) + " -xf -", &said), 0) << said;
    EXPECT_EQ(Sh("diff -r " + Q(tree) + " " + Q(unpacked + "/tree"), &said), 0) << said;
    // What close returned on is on the drive already, while still mounted.
    ExpectOnFloppy(3, "/tree", tree);
    Unmount();
    ExpectOnFloppy(3, "/tree", tree);
}

TEST_F(Mount, RsyncMirrorsATreeAndUpdatesItByReplacingFiles) {
    const std::string tree = PcTree("tree");
    std::string said;
    ASSERT_EQ(Sh("rsync -a " + Q(tree + "/") + " " + Q(At("4/mirror/")), &said), 0) << said;
    EXPECT_EQ(Sh("diff -r " + Q(tree) + " " + Q(At("4/mirror")), &said), 0) << said;
    // FAT keeps times in 2-second steps: rsync's own comparison allows for it.
    PcFile("tree/UPPER.TXT", "a new content, longer than the old one");
    PcFile("tree/sizes/new file.txt", "new");
    ASSERT_EQ(Sh("rsync -a --modify-window=1 " + Q(tree + "/") + " " + Q(At("4/mirror/")), &said), 0) << said;
    EXPECT_EQ(Sh("diff -r " + Q(tree) + " " + Q(At("4/mirror")), &said), 0) << said;
    // A second run finds nothing to do.
    ASSERT_EQ(Sh("rsync -ai --modify-window=1 " + Q(tree + "/") + " " + Q(At("4/mirror/")), &said), 0) << said;
    EXPECT_EQ(said, "");
    Unmount();
    ExpectOnFloppy(4, "/mirror", tree);
}

TEST_F(Mount, MvAcrossFloppiesCopiesAndRmRRemoves) {
    const std::string tree = PcTree("tree");
    std::string said;
    ASSERT_EQ(Sh("cp -r " + Q(tree) + " " + Q(At("1/")), &said), 0) << said;
    // rename(2) between two floppies is refused with EXDEV, so mv copies
    // and removes, as between two file systems.
    EXPECT_EQ(errno_of(rename(At("1/tree").c_str(), At("2/tree").c_str())), EXDEV);
    ASSERT_EQ(Sh("mv " + Q(At("1/tree")) + " " + Q(At("2/")), &said), 0) << said;
    EXPECT_FALSE(std::filesystem::exists(At("1/tree")));
    EXPECT_EQ(Sh("diff -r " + Q(tree) + " " + Q(At("2/tree")), &said), 0) << said;
    // Within a floppy, mv renames.
    ASSERT_EQ(Sh("mv " + Q(At("2/tree/deep")) + " " + Q(At("2/tree/日本語 フォルダ/moved")), &said), 0) << said;
    ASSERT_EQ(Sh("mv " + Q(At("2/tree/日本語 フォルダ/moved")) + " " + Q(At("2/tree/deep")), &said), 0) << said;
    EXPECT_EQ(Sh("diff -r " + Q(tree) + " " + Q(At("2/tree")), &said), 0) << said;
    ExpectOnFloppy(2, "/tree", tree);
    EXPECT_EQ(Tree(1), (std::vector<std::string>{}));
    ExpectSound(1);
    ASSERT_EQ(Sh("rm -r " + Q(At("2/tree")), &said), 0) << said;
    EXPECT_EQ(fixtures::names_in(At("2")), (std::vector<std::string>{}));
    Unmount();
    EXPECT_EQ(Tree(2), (std::vector<std::string>{}));
    ExpectSound(2);
}

TEST_F(Mount, FindSeesWhatQuorinFindSeesAndAReadOnlyMountChangesNoByte) {
    const std::string tree = PcTree("tree");
    std::string said;
    ASSERT_EQ(Sh("cp -r " + Q(tree) + " " + Q(At("5/")) + " && cp -r " + Q(tree + "/deep") + " " + Q(At("0/")), &said),
              0)
        << said;
    Unmount();
    // quorin find with an empty pattern names every entry of every floppy.
    const cli_test::Run found = quorin("find '' E:");
    ASSERT_EQ(found.status, 0) << found.err;
    std::set<std::string> expected;
    std::istringstream lines(found.out);
    for (std::string line; std::getline(lines, line);) expected.insert(line.substr(2));  // "E:/5/tree" gives "/5/tree"

    const std::string before = DriveBytes();
    ASSERT_EQ(MountDrive("--read-only").status, 0);
    ASSERT_EQ(Sh("cd " + Q(point) + " && find . -mindepth 2", &said), 0) << said;
    std::set<std::string> listed;
    std::istringstream found_lines(said);
    for (std::string line; std::getline(found_lines, line);) listed.insert(line.substr(1));  // "./5/tree" gives "/5/tree"
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(Sh("find " + Q(point) + " -type f | wc -l", &said), 0);
    EXPECT_EQ(std::stoul(said), 12 + 1) << "every file of the tree, and the one of deep";
    // Everything is read; nothing may be written.
    EXPECT_EQ(Sh("diff -r " + Q(tree) + " " + Q(At("5/tree")), &said), 0) << said;
    EXPECT_EQ(Sh("tar -C " + Q(At("5")) + " -cf /dev/null .", &said), 0) << said;
    EXPECT_EQ(errno_of(open(At("5/new.txt").c_str(), O_WRONLY | O_CREAT, 0644)), EROFS);
    EXPECT_EQ(errno_of(open(At("5/tree/UPPER.TXT").c_str(), O_WRONLY)), EROFS);
    EXPECT_EQ(errno_of(unlink(At("5/tree/UPPER.TXT").c_str())), EROFS);
    EXPECT_EQ(errno_of(mkdir(At("5/new").c_str(), 0755)), EROFS);
    // Other programs of the suite may read the drive meanwhile, not write it.
    const cli_test::Run listing = quorin("ls E:/5/tree");
    EXPECT_EQ(listing.status, 0) << listing.err;
    const cli_test::Run making = quorin("mkdir E:/5/other");
    EXPECT_EQ(making.status, 1);
    EXPECT_EQ(making.err.rfind("quorin: E: is in use by another program\n", 0), 0u) << making.err;
    Unmount();
    EXPECT_TRUE(DriveBytes() == before) << "a read-only mount changed the drive";
}

// ---- What the tree shows ---------------------------------------------------------

TEST_F(Mount, SizesTimesReadOnlyBitLinkCountsAndFreeSpaceAreTheFloppies) {
    Unmount();
    ASSERT_EQ(Mt("mcopy", 6, Q(PcFile("locked.txt", "locked")) + " ::/locked.txt"), 0);
    ASSERT_EQ(Mt("mattrib +r", 6, "::/locked.txt"), 0);
    ASSERT_EQ(Mt("mmd", 6, "::/a ::/a/b ::/a/c ::/d"), 0);
    ASSERT_EQ(MountDrive().status, 0);
    struct stat st {};
    struct Links {
        const char* path;
        nlink_t links;  // 2 and a folder's subfolders
    };
    const Links links[] = {{"", 2 + 8}, {"6", 2 + 2}, {"6/a", 2 + 2}, {"6/a/b", 2}, {"7", 2}};
    for (const Links& l : links) {
        ASSERT_EQ(stat(At(l.path).c_str(), &st), 0) << l.path;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << l.path;
        EXPECT_EQ(st.st_nlink, l.links) << l.path;
    }
    ASSERT_EQ(stat(At("6/locked.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u) << "the read-only attribute shows as no write bit";
    EXPECT_EQ(st.st_size, 6);
    EXPECT_EQ(errno_of(open(At("6/locked.txt").c_str(), O_WRONLY)), EACCES);

    // Written at any offset: the gap reads as zeros; then cut and grown.
    const int fd = open(At("6/holes.bin").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(pwrite(fd, "end", 3, 3000), 3);
    EXPECT_EQ(pwrite(fd, "mid", 3, 700), 3);
    EXPECT_EQ(ftruncate(fd, 2000), 0);
    EXPECT_EQ(ftruncate(fd, 2600), 0);
    EXPECT_EQ(pwrite(fd, "x", 1, 2599), 1);
    ASSERT_EQ(close(fd), 0);
    std::string expected(2600, '\0');
    expected.replace(700, 3, "mid");
    expected[2599] = 'x';
    EXPECT_TRUE(Slurp(At("6/holes.bin")) == expected);
    EXPECT_TRUE(FloppyFile(6, "/holes.bin") == expected);
    ASSERT_EQ(truncate(At("6/holes.bin").c_str(), 10), 0);
    EXPECT_EQ(FloppyFile(6, "/holes.bin"), expected.substr(0, 10));

    // Times in FAT's 2-second steps, as mtools reads them back.
    ASSERT_EQ(Sh("TZ=UTC0 touch -d '2011-03-04 05:06:07' " + Q(At("6/holes.bin"))), 0);
    ASSERT_EQ(stat(At("6/holes.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1299215166) << "2011-03-04 05:06:06 UTC";
    std::string listing;
    ASSERT_EQ(Mt("mdir", 6, "::/holes.bin", &listing), 0);
    EXPECT_NE(listing.find("2011-03-04   5:06"), std::string::npos) << listing;
    // chmod a-w is the read-only attribute.
    ASSERT_EQ(chmod(At("6/holes.bin").c_str(), 0444), 0);
    ASSERT_EQ(Mt("mattrib", 6, "::/holes.bin", &listing), 0);
    EXPECT_NE(listing.find("R"), std::string::npos) << listing;

    // statfs: the floppy's free space, and at the top the drive's.
    std::string free_listing;
    ASSERT_EQ(Mt("mdir", 6, "::/", &free_listing), 0);
    struct statvfs fs {};
    ASSERT_EQ(statvfs(At("6").c_str(), &fs), 0);
    EXPECT_EQ(static_cast<uint64_t>(fs.f_bfree) * fs.f_frsize, fixtures::mdir_free_bytes(free_listing).value());
    struct statvfs all {};
    ASSERT_EQ(statvfs(point.c_str(), &all), 0);
    ASSERT_EQ(Mt("mdir", 7, "::/", &free_listing), 0);
    const uint64_t empty_free = fixtures::mdir_free_bytes(free_listing).value();
    EXPECT_EQ(static_cast<uint64_t>(all.f_bfree) * all.f_frsize, 7 * empty_free + fs.f_bfree * fs.f_frsize);
    Unmount();
    ExpectSound(6);
}

TEST_F(Mount, AFloppyThatCannotBeReadIsAnEmptyFolderGivingEioAndIsNamedInTheLog) {
    Unmount();
    // Floppy 6 loses its boot sector.
    fixtures::write_bytes(image, SlotOffset(6), std::vector<uint8_t>(512, 0));
    const std::string log = folder.file("mount.log");
    ASSERT_EQ(MountDrive("--log " + Q(log)).status, 0);
    struct stat st {};
    ASSERT_EQ(stat(At("6").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    std::string said;
    EXPECT_NE(Sh("ls " + Q(At("6")), &said), 0);
    EXPECT_NE(said.find("Input/output error"), std::string::npos) << said;
    EXPECT_EQ(Sh("ls " + Q(At("5")), &said), 0) << said;
    EXPECT_EQ(Slurp(log), "quorin: E:/6: cannot be read: the floppy holds no FAT file system that can be read\n");
}

// ---- Refusals --------------------------------------------------------------------

TEST_F(Mount, WhatNoFloppyCanHoldIsRefusedAndNothingIsMade) {
    ASSERT_EQ(Sh("echo kept > " + Q(At("3/kept.txt")) + " && mkdir " + Q(At("3/d")) + " && touch " + Q(At("3/d/f"))), 0);
    const std::string long_name(256, 'n');
    struct Case {
        const char* what;
        std::function<int()> call;
        int error;
    };
    const Case cases[] = {
        // The top holds the floppies, and only they.
        {"a file at the top", [&] { return open(At("new.txt").c_str(), O_WRONLY | O_CREAT, 0644); }, EPERM},
        {"a folder at the top", [&] { return mkdir(At("new").c_str(), 0755); }, EPERM},
        {"a floppy removed", [&] { return rmdir(At("3").c_str()); }, EPERM},
        {"a floppy renamed", [&] { return rename(At("3").c_str(), At("9").c_str()); }, EPERM},
        {"a file moved to the top", [&] { return rename(At("3/kept.txt").c_str(), At("kept.txt").c_str()); }, EPERM},
        {"a file moved to another floppy", [&] { return rename(At("3/kept.txt").c_str(), At("4/kept.txt").c_str()); },
         EXDEV},
        // Names no floppy holds: characters FAT refuses, letters outside
        // code page 932, a name longer than any name.
        {"a star", [&] { return open(At("3/a*b").c_str(), O_WRONLY | O_CREAT, 0644); }, EINVAL},
        {"a colon", [&] { return mkdir(At("3/a:b").c_str(), 0755); }, EINVAL},
        {"a backslash", [&] { return open(At("3/a\\b").c_str(), O_WRONLY | O_CREAT, 0644); }, EINVAL},
        {"a letter outside code page 932", [&] { return open(At("3/naïve.txt").c_str(), O_WRONLY | O_CREAT, 0644); },
         EINVAL},
        {"a rename to a star", [&] { return rename(At("3/kept.txt").c_str(), At("3/k*pt").c_str()); }, EINVAL},
        {"too long a name", [&] { return open(At("3/" + long_name).c_str(), O_WRONLY | O_CREAT, 0644); },
         ENAMETOOLONG},
        {"a name taken", [&] { return mkdir(At("3/KEPT.TXT").c_str(), 0755); }, EEXIST},
        {"a folder not empty", [&] { return rmdir(At("3/d").c_str()); }, ENOTEMPTY},
    };
    for (const Case& c : cases) {
        const int result = c.call();
        if (result > 0) close(result);
        EXPECT_EQ(errno_of(result), c.error) << c.what << ": " << strerror(errno);
    }
    EXPECT_EQ(fixtures::names_in(point), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(fixtures::names_in(At("3")), (std::vector<std::string>{"d", "kept.txt"}));
    Unmount();
    EXPECT_EQ(Tree(3), (std::vector<std::string>{"/d/", "/d/f", "/kept.txt"}));
    EXPECT_EQ(Tree(4), (std::vector<std::string>{}));
    ExpectSound(3);
}

TEST_F(Mount, AFullFloppyAndAFullRootFolderGiveEnospcAndStaySound) {
    std::string said;
    // A file that does not fit: dd writes what fits, then fails.
    EXPECT_NE(Sh("dd if=/dev/zero of=" + Q(At("2/big.bin")) + " bs=64k count=40", &said), 0);
    EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
    struct stat st {};
    ASSERT_EQ(stat(At("2/big.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 2847 * 512);
    EXPECT_EQ(errno_of(mkdir(At("2/more").c_str(), 0755)), ENOSPC);
    const int fd = open(At("2/one byte.txt").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0) << "a new entry takes no cluster";
    EXPECT_EQ(errno_of(static_cast<int>(write(fd, "x", 1))), ENOSPC);
    EXPECT_EQ(close(fd), 0);

    // The root folder of a floppy has 224 entries, one of them the label.
    int made = 0;
    for (; made < 300; ++made) {
        const int fd = open(At("4/F" + std::to_string(made)).c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0) {
            EXPECT_EQ(errno, ENOSPC);
            break;
        }
        close(fd);
    }
    EXPECT_EQ(made, 223);
    EXPECT_EQ(errno_of(mkdir(At("4/folder").c_str(), 0755)), ENOSPC);
    EXPECT_EQ(errno_of(rename(At("4/F0").c_str(), At("4/a much longer name than F0").c_str())), ENOSPC);
    Unmount();
    EXPECT_EQ(Tree(2), (std::vector<std::string>{"/big.bin", "/one byte.txt"}));
    ASSERT_EQ(Mt("mdir", 4, "::/", &said), 0);
    EXPECT_NE(said.find("223 files"), std::string::npos) << said;
    EXPECT_TRUE(FloppyFile(2, "/big.bin") == std::string(2847 * 512, '\0'));
    ExpectSound(2);
    ExpectSound(4);
}

// ---- At once -----------------------------------------------------------------------

TEST_F(Mount, TwoProgramsWriteTwoFilesAtOnceWhileAThirdReads) {
    PcFile("a.bin", Pattern(600000, 7));
    PcFile("b.bin", Pattern(500000, 8));
    PcFile("c.bin", Pattern(300000, 9));
    std::string said;
    ASSERT_EQ(Sh("cp " + Q(Pc("c.bin")) + " " + Q(At("0/c.bin")), &said), 0) << said;
    // Two writers in small blocks, each to another floppy, and a reader of a
    // third file, all at the same time.
    const std::string writers =
        "dd if=" + Q(Pc("a.bin")) + " of=" + Q(At("0/a.bin")) + " bs=1000 status=none & " + "dd if=" +
        Q(Pc("b.bin")) + " of=" + Q(At("1/b.bin")) + " bs=1000 status=none & " +
        "for i in 1 2 3 4 5; do cmp " + Q(Pc("c.bin")) + " " + Q(At("0/c.bin")) + " || exit 1; done; wait";
    ASSERT_EQ(Sh(writers, &said), 0) << said;
    EXPECT_EQ(Sh("cmp " + Q(Pc("a.bin")) + " " + Q(At("0/a.bin")) + " && cmp " + Q(Pc("b.bin")) + " " +
                     Q(At("1/b.bin")),
                 &said),
              0)
        << said;
    // Two programs appending to one file through two opens see one file.
    const int first = open(At("1/shared.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int second = open(At("1/shared.txt").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(write(first, "one\n", 4), 4);
        EXPECT_EQ(write(second, "two\n", 4), 4);
    }
    close(first);
    close(second);
    Unmount();
    EXPECT_TRUE(FloppyFile(0, "/a.bin") == Pattern(600000, 7));
    EXPECT_TRUE(FloppyFile(1, "/b.bin") == Pattern(500000, 8));
    std::string shared;
    for (int i = 0; i < 100; ++i) shared += "one\ntwo\n";
    EXPECT_EQ(FloppyFile(1, "/shared.txt"), shared);
    ExpectSound(0);
    ExpectSound(1);
}

// ---- Holding the drive, and letting go -------------------------------------------

TEST_F(Mount, TheDriveIsInUseWhileMounted) {
    const cli_test::Run listing = quorin("ls E:/0");
    EXPECT_EQ(listing.status, 1);
    EXPECT_EQ(listing.err.rfind("quorin: E: is in use by another program\n", 0), 0u) << listing.err;
    const cli_test::Run again = quorin("mount E: " + Q(folder.file("elsewhere")));
    EXPECT_EQ(again.status, 1);
    Unmount();
    EXPECT_EQ(quorin("ls E:/0").status, 0);
}

// A mount in the foreground, started in the background of the test: its
// process id, and its exit status and output once it ends.
struct Foreground {
    std::string pid_file, status_file, output;
};

class MountEnds : public Mount {
protected:
    void SetUp() override {
        Mount::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        Unmount();
    }
    // Starts quorin mount --foreground; true once the tree is mounted.
    bool StartForeground() {
        pid_file = folder.file("mount.pid");
        status_file = folder.file("mount.status");
        output = folder.file("mount.out");
        const std::string command = "sh -c 'echo $$ >" + pid_file + "; exec " + QUORIN_PROGRAM +
                                    " mount --foreground E: " + point + "' >" + Q(output) + " 2>&1 </dev/null";
        EXPECT_EQ(run("(" + command + "; echo $? >" + Q(status_file) + ") >/dev/null 2>&1 &"), 0);
        return wait_for([&] { return Mounted(); });
    }
    pid_t Pid() { return static_cast<pid_t>(std::stol(Slurp(pid_file))); }
    // The exit status once the mount's process has ended.
    int Status() {
        EXPECT_TRUE(wait_for([&] { return !Slurp(status_file).empty(); }));
        return std::stoi("0" + Slurp(status_file));
    }
    std::string pid_file, status_file, output;
};

TEST_F(MountEnds, UnmountsCleanlyAfterWritingEverything) {
    struct Case {
        const char* how;
        std::string command;  // ends the mount; empty to send signal
        int signal;
    };
    const Case cases[] = {
        {"fusermount3 -u", "fusermount3 -u", 0},
        {"umount", "umount", 0},
        {"SIGTERM", "", SIGTERM},
        {"SIGINT", "", SIGINT},
        {"SIGHUP", "", SIGHUP},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(StartForeground()) << Slurp(output);
        const std::string name = "/file " + std::to_string(n) + ".txt";
        std::string said;
        ASSERT_EQ(Sh("echo closed > " + Q(At(std::to_string(n) + name))), 0);
        int held = -1;
        if (c.command.empty()) {
            // A signal ends the mount even while a file is open: what was
            // written into it is on the drive too.
            held = open(At(std::to_string(n) + "/open.txt").c_str(), O_WRONLY | O_CREAT, 0644);
            ASSERT_GE(held, 0);
            ASSERT_EQ(write(held, "still open", 10), 10);
            ASSERT_EQ(kill(Pid(), c.signal), 0);
        } else {
            ASSERT_EQ(Sh(c.command + " " + Q(point), &said), 0) << said;
        }
        EXPECT_EQ(Status(), 0) << Slurp(output);
        if (held >= 0) close(held);
        EXPECT_TRUE(wait_for([&] { return !Mounted(); }));
        EXPECT_TRUE(LockFree());
        EXPECT_EQ(Slurp(output), "");
        EXPECT_EQ(FloppyFile(n, name), "closed\n");
        if (held >= 0) {
            EXPECT_EQ(FloppyFile(n, "/open.txt"), "still open");
        }
        ExpectSound(n);
        ++n;
    }
}

TEST_F(MountEnds, AKilledMountLosesOnlyTheFilesStillOpen) {
    ASSERT_TRUE(StartForeground()) << Slurp(output);
    const std::string tree = PcTree("tree");
    std::string said;
    ASSERT_EQ(Sh("cp -r " + Q(tree) + " " + Q(At("3/")), &said), 0) << said;
    const int held = open(At("3/open.txt").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(write(held, "lost", 4), 4);
    ASSERT_EQ(kill(Pid(), SIGKILL), 0);
    Status();
    close(held);
    EXPECT_EQ(Sh("fusermount3 -u " + Q(point), &said), 0) << said;
    EXPECT_TRUE(LockFree());
    const std::string out = folder.file("copied-out");
    std::filesystem::create_directories(out);
    EXPECT_EQ(Mt("mcopy -s -n", 3, "::/tree " + Q(out), &said), 0) << said;
    EXPECT_EQ(Sh("diff -r " + Q(tree) + " " + Q(out + "/tree"), &said), 0) << said;
}

TEST_F(MountEnds, OptionsPassToFuseAndAWrongOneIsOneLine) {
    cli_test::Run result = quorin("mount -o allow_other,noatime E: " + Q(point));
    ASSERT_EQ(result.status, 0) << result.err;
    mounted = true;
    std::string said;
    ASSERT_EQ(Sh("findmnt -n -o OPTIONS " + Q(point), &said), 0) << said;
    EXPECT_NE(said.find("allow_other"), std::string::npos) << said;
    EXPECT_NE(said.find("noatime"), std::string::npos) << said;
    Unmount();
    result = quorin("mount -o no_such_option E: " + Q(point));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.err.rfind("quorin: mount: ", 0), 0u) << result.err;
    EXPECT_FALSE(Mounted());
}

// Where this user may not use FUSE, the mount says so in one line and exits
// with status 1, before anything is mounted.
TEST(MountWithoutFuse, SaysSoInOneLine) {
    fixtures::DriveFolder folder;
    const std::string point = folder.file("mnt");
    ASSERT_EQ(mkdir(point.c_str(), 0755), 0);
    // As the superuser, as a user without FUSE: nobody, on a drive folder
    // that user may use.
    std::string as = "";
    if (getuid() == 0) {
        chmod(folder.path().c_str(), 0777);
        as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    folder.add("E.img", 8 << 20);
    MyPartitionTable drive;
    ASSERT_TRUE(drive.OpenDisk("E"));
    ASSERT_TRUE(drive.CreateTable(2, 1474560));
    ASSERT_TRUE(drive.FormatAll(true));
    drive.CloseDisk();
    chmod(folder.file("E.img").c_str(), 0666);
    std::string said;
    const int status = run("cd / && " + as + "env QUORIN_DRIVES=" + fixtures::quoted(folder.path()) + " " +
                               QUORIN_PROGRAM + " mount E: " + fixtures::quoted(point),
                           &said);
    if (status == 0) {
        run("fusermount3 -u " + fixtures::quoted(point));
        GTEST_SKIP() << "this user may use FUSE";
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("quorin: mount: FUSE is not usable here: ", 0), 0u) << said;
}

}  // namespace
