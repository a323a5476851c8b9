// Copies between the PC and the floppies: floppy files and folders into PC
// folders (compared with what mtools copies out of the same floppy), PC files
// into floppy folders with the overwrite question, and the damaged or hostile
// floppies and full PC disks that must end in a box, never outside the folder
// the user chose.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "WxText.h"
#include "commands_support.h"
#include "western_names.h"

namespace {

// A 1.44 MB floppy: root folder at sector 19, cluster 2 at sector 33.
constexpr uint64_t kRootSector = 19;
constexpr uint64_t kFirstDataSector = 33;

std::string text_of(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Permission bits as the shell writes them ("644").
std::string octal(unsigned mode) {
    char text[16];
    std::snprintf(text, sizeof text, "%o", mode);
    return text;
}

}  // namespace

class Copies : public CommandsFixture {
protected:
    // Where floppy n's sector s lies in E.img.
    uint64_t sector_offset(int floppy, uint64_t sector) {
        MyPartitionTable pt;
        EXPECT_TRUE(pt.OpenDisk("E"));
        uint64_t start = pt.GetEntry(floppy)->start_sector;
        pt.CloseDisk();
        return (start + sector) * 512;
    }
    // Cuts the cluster chain of a root-folder file of floppy n after its
    // first cluster, in both FAT copies (each 9 sectors, from sector 1).
    void cut_chain(int floppy, const char* short_name) {
        auto entries = fixtures::read_bytes(folder.file("E.img"), sector_offset(floppy, kRootSector), 14 * 512);
        size_t at = fixtures::entry_offset(entries, short_name);
        ASSERT_NE(std::string::npos, at) << short_name;
        for (uint64_t fat : {1, 10})
            fixtures::set_fat12_entry(folder.file("E.img"), sector_offset(floppy, fat), fixtures::first_cluster(entries, at),
                                      0xFFF);
    }
    // Overwrites the size field of a root-folder entry of floppy n.
    void claim_size(int floppy, const char* short_name, uint32_t size) {
        uint64_t root = sector_offset(floppy, kRootSector);
        auto entries = fixtures::read_bytes(folder.file("E.img"), root, 14 * 512);
        size_t at = fixtures::entry_offset(entries, short_name);
        ASSERT_NE(std::string::npos, at) << short_name;
        fixtures::write_bytes(folder.file("E.img"), root + at + 28,
                              {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                               static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)});
    }
};

TEST_F(Copies, AFloppyFolderTreeLandsOnThePcAsMtoolsCopiesIt) {
    prepare("E.img", 3, kFloppy144);
    mtools("E.img", "mmd", 1, "::/docs ::/docs/sub ::/docs/sub/deeper ::/docs/empty");
    put(1, "docs/a.txt", "alpha\r\nline two\r\n");  // line ends stay as they are
    put(1, "docs/Long file name.text", text_of(fixtures::pattern(70000, 3)));
    put(1, "docs/sub/b.bin", text_of(fixtures::pattern(5000, 7)));
    put(1, "docs/sub/deeper/c", "");  // an empty file, and a name without a dot
    put(1, "top.txt", "top");
    start();
    choose("E");
    go("/1");
    select_names({"docs", "top.txt"});
    std::string ours = pc_dir("ours");
    wxTEST_DIALOG(menu("&File", "Copy to disk..."), ExpectDirDialog(ours, frame));
    std::string theirs = pc_dir("theirs");
    mtools("E.img", "mcopy", 1, "-s -n ::/docs ::/top.txt '" + theirs + "'");
    EXPECT_EQ(0, fixtures::run("diff -r '" + ours + "' '" + theirs + "'")) << "the trees differ";
    EXPECT_EQ((Lines{"Long file name.text", "a.txt", "empty", "sub"}), pc_names(ours + "/docs"));
    EXPECT_EQ("", pc_content(ours + "/docs/sub/deeper/c"));
    EXPECT_EQ("/1", drive().GetPath()) << "the library is back at the folder on show";
    EXPECT_EQ("/1", current_path());

    // A whole floppy from the floppy list: a PC folder named by its number.
    go("/");
    select_names({"1"});
    std::string whole = pc_dir("whole");
    wxTEST_DIALOG(tool("Copy to HDD..."), ExpectDirDialog(whole, frame));
    EXPECT_EQ(Lines{"1"}, pc_names(whole));
    EXPECT_EQ(0, fixtures::run("diff -r '" + whole + "/1' '" + theirs + "'")) << "the floppy's tree differs";
    EXPECT_EQ("/", drive().GetPath());
}

// A floppy a Western PC filled, copied whole to the PC: every file arrives,
// under the name the list shows (a byte with no meaning in the floppies' code
// page as "%XX"), with the bytes mtools reads from it. The two PCs name the
// files differently, so the files are matched by content, each its own.
TEST_F(Copies, AWholeFloppyOfWesternNamesLandsOnThePcWithVisibleNames) {
    prepare("E.img", 2, kFloppy144);
    std::map<std::string, std::string> shown_by_content;  // what each file should be called on the PC
    for (const WesternName& w : western_files()) {
        put(1, w.pc, std::string("content of ") + w.pc);
        shown_by_content[std::string("content of ") + w.pc] = w.shown;
    }
    for (const WesternName& w : western_folders()) {
        mtools("E.img", "mmd", 1, std::string("'::/") + w.pc + "'");
        put(1, std::string(w.pc) + "/in.txt", std::string("content of ") + w.pc + "/in.txt");
        shown_by_content[std::string("content of ") + w.pc + "/in.txt"] = std::string(w.shown) + "/in.txt";
    }
    start();
    choose("E");
    go("/");
    select_names({"1"});
    const std::string ours = pc_dir("ours");
    wxTEST_DIALOG(tool("Copy to HDD..."), ExpectDirDialog(ours, frame));
    const std::string theirs = pc_dir("theirs");
    mtools("E.img", "mcopy", 1, "-s -n '::*' '" + theirs + "'");

    // Each PC file below folder, by its path from there, and its content.
    std::function<void(const std::string&, const std::string&, std::map<std::string, std::string>&)> files_below =
        [&](const std::string& folder, const std::string& prefix, std::map<std::string, std::string>& out) {
            for (const std::string& name : pc_names(folder)) {
                if (is_dir(folder + "/" + name))
                    files_below(folder + "/" + name, prefix + name + "/", out);
                else
                    out[prefix + name] = pc_content(folder + "/" + name);
            }
        };
    std::map<std::string, std::string> copied, read_by_mtools;
    files_below(ours + "/1", "", copied);
    files_below(theirs, "", read_by_mtools);
    Lines expected_names, copied_names, copied_contents, mtools_contents;
    for (const auto& [content, shown] : shown_by_content) expected_names.push_back(shown);
    for (const auto& [name, content] : copied) {
        copied_contents.push_back(content);
        const auto shown = shown_by_content.find(content);
        copied_names.push_back(shown == shown_by_content.end() ? "<unknown content> " + name
                                                               : shown->second == name ? name : "<wrong> " + name);
    }
    for (const auto& [name, content] : read_by_mtools) mtools_contents.push_back(content);
    std::sort(expected_names.begin(), expected_names.end());
    std::sort(copied_names.begin(), copied_names.end());
    std::sort(copied_contents.begin(), copied_contents.end());
    std::sort(mtools_contents.begin(), mtools_contents.end());
    EXPECT_EQ(expected_names, copied_names);
    EXPECT_EQ(mtools_contents, copied_contents) << "the files differ from what mtools reads";
    ASSERT_EQ(western_files().size() + western_folders().size(), mtools_contents.size());
}

// "Copy to HDD..." asks before it replaces a PC file, as every copy does:
// No keeps the PC file, Yes replaces it.
TEST_F(Copies, APcFileOfTheSameNameIsReplacedOnlyAfterTheQuestionAndAFolderMayEndInASlash) {
    prepare("E.img", 2, kFloppy144);
    put(1, "a.txt", "from the floppy");
    start();
    choose("E");
    go("/1");
    std::string pc = pc_dir("pc");
    pc_file("pc/a.txt", "an older and longer text on the PC");
    select_names({"a.txt"});
    const ExpectBox question(wxNO, "File \"" + pc + "/a.txt\" already exists. Do you want to overwrite it?",
                             "Warning", wxYES_NO | wxICON_EXCLAMATION);
    wxTEST_DIALOG(tool("Copy to HDD..."), ExpectDirDialog(pc, frame), ExpectBox(question).Parent(frame));
    EXPECT_EQ("an older and longer text on the PC", pc_content(pc + "/a.txt")) << "No keeps it";
    EXPECT_EQ((Lines{"a.txt"}), pc_names(pc));
    wxTEST_DIALOG(tool("Copy to HDD..."), ExpectDirDialog(pc, frame),
                  ExpectBox(wxYES, "File \"" + pc + "/a.txt\" already exists. Do you want to overwrite it?",
                            "Warning", wxYES_NO | wxICON_EXCLAMATION));
    EXPECT_EQ("from the floppy", pc_content(pc + "/a.txt")) << "Yes replaces it";
    // A folder handed in with "/" at its end gets no second one in between,
    // in the question either.
    wxTEST_DIALOG(browser()->CopyFileToDisk(pc + "/", FILEINFO{"a.txt", false}), question);
    mtools("E.img", "mmd", 1, "::/d");
    put(1, "d/b.txt", "b");
    drive().ChangeDirectory("/1");  // mounts the floppy afresh, as mtools changed it
    browser()->CopyFolderToDisk(pc + "/", FILEINFO{"d", true});
    EXPECT_EQ("b", pc_content(pc + "/d/b.txt"));
    EXPECT_EQ((Lines{"a.txt", "d"}), pc_names(pc));
    // A file is no folder and a folder no file: neither routine copies the other.
    browser()->CopyFileToDisk(pc + "/", FILEINFO{"d", true});
    browser()->CopyFolderToDisk(pc + "/", FILEINFO{"a.txt", false});
    EXPECT_EQ((Lines{"a.txt", "d"}), pc_names(pc));
}

TEST_F(Copies, SearchResultsGoToThePcUnderTheirOwnNamesThroughTheWindowsTwins) {
    prepare("E.img", 3, kFloppy144);
    mtools("E.img", "mmd", 2, "::/x ::/x/found ::/x/found/in");
    put(2, "x/found/in/f.txt", "f");
    put(2, "x/g.txt", "g");
    start();
    choose("E");
    finish_fill();
    std::string pc = pc_dir("pc");
    frame->CopyFolderToDisk(pc, FILEINFO{"/2/x/found", true});
    frame->CopyFileToDisk(pc + "/", FILEINFO{"/2/x/g.txt", false});
    EXPECT_EQ((Lines{"found", "g.txt"}), pc_names(pc));
    EXPECT_EQ("f", pc_content(pc + "/found/in/f.txt"));
    // The twins report to the window.
    wxTEST_DIALOG(frame->CopyFileToDisk(pc + "/", FILEINFO{"/2/x/none.txt", false}),
                  ExpectBox(wxOK, "Could not open file", "Error", wxICON_ERROR).Parent(frame));
}

TEST_F(Copies, SeveralPcFilesGoInOneByOneAndADeclinedOneStaysAsItWas) {
    prepare("E.img", 2, kFloppy144);
    put(1, "b.txt", "old b");
    std::string pc = pc_dir("in");
    pc_file("in/a.txt", "new a");
    pc_file("in/b.txt", "new b");
    pc_file("in/c", "new c");  // no dot: the chooser shows it all the same
    start();
    choose("E");
    go("/1");
    const std::string question = "File \"" + pc + "/b.txt\" already exists. Do you want to overwrite it?";
    wxTEST_DIALOG(menu("&File", "Files..."), ExpectFilesDialog(pc, 3, frame),
                  ExpectBox(wxNO, question, "Warning", wxYES_NO | wxICON_EXCLAMATION).Parent(frame));
    EXPECT_EQ("new a", read_back(1, "a.txt"));
    EXPECT_EQ("old b", read_back(1, "b.txt")) << "No leaves the floppy file as it was";
    EXPECT_EQ("new c", read_back(1, "c"));
    finish_fill();
    EXPECT_EQ((Lines{"b.txt", "a.txt", "c"}), row_names()) << "the folder is shown again";

    wxTEST_DIALOG(tool("Copy to floppy..."), ExpectFilesDialog(pc, 3, frame),
                  ExpectBox(wxNO, "File \"" + pc + "/a.txt\" already exists. Do you want to overwrite it?",
                            "Warning", wxYES_NO),
                  ExpectBox(wxYES, question, "Warning", wxYES_NO),
                  ExpectBox(wxNO, "File \"" + pc + "/c\" already exists. Do you want to overwrite it?", "Warning",
                            wxYES_NO));
    EXPECT_EQ("new b", read_back(1, "b.txt")) << "Yes replaces it";

    // Cancel copies nothing.
    pc_file("in/d.txt", "d");
    wxTEST_DIALOG(menu("&File", "Files..."), ExpectFilesDialog("", 0, frame));
    EXPECT_EQ("<missing>", read_back(1, "d.txt"));
}

TEST_F(Copies, PcFilesThatCannotGoInSayWhy) {
    prepare("E.img", 2, kFloppy720);
    std::string big = pc_file("big.bin", std::string(kFloppy720 + 1, 'b'));
    start();
    choose("E");
    go("/1");
    drive().ChangeDirectory("/1");
    wxTEST_DIALOG(browser()->CopyFileFromDisk("/1", big),
                  ExpectBox(wxOK, "File is too large to fit on a floppy", "Error", wxICON_ERROR).Parent(frame));
    // A floppy folder that does not resolve: the library sets no text of
    // its own, so the box is not left empty or with the last one.
    std::string small = pc_file("small.txt", "s");
    wxTEST_DIALOG(browser()->CopyFileFromDisk("/7", small),
                  ExpectBox(wxOK, "Could not copy \"" + small + "\" to \"/7/small.txt\"", "Error", wxICON_ERROR));
}

// A 600 KiB PC file onto a floppy with 553 KB free is refused before the
// floppy changes: the box has the library's space text, no empty file of its
// name is left, so trying again asks no overwrite question.
TEST_F(Copies, APcFileThatDoesNotFitLeavesNoEmptyFileBehind) {
    prepare("E.img", 2, kFloppy720);
    constexpr uint64_t kLeft = 553 * 1024;
    put(1, "filler.bin", text_of_pattern(mtools_free_bytes("E.img", 1) - kLeft));
    ASSERT_EQ(kLeft, mtools_free_bytes("E.img", 1));
    const std::string pc = pc_dir("in");
    pc_file("in/big.bin", text_of_pattern(600 * 1024, 4));
    start();
    choose("E");
    go("/1");
    for (const char* attempt : {"the first attempt", "the retry"}) {
        SCOPED_TRACE(attempt);
        wxTEST_DIALOG(tool("Copy to floppy..."), ExpectFilesDialog(pc, 1, frame),
                      ExpectBox(wxOK,
                                "Could not write to file. Make sure that there is enough space on the floppy disk",
                                "Error", wxICON_ERROR));
        EXPECT_EQ(Lines{"filler.bin"}, floppy_names(1, ""));
        EXPECT_EQ(kLeft, mtools_free_bytes("E.img", 1));
        finish_fill();
        EXPECT_EQ(Lines{"filler.bin"}, row_names());
    }
}

TEST_F(Copies, NamesThatWouldLeaveThePcFolderAreSkippedWithABox) {
    prepare("E.img", 2, kFloppy144);
    put(1, "ok.txt", "ok");
    mtools("E.img", "mmd", 1, "::/okdir");
    start();
    choose("E");
    go("/1");
    std::string parent = pc_dir("parent");
    std::string pc = pc_dir("parent/chosen");
    pc_file("parent/victim.txt", "keep me");
    // The FAT module lists no such names; a damaged floppy must not get them
    // through another way, so they stand in the listing here as if it had.
    auto& listing = const_cast<std::vector<FILEINFO>&>(this->listing());
    // A backslash is an ordinary letter of a PC name here, so only "/" and
    // the names "." and ".." could lead out.
    for (const FILEINFO& entry : std::vector<FILEINFO>{{"..", false},
                                                       {"../victim.txt", false},
                                                       {"", false},
                                                       {".", true},
                                                       {"x/..", true}}) {
        listing.push_back(entry);
        browser()->InsertItem(browser()->GetItemCount(), wx_from_system(entry.name));
    }
    for (long i = 0; i < browser()->GetItemCount(); ++i)
        browser()->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    auto refused = [](const std::string& name, const char* kind) {
        return ExpectBox(wxOK, "Could not copy \"" + name + "\": the name cannot be used for a " + kind + " on the PC",
                         "Error", wxICON_ERROR);
    };
    // "." and ".." are left out silently, like the row "..": only names no
    // folder can hold get a box.
    wxTEST_DIALOG(browser()->CopySelectedToDisk(), ExpectDirDialog(pc, frame),
                  refused("../victim.txt", "file"), refused("", "file"), refused("x/..", "folder"));
    EXPECT_EQ((Lines{"ok.txt", "okdir"}), pc_names(pc));
    EXPECT_EQ((Lines{"chosen", "victim.txt"}), pc_names(parent));
    EXPECT_EQ("keep me", pc_content(parent + "/victim.txt"));
}

TEST_F(Copies, AFolderCycleOnADamagedFloppyIsEnteredOnce) {
    prepare("E.img", 2, kFloppy144);
    mtools("E.img", "mmd", 1, "::/a ::/a/b");
    put(1, "a/f.txt", "f");
    const uint64_t root = sector_offset(1, kRootSector);
    auto entries = fixtures::read_bytes(folder.file("E.img"), root, 512);
    size_t a = fixtures::entry_offset(entries, "A          ");
    ASSERT_NE(std::string::npos, a);
    uint16_t a_cluster = fixtures::first_cluster(entries, a);
    const uint64_t a_dir = sector_offset(1, kFirstDataSector + a_cluster - 2);
    auto a_entries = fixtures::read_bytes(folder.file("E.img"), a_dir, 512);
    size_t b = fixtures::entry_offset(a_entries, "B          ");
    ASSERT_NE(std::string::npos, b);
    // /a/b is now /a itself.
    fixtures::write_bytes(folder.file("E.img"), a_dir + b + 26,
                          {static_cast<uint8_t>(a_cluster), static_cast<uint8_t>(a_cluster >> 8)});
    start();
    choose("E");
    go("/1");
    std::string pc = pc_dir("pc");
    drive().ChangeDirectory("/1");
    // b is a itself, entered already: it is named, and gets no PC folder.
    wxTEST_DIALOG(browser()->CopyFolderToDisk(pc, FILEINFO{"a", true}),
                  ExpectBox(wxOK,
                            "Could not copy \"b\": it leads to a folder that this copy has gone into already (the "
                            "floppy's folders are damaged)",
                            "Error", wxICON_ERROR));
    EXPECT_EQ((Lines{"f.txt"}), pc_names(pc + "/a"));
    EXPECT_EQ("/1", drive().GetPath());
}

TEST_F(Copies, AFileThatCannotBeReadInFullLeavesNoPcFileAndTheCopyGoesOn) {
    prepare("E.img", 2, kFloppy144);
    put(1, "huge.bin", "only a few bytes");
    put(1, "short.bin", text_of(fixtures::pattern(600, 1)));  // two clusters
    put(1, "z.txt", "after them");
    claim_size(1, "HUGE    BIN", 0xFFFFFFFFu);  // a damaged entry claiming 4 GiB
    claim_size(1, "SHORT   BIN", 300000);       // more than its clusters hold
    start();
    choose("E");
    go("/1");
    select_names({"huge.bin", "short.bin", "z.txt"});
    std::string pc = pc_dir("pc");
    const char* why = "\": it could not be read in full from the floppy";
    wxTEST_DIALOG(browser()->CopySelectedToDisk(), ExpectDirDialog(pc, frame),
                  ExpectBox(wxOK, std::string("Could not copy \"huge.bin") + why, "Error", wxICON_ERROR),
                  ExpectBox(wxOK, std::string("Could not copy \"short.bin") + why, "Error", wxICON_ERROR));
    EXPECT_EQ(Lines{"z.txt"}, pc_names(pc));
    EXPECT_EQ("after them", pc_content(pc + "/z.txt"));
}

// A floppy folder whose entry points past the floppy's clusters cannot be
// read: it gets a box like any entry that did not come, no PC folder, and
// the copy goes on with the next entry.
TEST_F(Copies, AFolderThatCannotBeReadGetsABoxAndTheCopyGoesOn) {
    prepare("E.img", 2, kFloppy144);
    mtools("E.img", "mmd", 1, "::/BADDIR ::/OK");
    put(1, "OK/in.txt", "in");
    const uint64_t root = sector_offset(1, kRootSector);
    const size_t bad = fixtures::entry_offset(fixtures::read_bytes(folder.file("E.img"), root, 512), "BADDIR     ");
    ASSERT_NE(std::string::npos, bad);
    fixtures::write_bytes(folder.file("E.img"), root + bad + 26, {0xA0, 0x0F});  // cluster 4000 of 2847
    start();
    choose("E");
    go("/1");
    select_names({"BADDIR", "OK"});
    std::string pc = pc_dir("pc");
    wxTEST_DIALOG(browser()->CopySelectedToDisk(), ExpectDirDialog(pc, frame),
                  ExpectBox(wxOK, "Could not copy \"BADDIR\": the folder could not be read from the floppy", "Error",
                            wxICON_ERROR));
    EXPECT_EQ(Lines{"OK"}, pc_names(pc));
    EXPECT_EQ("in", pc_content(pc + "/OK/in.txt"));
}

TEST_F(Copies, APcFolderThatFillsUpKeepsNoPartialFile) {
    prepare("E.img", 2, kFloppy144);
    put(1, "big.bin", text_of(fixtures::pattern(400000, 5)));
    put(1, "small.txt", "fits");
    start();
    choose("E");
    go("/1");
    select_names({"big.bin", "small.txt"});
    std::string pc = pc_dir("pc");
    // The PC disk is full after 200 000 bytes of any one file.
    {
        fixtures::FileSizeLimit full_disk(200000);
        wxTEST_DIALOG(
            browser()->CopySelectedToDisk(), ExpectDirDialog(pc, frame),
            ExpectBox(wxOK, "Could not copy \"big.bin\": it could not be written in full to the destination folder",
                      "Error", wxICON_ERROR));
    }
    EXPECT_EQ(Lines{"small.txt"}, pc_names(pc)) << "the partial file is gone, the next file came";
    EXPECT_EQ("fits", pc_content(pc + "/small.txt"));
}

// PC paths reach the PC as the host names them: a backslash is a letter of
// a name, and folders whose names hold letters outside the floppies' code
// page work as source and as destination. The look-alike beside each one
// (back/slash.txt, bs/dir) is never touched.
TEST_F(Copies, PcPathsAreTheHostsOwnBothWays) {
    prepare("E.img", 2, kFloppy144);
    put(1, "a.txt", "from the floppy");
    const std::string downloads = "T\xc3\xa9l\xc3\xa9" "chargements";  // "Téléchargements"
    pc_dir("in");
    pc_dir("in/back");
    const std::string chosen = pc_file("in/back\\slash.txt", "the chosen file");
    pc_file("in/back/slash.txt", "the other file");
    pc_dir(downloads);
    const std::string french = pc_file(downloads + "/caf\xc3\xa9 menu.txt", "menu");  // "café menu.txt": no é on a floppy
    const std::string plain = pc_file(downloads + "/plain.txt", "plain");
    start();
    choose("E");
    go("/1");

    // Only the file's own name passes to the floppy. A floppy name cannot
    // hold a backslash, so that file is refused as the module refuses the
    // name, and its look-alike is not copied in its place.
    const long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE;
    wxTEST_DIALOG(browser()->CopyFilesFromDisk(),
                  ExpectFileDialog(wxString::FromUTF8(chosen), "Copy file to floppy", style, frame),
                  ExpectBox(wxOK,
                            "Could not create a file. Make sure that a file with the same file name does not exist: "
                            "/back\\slash.txt",
                            "Error", wxICON_ERROR));
    EXPECT_EQ((Lines{"a.txt"}), floppy_names(1, ""));
    wxTEST_DIALOG(browser()->CopyFilesFromDisk(),
                  ExpectFileDialog(wxString::FromUTF8(plain), "Copy file to floppy", style, frame));
    EXPECT_EQ("plain", read_back(1, "plain.txt"));
    // A name with letters the floppy's code page lacks is refused too.
    wxTEST_DIALOG(browser()->CopyFilesFromDisk(),
                  ExpectFileDialog(wxString::FromUTF8(french), "Copy file to floppy", style, frame),
                  ExpectBox(wxOK,
                            wxString::FromUTF8("Could not copy \"" + french +
                                               "\": its name cannot be written in the flash drive's character set"),
                            "Error", wxICON_ERROR));

    go("/1");
    select_names({"a.txt"});
    const std::string bs = pc_dir("bs\\dir");
    pc_dir("bs");
    pc_dir("bs/dir");
    pc_file("bs/dir/a.txt", "keep me");
    wxTEST_DIALOG(browser()->CopySelectedToDisk(), ExpectDirDialog(wxString::FromUTF8(bs), frame));
    EXPECT_EQ("from the floppy", pc_content(bs + "/a.txt"));
    EXPECT_EQ("keep me", pc_content(folder.file("bs/dir/a.txt")));
    wxTEST_DIALOG(browser()->CopySelectedToDisk(), ExpectDirDialog(wxString::FromUTF8(folder.file(downloads)), frame));
    EXPECT_EQ("from the floppy", pc_content(folder.file(downloads + "/a.txt")));
}

// A copy that fails leaves the PC file it was to replace as it was, and no
// file of its own: not a partial copy, nor the temporary file it was
// written to.
TEST_F(Copies, AFailedCopyLeavesThePcFileOfThatNameAsItWas) {
    prepare("E.img", 2, kFloppy144);
    put(1, "dmg.bin", text_of(fixtures::pattern(5000, 2)));
    put(1, "big.bin", text_of(fixtures::pattern(400000, 5)));
    cut_chain(1, "DMG     BIN");  // a damaged floppy: 5000 bytes claimed, one cluster left
    start();
    choose("E");
    go("/1");
    const std::string out = pc_dir("out");
    const std::string dmg_old = text_of(fixtures::pattern(3000, 9));
    const std::string big_old = text_of(fixtures::pattern(30000, 8));
    pc_file("out/dmg.bin", dmg_old);
    pc_file("out/big.bin", big_old);

    auto replace = [&](const std::string& name) {
        return ExpectBox(wxYES, "File \"" + out + "/" + name + "\" already exists. Do you want to overwrite it?",
                         "Warning", wxYES_NO);
    };
    select_names({"dmg.bin"});
    // Read before anything is asked: no question for a file that cannot come.
    wxTEST_DIALOG(tool("Copy to HDD..."), ExpectDirDialog(out, frame),
                  ExpectBox(wxOK, "Could not copy \"dmg.bin\": it could not be read in full from the floppy", "Error",
                            wxICON_ERROR));
    // Compared as a whole, told by size: the bytes would fill the screen.
    EXPECT_TRUE(pc_content(out + "/dmg.bin") == dmg_old)
        << "the damaged copy cost the user's file: " << pc_content(out + "/dmg.bin").size() << " bytes now";
    EXPECT_EQ((Lines{"big.bin", "dmg.bin"}), pc_names(out));

    // A full PC disk: no file may grow past 200 000 bytes, so the new
    // 400 000 bytes do not fit where the old 30 000 lie.
    select_names({"big.bin"});
    {
        fixtures::FileSizeLimit full_disk(200000);
        wxTEST_DIALOG(
            tool("Copy to HDD..."), ExpectDirDialog(out, frame), replace("big.bin"),
            ExpectBox(wxOK, "Could not copy \"big.bin\": it could not be written in full to the destination folder",
                      "Error", wxICON_ERROR));
    }
    EXPECT_TRUE(pc_content(out + "/big.bin") == big_old)
        << "the failed copy cost the user's file: " << pc_content(out + "/big.bin").size() << " bytes now";
    EXPECT_EQ((Lines{"big.bin", "dmg.bin"}), pc_names(out));

    // With room on the disk the same copy replaces it.
    wxTEST_DIALOG(tool("Copy to HDD..."), ExpectDirDialog(out, frame), replace("big.bin"));
    EXPECT_TRUE(pc_content(out + "/big.bin") == text_of(fixtures::pattern(400000, 5)))
        << pc_content(out + "/big.bin").size() << " bytes";
    EXPECT_EQ((Lines{"big.bin", "dmg.bin"}), pc_names(out));
}

// The copy's file gets the permissions a new file gets from the umask, or
// keeps those of the file it replaces, as a plain overwrite would.
TEST_F(Copies, ACopyHasTheUsersPermissions) {
    prepare("E.img", 2, kFloppy144);
    put(1, "a.txt", "new content");
    start();
    choose("E");
    go("/1");
    struct Case {
        const char* oddity;
        mode_t umask_bits;
        int old_mode;  // the PC file there before, -1 for none
        mode_t expected;
    } cases[] = {
        {"a new file under the usual umask", 022, -1, 0644},
        {"a new file under a group-friendly umask", 002, -1, 0664},
        {"a new file under a private umask", 077, -1, 0600},
        {"a replaced file keeps its mode", 022, 0664, 0664},
        {"a replaced script stays runnable", 077, 0755, 0755},
        {"no set-user bit is carried over", 022, 04755, 0755},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "pc" + std::to_string(n++);
        const std::string pc = pc_dir(name);
        if (c.old_mode >= 0) {
            pc_file(name + "/a.txt", "old");
            ASSERT_EQ(0, chmod((pc + "/a.txt").c_str(), static_cast<mode_t>(c.old_mode)));
        }
        const mode_t saved = umask(c.umask_bits);
        drive().ChangeDirectory("/1");
        if (c.old_mode >= 0) {
            wxTEST_DIALOG(browser()->CopyFileToDisk(pc + "/", FILEINFO{"a.txt", false}),
                          ExpectBox(wxYES, "File \"" + pc + "/a.txt\" already exists. Do you want to overwrite it?",
                                    "Warning", wxYES_NO));
        } else {
            browser()->CopyFileToDisk(pc + "/", FILEINFO{"a.txt", false});
        }
        umask(saved);
        struct stat st;
        ASSERT_EQ(0, stat((pc + "/a.txt").c_str(), &st)) << c.oddity;
        EXPECT_EQ(octal(c.expected), octal(st.st_mode & 07777)) << c.oddity;
        EXPECT_EQ("new content", pc_content(pc + "/a.txt")) << c.oddity;
        EXPECT_EQ(Lines{"a.txt"}, pc_names(pc)) << c.oddity;
    }

    // A file the user may not write is not replaced, as a plain overwrite
    // would not, and no question is asked; only the superuser may write it
    // anyway.
    const std::string locked = pc_dir("locked");
    pc_file("locked/a.txt", "read-only");
    ASSERT_EQ(0, chmod((locked + "/a.txt").c_str(), 0444));
    drive().ChangeDirectory("/1");
    if (geteuid() == 0) {
        wxTEST_DIALOG(browser()->CopyFileToDisk(locked + "/", FILEINFO{"a.txt", false}),
                      ExpectBox(wxYES, "File \"" + locked + "/a.txt\" already exists. Do you want to overwrite it?",
                                "Warning", wxYES_NO));
        EXPECT_EQ("new content", pc_content(locked + "/a.txt"));
    } else {
        wxTEST_DIALOG(browser()->CopyFileToDisk(locked + "/", FILEINFO{"a.txt", false}),
                      ExpectBox(wxOK, "Could create file in destination folder", "Error", wxICON_ERROR));
        EXPECT_EQ("read-only", pc_content(locked + "/a.txt"));
    }
    EXPECT_EQ(Lines{"a.txt"}, pc_names(locked));
}

// Only a file's own name in the chosen folder is written: a link there is
// asked about like a file, and Yes replaces the link itself, never what it
// points to; a folder or a pipe of that name cannot be replaced by a file.
TEST_F(Copies, WhatLiesAtTheNameIsReplacedOnlyWhenAFileMayTakeItsPlace) {
    prepare("E.img", 2, kFloppy144);
    put(1, "link.txt", "copied");
    put(1, "sub", "copied");
    put(1, "fifo", "copied");
    start();
    choose("E");
    go("/1");
    const std::string pc = pc_dir("pc");
    pc_file("victim.txt", "outside the folder");
    ASSERT_EQ(0, symlink("../victim.txt", (pc + "/link.txt").c_str()));
    pc_dir("pc/sub");
    pc_file("pc/sub/inner.txt", "inner");
    ASSERT_EQ(0, mkfifo((pc + "/fifo").c_str(), 0644));  // opening it to write would wait for a reader
    drive().ChangeDirectory("/1");
    struct stat st;
    for (int answer : {wxNO, wxYES}) {
        wxTEST_DIALOG(browser()->CopyFileToDisk(pc + "/", FILEINFO{"link.txt", false}),
                      ExpectBox(answer, "File \"" + pc + "/link.txt\" already exists. Do you want to overwrite it?",
                                "Warning", wxYES_NO | wxICON_EXCLAMATION));
        ASSERT_EQ(0, lstat((pc + "/link.txt").c_str(), &st));
        EXPECT_EQ(answer == wxNO, S_ISLNK(st.st_mode)) << "the link stays only after No";
        EXPECT_EQ("outside the folder", pc_content(folder.file("victim.txt")));
    }
    EXPECT_EQ("copied", pc_content(pc + "/link.txt"));
    for (const char* name : {"sub", "fifo"}) {
        wxTEST_DIALOG(browser()->CopyFileToDisk(pc + "/", FILEINFO{name, false}),
                      ExpectBox(wxOK, "Could create file in destination folder", "Error", wxICON_ERROR));
    }
    EXPECT_EQ(Lines{"inner.txt"}, pc_names(pc + "/sub"));
    ASSERT_EQ(0, lstat((pc + "/fifo").c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ((Lines{"fifo", "link.txt", "sub"}), pc_names(pc));
}

// A floppy that a Western PC wrote holds "CAF%90.TXT" (a literal percent)
// beside "CAF\x90.TXT" (its "CAFÉ.TXT"): both list, and land on the PC, as
// "CAF%90.TXT". A copy of the floppy writes the first and names the one it
// left out; so does a copy of search matches from two floppies.
TEST_F(Copies, TwoFloppyEntriesOfOnePcNameAreCopiedOnceAndTheOtherIsNamed) {
    prepare("E.img", 3, kFloppy144);
    put(1, "CAF%90.TXT", "literal percent");
    put(1, "CAF\xc3\x89.TXT", "western e acute");  // mtools writes the short name CAF\x90.TXT
    put(2, "CAF%90.TXT", "on floppy two");
    start();
    choose("E");
    go("/1");
    EXPECT_EQ((Lines{"CAF%90.TXT", "CAF%90.TXT"}), row_names());
    const ExpectBox left_out(
        wxOK, "Could not copy \"CAF%90.TXT\": another file of this copy has already been written under the same PC name",
        "Error", wxICON_ERROR);
    go("/");
    select_names({"1"});
    const std::string pc = pc_dir("pc");
    wxTEST_DIALOG(tool("Copy to HDD..."), ExpectDirDialog(pc, frame), left_out);
    EXPECT_EQ(Lines{"CAF%90.TXT"}, pc_names(pc + "/1"));
    EXPECT_EQ("literal percent", pc_content(pc + "/1/CAF%90.TXT"));

    const std::string found = pc_dir("found");
    const ExpectBox match_left_out(
        wxOK,
        "Could not copy \"/1/CAF%90.TXT\": another file of this copy has already been written under the same PC name",
        "Error", wxICON_ERROR);
    wxTEST_DIALOG(frame->CopyToDisk(found, {FILEINFO{"/2/CAF%90.TXT", false}, FILEINFO{"/1/CAF\x90.TXT", false}}),
                  ExpectBox(match_left_out).Parent(frame));
    EXPECT_EQ(Lines{"CAF%90.TXT"}, pc_names(found));
    EXPECT_EQ("on floppy two", pc_content(found + "/CAF%90.TXT"));
}

// A link in the chosen folder where a floppy folder of the copy goes is not
// gone through, wherever it points: that folder is left out with a box, the
// rest is copied.
TEST_F(Copies, AFolderCopyDoesNotGoThroughALinkInTheChosenFolder) {
    prepare("E.img", 2, kFloppy144);
    mtools("E.img", "mmd", 1, "::/docs");
    put(1, "docs/a.txt", "a");
    put(1, "top.txt", "top");
    start();
    choose("E");
    go("/1");
    const std::string outside = pc_dir("outside");
    const std::string pc = pc_dir("pc");
    ASSERT_EQ(0, symlink("../outside", (pc + "/docs").c_str()));
    select_names({"docs", "top.txt"});
    wxTEST_DIALOG(tool("Copy to HDD..."), ExpectDirDialog(pc, frame),
                  ExpectBox(wxOK,
                            "Could not copy \"docs\": a link of that name is in the destination folder, and a copy "
                            "does not follow links",
                            "Error", wxICON_ERROR));
    EXPECT_EQ(Lines{}, pc_names(outside));
    EXPECT_EQ((Lines{"docs", "top.txt"}), pc_names(pc));
    EXPECT_EQ("top", pc_content(pc + "/top.txt"));
    struct stat st;
    ASSERT_EQ(0, lstat((pc + "/docs").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A floppy file smaller than the stream's buffer fails only when its last
// bytes go out to a PC disk that takes 1000 bytes of a file: into an empty
// folder and onto an older file, the box says so, the folder holds nothing
// of the copy (no temporary file either) and the older file is as it was.
TEST_F(Copies, ACopyThatFailsOnlyWhenItsLastBytesGoOutLeavesNothingBehind) {
    prepare("E.img", 2, kFloppy144);
    put(1, "tail.txt", text_of(fixtures::pattern(3000, 6)));
    start();
    choose("E");
    go("/1");
    const std::string empty = pc_dir("empty");
    const std::string older = pc_dir("older");
    pc_file("older/tail.txt", "old");
    const ExpectBox not_written(
        wxOK, "Could not copy \"tail.txt\": it could not be written in full to the destination folder", "Error",
        wxICON_ERROR);
    select_names({"tail.txt"});
    {
        fixtures::FileSizeLimit full_disk(1000);
        wxTEST_DIALOG(tool("Copy to HDD..."), ExpectDirDialog(empty, frame), not_written);
        wxTEST_DIALOG(tool("Copy to HDD..."), ExpectDirDialog(older, frame),
                      ExpectBox(wxYES, "File \"" + older + "/tail.txt\" already exists. Do you want to overwrite it?",
                                "Warning", wxYES_NO),
                      not_written);
    }
    EXPECT_EQ(Lines{}, pc_names(empty));
    EXPECT_EQ(Lines{"tail.txt"}, pc_names(older));
    EXPECT_EQ("old", pc_content(older + "/tail.txt"));
}
