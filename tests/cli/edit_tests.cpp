// mkdir, rm, mv and find on floppies that mtools filled and reads back;
// a run that reads two drives; rm -r on a floppy whose folder holds itself
// or leads into its root.
#include <signal.h>

#include "floppy_checks.h"

using cli_test::quorin;

namespace {

using Tree = std::vector<std::string>;

using Edits = cli_test::ShellTest;

TEST_F(Edits, MkdirRmAndMvDoWhatTheirShellNamesakesDo) {
    Prepare(2);
    ASSERT_EQ(Mt("mcopy", 0, Q(PcFile("top.txt", "top")) + " ::/"), 0);
    ASSERT_EQ(Mt("mattrib +r", 0, "::/top.txt"), 0);
    struct Case {
        std::string arguments;
        int status;
        const char* error;  // standard error holds it; "" when it is empty
    };
    const Case cases[] = {
        {"mkdir E:/0/docs " + Q("E:/0/日本語 フォルダ") + " E:/0/docs/sub", 0, ""},
        {"mkdir E:/0/docs", 1, "quorin: E:/0/docs: a file or folder of that name exists"},
        {"mkdir E:/0/none/deeper", 1, "quorin: E:/0/none/deeper: no such folder to make it in"},
        {"mkdir E:/0", 1, "quorin: E:/0: is a floppy's root folder"},
        {"mkdir " + Q("E:/0/a*b"), 1, "quorin: E:/0/a*b: not a name a floppy can hold"},
        {"cp " + Q(PcFile("a.txt", "a")) + " E:/0/docs/sub", 0, ""},
        // A rename by a bare name or by a path of the same folder.
        {"mv E:/0/top.txt renamed.txt", 0, ""},
        {"mv E:/0/docs E:/0/papers", 0, ""},
        {"mv E:/0/renamed.txt E:/1/renamed.txt", 1, "mv renames an entry in its own folder"},
        {"mv E:/0/renamed.txt E:/0/more/renamed.txt", 1, "mv renames an entry in its own folder"},
        {"mv E:/0/renamed.txt papers", 1, "quorin: E:/0/renamed.txt: a file or folder of that name exists"},
        {"mv E:/0/missing.txt x.txt", 1, "quorin: E:/0/missing.txt: no such file or folder"},
        {"mv E:/0/renamed.txt a/b", 1, "quorin: a/b: not a name"},
        {"mv E:/0/renamed.txt", 2, "NEW is required"},
        // rm: files, and with -r folders with all they hold.
        {"rm E:/0/papers", 1, "quorin: E:/0/papers: is a folder (give -r to remove it with all it holds)"},
        {"rm E:/0/renamed.txt", 1, "quorin: E:/0/renamed.txt: the file is read-only"},
        {"rm E:/0/nothing.txt E:/0/papers/sub/a.txt", 1, "quorin: E:/0/nothing.txt: no such file or folder"},
        {"rm -r E:/0/papers " + Q("E:/0/日本語 フォルダ"), 0, ""},
        {"rm -r E:/0", 1, "quorin: E:/0: is a floppy's root folder"},
        {"rm", 2, "PATH is required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const cli_test::Run run = quorin(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.error[0])
            EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        else
            EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(Tree(0), (::Tree{"/renamed.txt"}));
    EXPECT_EQ(FloppyFile(0, "/renamed.txt"), "top");
    std::string fsck;
    EXPECT_TRUE(Fsck(0, &fsck)) << fsck;
}

TEST_F(Edits, FindNamesEveryMatchByItsFullPath) {
    Prepare(3);
    ASSERT_EQ(Mt("mmd", 0, "::/Letters ::/Letters/old"), 0);
    ASSERT_EQ(Mt("mcopy", 0, Q(PcFile("README.TXT", "r")) + " ::/Letters/old/"), 0);
    ASSERT_EQ(Mt("mcopy", 2, Q(Pc("README.TXT")) + " ::/"), 0);
    ASSERT_EQ(Mt("mcopy", 2, Q(PcFile("読んで readme.txt", "j")) + " ::/"), 0);
    // A second prepared drive and one without a table.
    ASSERT_NO_FATAL_FAILURE(PrepareDrive("F.img", 2, 1474560, 16ull << 20));
    folder.add("G.img", 4ull << 20);
    ASSERT_EQ(Mt("mcopy", folder.file("F.img"), 1, Q(Pc("README.TXT")) + " ::/"), 0);
    struct Case {
        const char* arguments;
        const char* out;
    };
    const Case cases[] = {
        {"find readme E:", "E:/0/Letters/old/README.TXT\nE:/2/README.TXT\nE:/2/読んで readme.txt\n"},
        {"find --exact readme.txt E:", "E:/0/Letters/old/README.TXT\nE:/2/README.TXT\n"},
        {"find --case readme E:", "E:/2/読んで readme.txt\n"},
        {"find old E:/0", "E:/0/Letters/old\n"},
        {"find t E:/0/Letters/old", "E:/0/Letters/old/README.TXT\n"},
        {"find nothing E:", ""},
        // Every prepared drive; the one without a table is no place to search.
        {"find --exact README.TXT",
         "E:/0/Letters/old/README.TXT\nE:/2/README.TXT\nF:/1/README.TXT\n"},
        {"find 読んで", "E:/2/読んで readme.txt\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const cli_test::Run run = quorin(c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(quorin("find readme E:/0/none").err, "quorin: E:/0/none: no such folder\n");
    EXPECT_EQ(quorin("find readme G:").err, "quorin: G: the drive has no floppies (it is not prepared; see quorin "
                                            "format)\nquorin: G: not searched\n");

    // One run reads each drive through its own image, however they alternate.
    const cli_test::Run run = quorin("ls E:/2 F:/1 E:/2");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "E:/2:\nREADME.TXT\n読んで readme.txt\n\nF:/1:\nREADME.TXT\n\nE:/2:\nREADME.TXT\n読んで readme.txt\n");
}

TEST_F(Edits, RemovingAFolderThatHoldsItselfEnds) {
    Prepare(2);
    ASSERT_EQ(Mt("mmd", 1, "::/a ::/a/b"), 0);
    ASSERT_EQ(Mt("mcopy", 1, Q(PcFile("f.txt", "f")) + " ::/a/f.txt"), 0);
    // 1.44M layout: root folder at sector 19, cluster 2 at sector 33. /a/b
    // becomes /a itself.
    const uint64_t base = SlotOffset(1);
    const std::vector<uint8_t> root = fixtures::read_bytes(image, base + 19 * 512, 512);
    ASSERT_EQ(std::string(root.begin() + 32, root.begin() + 43), "A          ");
    const uint16_t a = fixtures::first_cluster(root, 32);
    const uint64_t a_folder = base + (33 + a - 2) * 512ull;
    const std::vector<uint8_t> inside = fixtures::read_bytes(image, a_folder, 512);
    ASSERT_EQ(std::string(inside.begin() + 64, inside.begin() + 75), "B          ");
    fixtures::write_bytes(image, a_folder + 64 + 26, {static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8)});
    const std::vector<uint8_t> floppy0 = fixtures::read_bytes(image, 0, floppy_bytes);

    const cli_test::Run run = quorin("rm -r E:/1/a");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("quorin: E:/1/a/b: leads back into a folder being removed; left as it is\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("quorin: E:/1/a: the folder is read-only or not empty"), std::string::npos) << run.err;
    EXPECT_EQ(quorin("ls E:/1/a").out, "b\n") << "f.txt is gone, the folder that holds itself stays";
    EXPECT_TRUE(fixtures::read_bytes(image, 0, floppy_bytes) == floppy0);
}

// Every spelling of a floppy's root is its root: rm -r refuses each as it
// refuses E:/3 itself, and the floppy keeps all it holds. Dots inside a
// floppy lead where they say.
TEST_F(Edits, EverySpellingOfAFloppysRootIsRefusedAsTheRoot) {
    Prepare(4);
    ASSERT_EQ(Mt("mmd", 3, "::/docs"), 0);
    ASSERT_EQ(Mt("mcopy", 3, Q(PcFile("keep.txt", "keep")) + " ::/docs/keep.txt"), 0);
    ASSERT_EQ(Mt("mcopy", 3, Q(Pc("keep.txt")) + " ::/top.txt"), 0);
    const ::Tree before = Tree(3);
    for (const char* root : {"E:/3/.", "E:/3/./", "E:/3/docs/..", "E:/3/docs/../.", "E:/3//./docs/../"}) {
        SCOPED_TRACE(root);
        const cli_test::Run run = quorin(std::string("rm -r ") + root);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string("quorin: ") + root + ": is a floppy's root folder, which is no entry of its own\n");
        EXPECT_EQ(Tree(3), before);
    }
    const cli_test::Run above = quorin("rm -r E:/3/..");
    EXPECT_EQ(above.status, 1);
    EXPECT_EQ(above.err, "quorin: E:/3/..: \"..\" leads out of floppy 3's root folder\n");
    EXPECT_EQ(Tree(3), before);

    EXPECT_EQ(quorin("ls E:/3/docs/./..").out, "docs\ntop.txt\n");
    const cli_test::Run removed = quorin("rm -r E:/3/docs/../docs/.");
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(Tree(3), (::Tree{"/top.txt"}));
}

// A folder entry whose first cluster is 0 would lead into the floppy's root:
// it cannot be read, and the root's files are never removed through it.
TEST_F(Edits, RemovingAFolderThatLeadsIntoTheRootLeavesTheRootAlone) {
    Prepare(2);
    ASSERT_EQ(Mt("mcopy", 1, Q(PcFile("keep.txt", "keep")) + " ::/KEEPME.TXT"), 0);
    ASSERT_EQ(Mt("mmd", 1, "::/D ::/D/Z"), 0);
    // 1.44M layout: root folder at sector 19, cluster 2 at sector 33; the
    // label, KEEPME.TXT, D; in D ".", ".." and Z.
    const uint64_t base = SlotOffset(1);
    const std::vector<uint8_t> root = fixtures::read_bytes(image, base + 19 * 512, 512);
    ASSERT_EQ(std::string(root.begin() + 64, root.begin() + 75), "D          ");
    const uint16_t d = fixtures::first_cluster(root, 64);
    const uint64_t d_folder = base + (33 + d - 2) * 512ull;
    const std::vector<uint8_t> inside = fixtures::read_bytes(image, d_folder, 512);
    ASSERT_EQ(std::string(inside.begin() + 64, inside.begin() + 75), "Z          ");
    fixtures::write_bytes(image, d_folder + 64 + 26, {0, 0});

    const cli_test::Run run = quorin("rm -r E:/1/D");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("quorin: E:/1/D/Z: the folder could not be read\n"), std::string::npos) << run.err;
    std::string listing;
    EXPECT_EQ(Mt("mdir -b", 1, "::/", &listing), 0);
    EXPECT_NE(listing.find("KEEPME.TXT"), std::string::npos) << listing;
    EXPECT_EQ(FloppyFile(1, "/KEEPME.TXT"), "keep");
}

// rm -r heeds Ctrl-C at its next entry: a removal of 40 files (each write
// to the drive slowed to 20 ms) sent SIGINT after its first few writes
// stops there, says before which entry in one line, and exits 130; what it
// removed is gone, the rest is whole, and the floppy is sound.
TEST_F(Edits, RemovingStopsAtTheNextEntryAfterCtrlC) {
    Prepare(2);
    std::string files;
    for (int i = 0; i < 40; ++i) files += " " + Q(PcFile("many/f" + std::to_string(100 + i) + ".txt", "x"));
    ASSERT_EQ(Mt("mmd", 1, "::/many"), 0);
    ASSERT_EQ(Mt("mcopy", 1, files + " ::/many/"), 0);
    const std::string log = folder.file("slow.log");
    const cli_test::Run run = cli_test::signalled(
        "rm -r E:/1/many", SIGINT, "[ $(stat -c %s " + Q(log) + " 2>/dev/null || echo 0) -ge 6 ]",
        "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 QUORIN_TEST_SLOW_WRITES=1 "
        "QUORIN_TEST_SLOW_LOG=" + Q(log) + " LD_PRELOAD=" + Q(SLOW_FILES));
    EXPECT_EQ(run.status, 130) << run.err;
    const ::Tree left = Tree(1);
    ASSERT_GE(left.size(), 2u);
    ASSERT_LT(left.size(), 40u) << "nothing was removed";
    EXPECT_EQ(left[0], "/many/");
    // The files go in name order: those left are the last ones, from the
    // one the stop names.
    EXPECT_EQ(run.err, "quorin: interrupted: stopped before removing E:/1" + left[1] + "\n");
    EXPECT_EQ(left.back(), "/many/f139.txt");
    std::string fsck;
    EXPECT_TRUE(Fsck(1, &fsck)) << fsck;
}

}  // namespace
