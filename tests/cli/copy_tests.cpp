// cp between the PC and the floppies and from floppy to floppy, read back
// with mtools and fsck.fat; copies that are refused, interrupted, or run
// eight at once; a copy to the PC from two drives.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "floppy_checks.h"
#include "zonemap.h"

using cli_test::quorin;
using nlohmann::json;

namespace {

using Tree = std::vector<std::string>;

class Cp : public cli_test::ShellTest {
protected:
    std::string Pattern(size_t bytes, uint32_t seed) {
        const std::vector<uint8_t> p = fixtures::pattern(bytes, seed);
        return std::string(p.begin(), p.end());
    }
};

TEST_F(Cp, PcFilesAndFoldersReachTheFloppyByteForByte) {
    Prepare(4);
    const std::string memo = "メモの中身\r\nsecond line\n";
    const std::string data = Pattern(100000, 1);
    const std::string top = Pattern(5000, 2);
    PcFile("日本語 フォルダ/メモ 1.txt", memo);
    PcFile("日本語 フォルダ/深い/さらに 深い/データ.bin", data);
    PcFile("top level.bin", top);
    PcFile("empty.txt", "");
    const cli_test::Run run = quorin("cp -r " + Q(Pc("日本語 フォルダ")) + " " + Q(Pc("top level.bin")) + " " +
                                     Q(Pc("empty.txt")) + " E:/2");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Tree(2), (::Tree{"/empty.txt", "/top level.bin", "/日本語 フォルダ/", "/日本語 フォルダ/メモ 1.txt",
                                "/日本語 フォルダ/深い/", "/日本語 フォルダ/深い/さらに 深い/",
                                "/日本語 フォルダ/深い/さらに 深い/データ.bin"}));
    EXPECT_EQ(FloppyFile(2, "/日本語 フォルダ/メモ 1.txt"), memo);
    EXPECT_EQ(FloppyFile(2, "/日本語 フォルダ/深い/さらに 深い/データ.bin"), data);
    EXPECT_EQ(FloppyFile(2, "/top level.bin"), top);
    EXPECT_EQ(FloppyFile(2, "/empty.txt"), "");
    std::string fsck;
    EXPECT_TRUE(Fsck(2, &fsck)) << fsck;
    // Nothing went anywhere else.
    for (int n : {0, 1, 3}) EXPECT_TRUE(Tree(n).empty()) << n;

    // And back, into a PC folder and as a whole floppy: the same bytes under
    // the same names.
    std::filesystem::create_directories(Pc("back"));
    cli_test::Run out = quorin("cp -r " + Q("E:/2/日本語 フォルダ") + " " + Q("E:/2/top level.bin") +
                               " E:/2/empty.txt " + Q(Pc("back")));
    ASSERT_EQ(out.status, 0) << out.err;
    out = quorin("cp -r E:/2 " + Q(Pc("whole")));
    ASSERT_EQ(out.status, 0) << out.err;
    std::string diff;
    for (const char* copy : {"back", "whole"}) {
        for (const char* name : {"日本語 フォルダ", "top level.bin", "empty.txt"})
            EXPECT_EQ(fixtures::run("diff -r " + Q(Pc(name)) + " " + Q(Pc(copy) + "/" + name), &diff), 0) << diff;
    }
    EXPECT_EQ(fixtures::run("ls -A " + Q(Pc("whole")), &diff), 0);
    EXPECT_EQ(diff, "empty.txt\ntop level.bin\n日本語 フォルダ\n");
}

TEST_F(Cp, AWesternPcsNameComesOutUnderItsStandIn) {
    Prepare(2);
    // mtools writes é in the Western code page: byte 0x90 in the short name,
    // which means nothing in code page 932.
    ASSERT_EQ(Mt("mcopy", 1, Q(PcFile("café.txt", "western")) + " ::/"), 0);
    std::filesystem::create_directories(Pc("out"));
    cli_test::Run run = quorin("cp E:/1/caf%90.txt " + Q(Pc("out")));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Slurp(Pc("out/caf%90.txt")), "western");
    run = quorin("cp -r E:/1 " + Q(Pc("out")));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Slurp(Pc("out/1/caf%90.txt")), "western");
}

TEST_F(Cp, AHostileFloppyWritesNothingOutsideTheDestination) {
    Prepare(2);
    ASSERT_EQ(Mt("mmd", 1, "::/TOP ::/TOP/LOOP"), 0);
    for (const char* name : {"DOTS.TXT", "AXB.TXT", "GOOD.TXT", "abXcd long.txt"})
        ASSERT_EQ(Mt("mcopy", 1, Q(PcFile(name, name)) + " ::/TOP/"), 0);
    // 1.44M layout: root folder at sector 19, cluster 2 at sector 33.
    const uint64_t base = SlotOffset(1);
    const std::vector<uint8_t> root = fixtures::read_bytes(image, base + 19 * 512, 512);
    const size_t top = fixtures::entry_offset(root, "TOP        ");
    ASSERT_NE(top, std::string::npos);
    const uint16_t top_cluster = fixtures::first_cluster(root, top);
    const uint64_t top_folder = base + (33 + top_cluster - 2) * 512ull;
    const std::vector<uint8_t> inside = fixtures::read_bytes(image, top_folder, 1024);
    const size_t loop = fixtures::entry_offset(inside, "LOOP       "),
                 dots = fixtures::entry_offset(inside, "DOTS    TXT"), axb = fixtures::entry_offset(inside, "AXB     TXT");
    ASSERT_NE(loop, std::string::npos);
    ASSERT_NE(dots, std::string::npos);
    ASSERT_NE(axb, std::string::npos);
    // The long name's third letter, in UTF-16, in its first long-name entry.
    const std::string x_c("X\0c\0", 4);
    const size_t x = std::string(inside.begin(), inside.end()).find(x_c);
    ASSERT_NE(x, std::string::npos);
    // LOOP is TOP itself; DOTS.TXT is named "..", AXB.TXT "A/B.TXT", and
    // the long name "ab/cd long.txt".
    fixtures::write_bytes(image, top_folder + loop + 26,
                          {static_cast<uint8_t>(top_cluster), static_cast<uint8_t>(top_cluster >> 8)});
    fixtures::write_bytes(image, top_folder + dots, {'.', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '});
    fixtures::write_bytes(image, top_folder + axb + 1, {'/'});
    fixtures::write_bytes(image, top_folder + x, {'/'});

    // The destination lies in a folder of its own, which must hold nothing else afterwards.
    const std::string dest = Pc("outside/dest");
    std::filesystem::create_directories(dest);
    // The FAT module lists no name with a "/" (a long one falls back to its
    // short name); ".." is never copied; the folder that holds itself is
    // gone into once, and its entry inside itself is named and gets no PC
    // folder.
    const cli_test::Run run = quorin("cp -r E:/1/TOP " + Q(dest));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err,
              "quorin: E:/1/TOP/LOOP: it leads to a folder that this copy has gone into already (the floppy's "
              "folders are damaged)\n");
    std::string listing;
    ASSERT_EQ(fixtures::run("cd " + Q(Pc("outside")) + " && find . | sort", &listing), 0);
    EXPECT_EQ(listing, ".\n./dest\n./dest/TOP\n./dest/TOP/ABXCDL~1.TXT\n./dest/TOP/GOOD.TXT\n") << run.err;
    EXPECT_EQ(Slurp(dest + "/TOP/ABXCDL~1.TXT"), "abXcd long.txt");
    EXPECT_EQ(Slurp(dest + "/TOP/GOOD.TXT"), "GOOD.TXT");
}

// A floppy folder whose entry points past the floppy's clusters cannot be
// read, nor can a floppy whose boot sector is gone: each is named with its
// reason, gets no PC folder, and the rest is copied.
TEST_F(Cp, WhatCannotBeReadIsNamedAndTheRestIsCopied) {
    Prepare(3);
    fixtures::write_bytes(image, SlotOffset(2), std::vector<uint8_t>(512, 0));
    ASSERT_EQ(Mt("mmd", 1, "::/BADDIR ::/OK"), 0);
    ASSERT_EQ(Mt("mcopy", 1, Q(PcFile("in.txt", "in")) + " ::/OK/"), 0);
    const uint64_t root = SlotOffset(1) + 19 * 512;  // 1.44M layout
    const std::vector<uint8_t> entries = fixtures::read_bytes(image, root, 512);
    ASSERT_EQ(std::string(entries.begin() + 32, entries.begin() + 43), "BADDIR     ");
    fixtures::write_bytes(image, root + 32 + 26, {0xA0, 0x0F});  // cluster 4000 of 2847
    const std::string out = Pc("out");
    std::filesystem::create_directories(out);
    const cli_test::Run run = quorin("cp -r E:/2 E:/1 " + Q(out));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("quorin: E:/2: the floppy holds no FAT file system that can be read\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("quorin: E:/1/BADDIR: the folder could not be read from the floppy\n"), std::string::npos)
        << run.err;
    std::string listing;
    ASSERT_EQ(fixtures::run("cd " + Q(out) + " && find . | sort", &listing), 0);
    EXPECT_EQ(listing, ".\n./1\n./1/OK\n./1/OK/in.txt\n");
}

TEST_F(Cp, NamesWithoutAFloppyFormAreRefusedAndTheRestIsCopied) {
    Prepare(2);
    // é has no form in code page 932; a backslash is no letter of a floppy name.
    const cli_test::Run run = quorin("cp " + Q(PcFile("café.txt", "c")) + " " + Q(PcFile("back\\slash.txt", "b")) +
                                     " " + Q(PcFile("ok.txt", "ok")) + " E:/0");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("quorin: " + Pc("café.txt") +
                           ": its name cannot be written in the flash drive's character set\n"),
              std::string::npos)
        << run.err;
    // The library's refusal of a name the floppy cannot hold, in its words.
    EXPECT_NE(run.err.find("quorin: " + Pc("back\\slash.txt") +
                           ": Could not create a file. Make sure that a file with the same file name does not exist: "
                           "/back\\slash.txt\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Tree(0), (::Tree{"/ok.txt"}));
    // Under a name of its own, the file goes.
    ASSERT_EQ(quorin("cp " + Q(Pc("café.txt")) + " E:/0/cafe.txt").status, 0);
    EXPECT_EQ(FloppyFile(0, "/cafe.txt"), "c");
}

TEST_F(Cp, ACopyThatDoesNotFitWritesNothing) {
    Prepare(2);
    // Floppy 1 nearly full, with a small file that a copy may try to replace.
    ASSERT_EQ(Mt("mcopy", 1, Q(PcFile("filler.bin", Pattern(1400000, 3))) + " ::/"), 0);
    ASSERT_EQ(Mt("mcopy", 1, Q(PcFile("old/small.bin", "old content")) + " ::/"), 0);
    struct Case {
        std::string source;
        const char* destination;
        const char* why;
    };
    const Case cases[] = {
        {PcFile("huge.bin", Pattern(1474561, 4)), "E:/0", "File is too large to fit on a floppy"},
        {PcFile("big.bin", Pattern(100000, 5)), "E:/1",
         "Could not write to file. Make sure that there is enough space on the floppy disk"},
        {PcFile("new/small.bin", Pattern(100000, 6)), "E:/1",
         "Could not write to file. Make sure that there is enough space on the floppy disk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string before = DriveBytes();
        const cli_test::Run run = quorin("cp " + Q(c.source) + " " + c.destination);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("quorin: " + c.source + ": " + c.why), std::string::npos) << run.err;
        EXPECT_TRUE(DriveBytes() == before) << "the drive changed";
    }
    EXPECT_EQ(FloppyFile(1, "/small.bin"), "old content");
    EXPECT_EQ(Tree(1), (::Tree{"/filler.bin", "/small.bin"}));
}

TEST_F(Cp, ReplacesLikeCpKeepsWithNAndTakesNewNames) {
    Prepare(3);
    const std::string a = Q(Pc("a.txt"));
    PcFile("folder/inner.txt", "inner");
    struct Case {
        const char* pc_a;  // what the PC's a.txt holds for the case, or null to leave it
        std::string arguments;
        int status;
        const char* error;  // a part of standard error; "" for none
        int floppy;         // where to read a file afterwards
        const char* path;
        const char* content;
    };
    const Case cases[] = {
        {"first", "cp " + a + " E:/0", 0, "", 0, "/a.txt", "first"},
        // An existing file is replaced; -n keeps it, and that is no failure.
        {"second", "cp " + a + " E:/0/", 0, "", 0, "/a.txt", "second"},
        {"third", "cp -n " + a + " E:/0", 0, "", 0, "/a.txt", "second"},
        // A destination that is no folder is the copy's name.
        {nullptr, "cp " + a + " E:/0/renamed.txt", 0, "", 0, "/renamed.txt", "third"},
        {"fourth", "cp -n " + a + " E:/0/renamed.txt", 0, "", 0, "/renamed.txt", "third"},
        {nullptr, "cp -r " + Q(Pc("folder")) + " E:/0/made", 0, "", 0, "/made/inner.txt", "inner"},
        // From floppy to floppy.
        {nullptr, "cp E:/0/a.txt E:/0/copy.txt", 0, "", 0, "/copy.txt", "second"},
        {nullptr, "cp -r E:/0/made E:/1", 0, "", 1, "/made/inner.txt", "inner"},
        {nullptr, "cp -n E:/0/renamed.txt E:/0/a.txt", 0, "", 0, "/a.txt", "second"},
        {nullptr, "cp -r E:/0/made E:/0/made/deeper", 1, "quorin: E:/0/made: cannot be copied into itself", 0,
         "/made/inner.txt", "inner"},
        {nullptr, "cp E:/0/a.txt E:/0/a.txt", 1, "quorin: E:/0/a.txt: is the destination itself", 0, "/a.txt", "second"},
        // What cannot be done.
        {nullptr, "cp " + Q(Pc("folder")) + " E:/0", 1, ": is a folder (give -r to copy folders)", 0, "/a.txt", "second"},
        {nullptr, "cp " + a + " " + Q(Pc("folder/inner.txt")) + " E:/0/a.txt", 1, "quorin: E:/0/a.txt: is not a folder",
         0, "/a.txt", "second"},
        {nullptr, "cp " + Q(Pc("missing.txt")) + " E:/0", 1, "missing.txt: No such file or directory", 0, "/a.txt",
         "second"},
        {nullptr, "cp E:/0/missing.txt E:/1", 1, "quorin: E:/0/missing.txt: no such file or folder", 0, "/a.txt",
         "second"},
        {nullptr, "cp " + a + " E:", 1, "quorin: E: name a floppy", 0, "/a.txt", "second"},
        {nullptr, "cp " + a + " E:/7", 1, "quorin: E:/7: no such floppy", 0, "/a.txt", "second"},
        {nullptr, "cp " + a + " " + Q(Pc("b.txt")), 1, "neither this path nor the destination is on a flash drive", 0,
         "/a.txt", "second"},
        {nullptr, "cp " + a, 2, "quorin: cp: ", 0, "/a.txt", "second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        if (c.pc_a) PcFile("a.txt", c.pc_a);
        const cli_test::Run run = quorin(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.error[0])
            EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        else
            EXPECT_EQ(run.err, "");
        EXPECT_EQ(FloppyFile(c.floppy, c.path), c.content);
    }
    EXPECT_EQ(Tree(0), (::Tree{"/a.txt", "/copy.txt", "/made/", "/made/inner.txt", "/renamed.txt"}));
    std::string fsck;
    EXPECT_TRUE(Fsck(0, &fsck)) << fsck;
}

// From floppy to floppy, a file where the folder copy must go refuses the
// whole copy; a file where a folder below it must go leaves that folder out,
// with all it holds, and the copy goes on: each folder left out is named.
TEST_F(Cp, AFileInAFoldersPlaceIsNamed) {
    Prepare(2);
    ASSERT_EQ(Mt("mmd", 0, "::/SRC ::/SRC/A ::/SRC/B ::/SRC/B/C"), 0);
    ASSERT_EQ(Mt("mcopy", 0, Q(PcFile("IN.TXT", "in")) + " ::/SRC/A/"), 0);
    ASSERT_EQ(Mt("mcopy", 0, Q(Pc("IN.TXT")) + " ::/SRC/B/C/"), 0);
    ASSERT_EQ(Mt("mcopy", 0, Q(PcFile("OK.TXT", "ok")) + " ::/SRC/"), 0);
    ASSERT_EQ(Mt("mmd", 1, "::/SRC ::/SRC/B"), 0);
    ASSERT_EQ(Mt("mcopy", 1, Q(PcFile("A", "file a")) + " ::/SRC/"), 0);
    ASSERT_EQ(Mt("mcopy", 1, Q(PcFile("C", "file c")) + " ::/SRC/B/"), 0);
    ASSERT_EQ(Mt("mcopy", 1, Q(PcFile("BLOCK", "block")) + " ::/"), 0);
    struct Case {
        const char* arguments;
        const char* error;  // a part of standard error
    };
    const Case cases[] = {
        {"cp -r E:/0/SRC E:/1/BLOCK", "quorin: E:/0/SRC: a file lies where the folder must go\n"},
        {"cp -r E:/0/SRC E:/1",
         "quorin: E:/0/SRC: Could not copy everything in \"/0/SRC\". Not copied:\n"
         "  /0/SRC/A: a file of that name is in the way\n"
         "  /0/SRC/B/C: a file of that name is in the way\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const cli_test::Run run = quorin(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
    EXPECT_EQ(Tree(1), (::Tree{"/BLOCK", "/SRC/", "/SRC/A", "/SRC/B/", "/SRC/B/C", "/SRC/OK.TXT"}));
    EXPECT_EQ(FloppyFile(1, "/BLOCK"), "block");
    EXPECT_EQ(FloppyFile(1, "/SRC/A"), "file a");
    EXPECT_EQ(FloppyFile(1, "/SRC/OK.TXT"), "ok");
}

// Standard error holds quorin's own lines: the drive libraries' diagnostics
// (a folder that exists, a floppy beyond the table) come only under
// --verbose, and each failure is said once in quorin's words either way.
TEST_F(Cp, TheLibrariesLinesShowUnderVerboseOnly) {
    Prepare(6);
    ASSERT_EQ(Mt("mmd", 4, "::/somedir"), 0);
    ASSERT_EQ(Mt("mcopy", 4, Q(PcFile("a.txt", "a")) + " ::/somedir/"), 0);
    ASSERT_EQ(Mt("mmd", 5, "::/somedir"), 0);
    struct Case {
        const char* arguments;
        int status;
        const char* err;      // all of standard error without --verbose
        const char* library;  // a line that --verbose adds
    };
    const Case cases[] = {
        {"cp -r E:/4/somedir E:/5", 0, "", "MakeDirectory: f_mkdir error, path: /5/somedir\n"},
        {"ls E:/9", 1, "quorin: E:/9: no such floppy\n", "SetActivePartition error\n"},
    };
    for (const Case& c : cases) {
        for (const char* verbose : {"", "-v ", "--verbose "}) {
            SCOPED_TRACE(std::string(verbose) + c.arguments);
            const cli_test::Run run = quorin(verbose + std::string(c.arguments));
            EXPECT_EQ(run.status, c.status) << run.err;
            if (verbose[0]) {
                EXPECT_NE(run.err.find(c.library), std::string::npos) << run.err;
                EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
            } else {
                EXPECT_EQ(run.err, c.err);
            }
        }
    }
    EXPECT_EQ(FloppyFile(5, "/somedir/a.txt"), "a");
}

// A copy to the PC reads one drive: a source on a second drive is refused,
// and each file that came is the named drive's own.
TEST_F(Cp, ACopyToThePcTakesFromOneDrive) {
    Prepare(2);
    ASSERT_NO_FATAL_FAILURE(PrepareDrive("F.img", 2, 1474560, 16ull << 20));
    ASSERT_EQ(Mt("mcopy", 0, Q(PcFile("e/a.txt", "hello")) + " ::/"), 0);
    for (const char* name : {"a.txt", "c.txt"})
        ASSERT_EQ(Mt("mcopy", folder.file("F.img"), 0,
                     Q(PcFile(std::string("f/") + name, std::string("F's ") + name)) + " ::/"),
                  0);
    const std::string out = Pc("out/");
    std::filesystem::create_directories(out);
    cli_test::Run run = quorin("cp E:/0/a.txt F:/0/c.txt F:/0/a.txt " + Q(out));
    EXPECT_EQ(run.status, 1);
    const std::string refused = ": a copy to this computer takes from one flash drive, here E:; copy from F: in a "
                                "command of its own\n";
    EXPECT_EQ(run.err, "quorin: F:/0/c.txt" + refused + "quorin: F:/0/a.txt" + refused);
    std::string listing;
    fixtures::run("ls -A " + Q(out), &listing);
    EXPECT_EQ(listing, "a.txt\n");
    EXPECT_EQ(Slurp(out + "a.txt"), "hello");
    // In a command of its own, F: gives its own files.
    run = quorin("cp F:/0/c.txt " + Q(out));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Slurp(out + "c.txt"), "F's c.txt");
}

// A destination the user names may be a link: the copy is written through
// it (and -n keeps what it points at), the link stays. A pipe or device
// takes no copy: cat is the way to it.
TEST_F(Cp, ALinkNamedAsTheDestinationIsWrittenThrough) {
    Prepare(2);
    ASSERT_EQ(Mt("mcopy", 0, Q(PcFile("a.txt", "floppy a")) + " ::/"), 0);
    PcFile("out/old.txt", "old");
    struct Case {
        const char* link;  // in the PC folder
        const char* to;
        const char* options;
        int status;
        const char* error;  // on standard error; "" for nothing
        const char* file;   // where the link leads
        const char* content;
    };
    const Case cases[] = {
        {"to-old.txt", "out/old.txt", "-n", 0, "", "out/old.txt", "old"},
        {"to-old-2.txt", "out/old.txt", "", 0, "", "out/old.txt", "floppy a"},
        {"to-new.txt", "out/new.txt", "", 0, "", "out/new.txt", "floppy a"},
        {"loop-1.txt", "loop-2.txt", "", 1, "loop-1.txt: Too many levels of symbolic links\n", nullptr, nullptr},
        {"stdout", "/proc/self/fd/1", "", 1,
         "stdout: is neither a file nor a folder (quorin cat writes a floppy file to a pipe or device)\n", nullptr,
         nullptr},
    };
    ASSERT_EQ(symlink("loop-1.txt", Pc("loop-2.txt").c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const std::string link = Pc(c.link);
        ASSERT_EQ(symlink(c.to, link.c_str()), 0);
        const cli_test::Run run = cli_test::quorin_piped(std::string("cp ") + c.options + " E:/0/a.txt " + Q(link));
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.error[0]) {
            EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.err, "");
        }
        EXPECT_EQ(run.out, "");
        struct stat st;
        EXPECT_TRUE(lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << "the link stays";
        if (c.file) {
            EXPECT_EQ(Slurp(Pc(c.file)), c.content);
        }
    }
}

TEST_F(Cp, AnInterruptedCopyLeavesWholeFilesOnly) {
    Prepare(2);
    std::vector<std::string> contents;
    for (int i = 0; i < 200; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "many/slow-%03d.bin", i);
        contents.push_back(Pattern(4096 + i, 100 + i));
        PcFile(name, contents.back());
    }
    // Each file takes 20 ms to open (slow_files.c); once 20 have been opened
    // the copy gets SIGINT.
    const std::string log = folder.file("opened");
    const std::string out = folder.file("out"), err = folder.file("err");
    // A program built with the address sanitizer wants its runtime first
    // among the libraries; the one loaded ahead of it here only slows opens.
    const std::string script = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 "
                               "QUORIN_TEST_SLOW_LOG=" + Q(log) + " LD_PRELOAD=" + Q(SLOW_FILES) + " " +
                               Q(QUORIN_PROGRAM) + " cp -r " + Q(Pc("many")) + " E:/1 >" + Q(out) + " 2>" + Q(err) +
                               " & pid=$!; for i in $(seq 3000); do [ $(stat -c %s " + Q(log) +
                               " 2>/dev/null || echo 0) -ge 20 ] && break; sleep 0.01; done; kill -INT $pid; wait $pid";
    const int status = fixtures::run(script);
    EXPECT_EQ(status, 130) << Slurp(err);
    EXPECT_NE(Slurp(err).find("quorin: interrupted: stopped before copying " + Pc("many") + "/slow-"), std::string::npos)
        << Slurp(err);
    // Every file on the floppy is whole, in order, and the floppy is sound.
    const std::vector<std::string> tree = Tree(1);
    ASSERT_GE(tree.size(), 20u);
    ASSERT_LT(tree.size(), 200u) << "the copy was not interrupted";
    ASSERT_EQ(tree[0], "/many/");
    const std::string copied = folder.file("copied");
    ASSERT_EQ(Mt("mcopy -s -n", 1, "::/many " + Q(copied)), 0);
    for (size_t i = 1; i < tree.size(); ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "/many/slow-%03zu.bin", i - 1);
        ASSERT_EQ(tree[i], name);
        EXPECT_TRUE(Slurp(copied + "/slow-" + tree[i].substr(11)) == contents[i - 1]) << tree[i];
    }
    std::string fsck;
    EXPECT_TRUE(Fsck(1, &fsck)) << fsck;
}

TEST_F(Cp, ShowsProgressOnATerminalOnly) {
    Prepare(2);
    for (int i = 0; i < 30; ++i) PcFile("many/file" + std::to_string(i) + ".txt", "x");
    // On a terminal of its own (script(1)), the bar counts the files.
    EXPECT_NE(cli_test::on_terminal("cp -r " + Q(Pc("many")) + " E:/0").out.find("/30 files"), std::string::npos);
    EXPECT_EQ(cli_test::on_terminal("cp -r --quiet " + Q(Pc("many")) + " E:/1").out.find("files"), std::string::npos);
    const cli_test::Run run = quorin("cp -r -n " + Q(Pc("many")) + " E:/1");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Tree(0).size(), 31u);
}

TEST_F(Cp, EightCopiesAtOnceTakeTurnsOnTheDrive) {
    Prepare(2);
    std::string script;
    for (int k = 0; k < 8; ++k)
        for (int f = 0; f < 10; ++f)
            PcFile("set" + std::to_string(k) + "/file" + std::to_string(f) + ".bin", Pattern(9000 + f, 10 * k + f));
    for (int k = 0; k < 8; ++k)
        script += Q(QUORIN_PROGRAM) + " cp -r --wait 60 " + Q(Pc("set" + std::to_string(k))) + " E:/1 & p" +
                  std::to_string(k) + "=$!; ";
    script += "s=0; for p in $p0 $p1 $p2 $p3 $p4 $p5 $p6 $p7; do wait $p || s=1; done; exit $s";
    std::string out;
    ASSERT_EQ(fixtures::run(script, &out), 0) << out;
    EXPECT_EQ(Tree(1).size(), 88u);
    for (int k = 0; k < 8; ++k)
        for (int f = 0; f < 10; ++f) {
            const std::string name = "/set" + std::to_string(k) + "/file" + std::to_string(f) + ".bin";
            EXPECT_TRUE(FloppyFile(1, name) == Pattern(9000 + f, 10 * k + f)) << name;
        }
    std::string fsck;
    EXPECT_TRUE(Fsck(1, &fsck)) << fsck;
}

TEST_F(Cp, AWriterIsRefusedWhileAnotherProgramHoldsTheDrive) {
    Prepare(2);
    const std::string file = PcFile("a.txt", "a");
    const int holder = open(image.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    // A reader's hold keeps writers out, as a writer's does.
    for (int hold : {LOCK_SH, LOCK_EX}) {
        ASSERT_EQ(flock(holder, hold), 0);
        const cli_test::Run run = quorin("cp " + Q(file) + " E:/0");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "quorin: E: is in use by another program\nquorin: " + file + ": not copied\n");
        EXPECT_TRUE(Tree(0).empty());
    }
    close(holder);
    EXPECT_EQ(quorin("cp " + Q(file) + " E:/0").status, 0);
    EXPECT_EQ(Tree(0), (::Tree{"/a.txt"}));
}

}  // namespace
