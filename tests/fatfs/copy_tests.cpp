// Copying PC files onto floppies, and files and folders within the drive.
#include <sys/stat.h>

#include <functional>

#include "fatfs_test_util.h"

namespace {

class Copies : public ::testing::Test {
protected:
    Copies() : drive(5) {
        drive.mtools("mcopy", 0, "'" + drive.pc_file("a.txt", "floppy zero") + "' ::/a.txt");
        drive.mtools("mmd", 0, "::/docs ::/docs/sub ::/empty");
        drive.mtools("mcopy", 0, "'" + drive.pc_file("d1.txt", "one") + "' ::/docs/d1.txt");
        drive.mtools("mcopy", 0, "'" + drive.pc_file("d2.txt", "two") + "' ::/docs/sub/d2.txt");
        drive.mtools("mcopy", 3, "'" + drive.pc_file("old.txt", "old three") + "' ::/a.txt");
        EXPECT_TRUE(fs.OpenDisk("E"));
    }
    ~Copies() override { fs.CloseDisk(); }

    PreparedDrive drive;
    FatFs fs;
};

}  // namespace

// The PC file is named by the host's own path: a backslash is a letter of its
// name and a folder may have letters no floppy name can hold. The floppy
// entry is the one dest names, whatever the PC file is called; a dest whose
// name the floppy cannot hold is refused.
TEST_F(Copies, PcPathsAreTheHostsOwn) {
    const std::string downloads = drive.folder().path() + "/T\xc3\xa9l\xc3\xa9" "chargements";
    ASSERT_EQ(0, mkdir(downloads.c_str(), 0777));
    ASSERT_EQ(0, mkdir((drive.folder().path() + "/back").c_str(), 0777));
    drive.pc_file("back/slash.txt", "the other file");
    const std::string chosen = drive.pc_file("back\\slash.txt", "the chosen file");
    const std::string french = drive.pc_file("T\xc3\xa9l\xc3\xa9" "chargements/menu.txt", "menu");
    const std::string accented = drive.pc_file("caf\xc3\xa9.txt", "coffee");

    ASSERT_TRUE(fs.CopyFileToFloppy(french, "/2/menu.txt", false));
    EXPECT_EQ("menu", drive.read_back(2, "/menu.txt"));
    ASSERT_TRUE(fs.CopyFileToFloppy(chosen, "/2/chosen.txt", false));
    EXPECT_EQ("the chosen file", drive.read_back(2, "/chosen.txt"));
    ASSERT_TRUE(fs.CopyFileToFloppy(accented, "/2/caf.txt", false)) << "a PC name with no form on the floppy";
    EXPECT_EQ("coffee", drive.read_back(2, "/caf.txt"));

    EXPECT_FALSE(fs.CopyFileToFloppy(chosen, "/2/back\\slash.txt", false)) << "a backslash cannot be in a floppy name";
    EXPECT_EQ(FR_INVALID_NAME, fs.GetLastErrorCode());
    EXPECT_EQ(0u, fs.GetLastErrorString().find("Could not create a file."));
    std::vector<FILEINFO> listed;
    ASSERT_TRUE(fs.ReadDirectory("/2", listed, false));
    EXPECT_EQ((std::vector<std::string>{"menu.txt", "chosen.txt", "caf.txt"}), names_of(listed));
}

TEST_F(Copies, PcFileOntoAFloppy) {
    std::string pc = drive.pc_file("report.doc", "the report");
    fs.ChangeDirectory("/2");
    ASSERT_TRUE(fs.CopyFileToFloppy(pc, "/3/report.doc", false));
    EXPECT_EQ("/2", fs.GetPath());
    EXPECT_EQ("the report", drive.read_back(3, "/report.doc"));

    // An existing name without overwrite: code 20 before the PC file is opened
    // (this one does not even exist).
    fs.SetLastErrorString("earlier");
    EXPECT_FALSE(fs.CopyFileToFloppy(drive.folder().path() + "/gone/report.doc", "/3/report.doc", false));
    EXPECT_EQ(ERR_TARGET_EXISTS, fs.GetLastErrorCode());
    EXPECT_EQ("earlier", fs.GetLastErrorString());
    // The same in a floppy's root, with a name of the destination folder.
    EXPECT_FALSE(fs.CopyFileToFloppy(drive.pc_file("a.txt", "new a"), "/3/a.txt", false));
    EXPECT_EQ(ERR_TARGET_EXISTS, fs.GetLastErrorCode());
    // The entry looked for is the one written, not one named like the PC file.
    EXPECT_FALSE(fs.CopyFileToFloppy(drive.pc_file("new.txt", "new"), "/3/a.txt", false));
    EXPECT_EQ(ERR_TARGET_EXISTS, fs.GetLastErrorCode());
    EXPECT_EQ("old three", drive.read_back(3, "/a.txt"));
    ASSERT_TRUE(fs.CopyFileToFloppy(drive.folder().path() + "/a.txt", "/3/b.txt", false))
        << "a.txt lies there, b.txt does not";
    EXPECT_EQ("new a", drive.read_back(3, "/b.txt"));
    ASSERT_TRUE(fs.CopyFileToFloppy(drive.folder().path() + "/a.txt", "/3/a.txt", true));
    EXPECT_EQ("new a", drive.read_back(3, "/a.txt"));

    // The PC file cannot be opened.
    EXPECT_FALSE(fs.CopyFileToFloppy(drive.folder().path() + "/missing.doc", "/3/missing.doc", false));
    EXPECT_EQ("Could not open file", fs.GetLastErrorString());
    EXPECT_EQ(FR_NO_FILE, fs.GetLastErrorCode()) << "the existence test's result stays";

    // A floppy's root as destination: the existence test cannot climb, the create fails.
    EXPECT_FALSE(fs.CopyFileToFloppy(pc, "/3", false));
    EXPECT_EQ("Could not create a file. Make sure that a file with the same file name does not exist: /",
              fs.GetLastErrorString());

    // A destination that does not resolve leaves text and path alone, and a
    // code of its own.
    fs.SetLastErrorString("untouched");
    for (const char* dest : {"/9/x.doc", "/x/y", "/", "/3/../.."}) {
        EXPECT_FALSE(fs.CopyFileToFloppy(pc, dest, true)) << dest;
        EXPECT_EQ(FR_INVALID_PARAMETER, fs.GetLastErrorCode()) << dest;
        EXPECT_EQ("untouched", fs.GetLastErrorString()) << dest;
        EXPECT_EQ("/2", fs.GetPath()) << dest;
    }
}

TEST_F(Copies, SizeLimitOfOneFloppy) {
    // Exactly a floppy's size passes the size test and fails at the write.
    std::string exact = drive.pc_file("exact.bin", std::string(1474560, 'e'));
    EXPECT_FALSE(fs.CopyFileToFloppy(exact, "/1/exact.bin", false));
    EXPECT_EQ(ERR_NO_SPACE, fs.GetLastErrorCode());
    EXPECT_EQ("Could not write to file. Make sure that there is enough space on the floppy disk",
              fs.GetLastErrorString());
    EXPECT_FALSE(fs.CheckFileExists("/1/exact.bin")) << "refused before the file was made";

    // One byte more is too large.
    std::string large = drive.pc_file("large.bin", std::string(1474561, 'l'));
    EXPECT_FALSE(fs.CopyFileToFloppy(large, "/1/large.bin", false));
    EXPECT_EQ(ERR_FILE_TOO_LARGE, fs.GetLastErrorCode());
    EXPECT_EQ("File is too large to fit on a floppy", fs.GetLastErrorString());
    EXPECT_FALSE(fs.CheckFileExists("/1/large.bin"));
}

TEST_F(Copies, FileWithinTheDrive) {
    fs.ChangeDirectory("/4");
    EXPECT_FALSE(fs.CopyFileInternal("/0/a.txt", "/3/a.txt", false));
    EXPECT_EQ(ERR_TARGET_EXISTS, fs.GetLastErrorCode());
    EXPECT_EQ("old three", drive.read_back(3, "/a.txt"));
    ASSERT_TRUE(fs.CopyFileInternal("/0/a.txt", "/3/a.txt", true));
    EXPECT_EQ("floppy zero", drive.read_back(3, "/a.txt"));
    ASSERT_TRUE(fs.CopyFileInternal("/0/docs/d1.txt", "/2/d1 copy.txt", false));
    EXPECT_EQ(FR_NO_FILE, fs.GetLastErrorCode()) << "the existence test's result";
    EXPECT_EQ("one", drive.read_back(2, "/d1 copy.txt"));
    EXPECT_EQ("/4", fs.GetPath());
    EXPECT_EQ(2847u - 1, fs.GetFreeSpace()) << "floppy 2, the last one named, is selected";
    EXPECT_FALSE(fs.CopyFileInternal("/0/none.txt", "/2/none.txt", false));
    EXPECT_FALSE(fs.CheckFileExists("/2/none.txt"));
}

TEST_F(Copies, FolderWithinTheDriveMerges) {
    ASSERT_TRUE(fs.CopyFolderInternal("/0/docs", "/1/docs", false));
    EXPECT_EQ("one", drive.read_back(1, "/docs/d1.txt"));
    EXPECT_EQ("two", drive.read_back(1, "/docs/sub/d2.txt"));
    ASSERT_TRUE(fs.CopyFolderInternal("/0/empty", "/1/empty", false));
    EXPECT_TRUE(fs.IsDirectory("/1/empty"));

    // Merging: existing files stay without overwrite and are replaced with it.
    FIL f;
    ASSERT_TRUE(fs.OpenFile("/1/docs/d1.txt", f, 10));
    char changed[] = "changed";
    fs.WriteFile(f, changed, 7);
    fs.CloseFile(f);
    ASSERT_TRUE(fs.CopyFolderInternal("/0/docs", "/1/docs", false));
    EXPECT_EQ("changed", drive.read_back(1, "/docs/d1.txt"));
    ASSERT_TRUE(fs.CopyFolderInternal("/0/docs", "/1/docs", true));
    EXPECT_EQ("one", drive.read_back(1, "/docs/d1.txt"));

    // A file named like the target.
    EXPECT_FALSE(fs.CopyFolderInternal("/0/docs", "/0/a.txt", false));
    EXPECT_EQ(ERR_TARGET_EXISTS, fs.GetLastErrorCode());
}

TEST_F(Copies, FolderCopiesThatWouldNeverEndCopyNothing) {
    struct Case {
        const char* src;
        const char* dst;
        const char* why;
    } cases[] = {
        {"/", "/1/all", "the floppy list is no folder"},
        {"/9", "/1/x", "a floppy beyond the table"},
        {"/0/..", "/1/x", "'..' above a floppy's root"},
        {"/0/docs", "/0/docs", "onto itself"},
        {"/0/docs", "/0/docs/sub/copy", "below itself"},
        {"/0/docs", "/00/DOCS/copy", "the same folder spelled otherwise"},
        {"/0", "/0/copy", "a floppy's root into itself"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(fs.CopyFolderInternal(c.src, c.dst, true)) << c.why;
        EXPECT_EQ("/", fs.GetPath()) << c.why;
    }
    std::string listing = drive.mtools("mdir -b", 0, "-/ ::/");
    EXPECT_EQ(std::string::npos, listing.find("copy")) << listing;
    EXPECT_FALSE(fs.IsDirectory("/1/all"));
    EXPECT_FALSE(fs.IsDirectory("/1/x"));
    // A sibling whose name starts like the source is not inside it.
    ASSERT_TRUE(fs.CopyFolderInternal("/0/docs", "/0/docs2", false));
    EXPECT_EQ("two", drive.read_back(0, "/docs2/sub/d2.txt"));
}

TEST_F(Copies, SameEntryComparesFloppiesByValueAndNamesAsStored) {
    drive.mtools("mcopy", 0, "'" + drive.pc_file("long.txt", "long") + "' '::/docs/Long Report.txt'");
    std::string alias = drive.mtools("mdir -a", 0, "::/docs");
    // mtools prints the 8.3 alias before the long name; the floppy keeps LONGRE~1.TXT.
    ASSERT_NE(std::string::npos, alias.find("LONGRE~1 TXT")) << alias;
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"/0/a.txt", "/0/a.txt", true},
        {"/00/a.txt", "/0/A.TXT", true},
        {"/0/docs", "/000//DOCS/", true},
        {"/0/docs/sub/../d1.txt", "/0/Docs/D1.txt", true},
        {"/0/docs/Long Report.txt", "/0/DOCS/longre~1.txt", true},
        {"/0/docs/long report.TXT", "/0/docs/Long Report.txt", true},
        {"/0", "/00", true},
        {"/0/a.txt", "/3/a.txt", false},  // the same name on another floppy
        {"/0/docs", "/0/docs/sub", false},
        {"/0/docs/d1.txt", "/0/docs/sub/d2.txt", false},
        {"/0/none.txt", "/0/none.txt", false},  // an entry that does not exist
        {"/0/docs/none/..", "/0/docs", true},   // ".." is resolved before the floppy is asked
        {"/", "/", false},
        {"/9/a.txt", "/9/a.txt", false},
        {"/0/..", "/0", false},
    };
    fs.ChangeDirectory("/2");
    for (const Case& c : cases) {
        EXPECT_EQ(c.same, fs.IsSameEntry(c.a, c.b)) << c.a << " vs " << c.b;
        EXPECT_EQ(c.same, fs.IsSameEntry(c.b, c.a)) << c.b << " vs " << c.a;
        EXPECT_EQ("/2", fs.GetPath());
    }
}

TEST_F(Copies, OverwritingWithContentThatDoesNotFitKeepsTheOldFile) {
    // The floppies have clusters of one sector. A nearly full floppy holds
    // a.txt in 3 clusters (36 bytes of the last one unused) and has 4 free:
    // a new a.txt may take 7 clusters, which is more than free space plus
    // the old file's size in bytes.
    const std::string old_bytes(1500, 'o');
    const std::string fit(7 * 512, 'n'), too_big(7 * 512 + 1, 'b');
    drive.mtools("mcopy", 0, "'" + drive.pc_file("fit.bin", fit) + "' ::/fit.bin");
    drive.mtools("mcopy", 0, "'" + drive.pc_file("big.bin", too_big) + "' ::/big.bin");
    struct Case {
        const char* what;
        int floppy;
        std::function<bool(const std::string& content, const std::string& src)> copy;
        const char* text;
    } cases[] = {
        {"from the PC", 1,
         [&](const std::string& content, const std::string&) {
             return fs.CopyFileToFloppy(drive.pc_file("new.txt", content), "/1/a.txt", true);
         },
         "Could not write to file. Make sure that there is enough space on the floppy disk"},
        {"within the drive", 2,
         [&](const std::string&, const std::string& src) { return fs.CopyFileInternal(src, "/2/a.txt", true); },
         "Not enough space to write all data to floppy"},
    };
    for (const Case& c : cases) {
        const std::string floppy = "/" + std::to_string(c.floppy);
        drive.mtools("mcopy", c.floppy, "'" + drive.pc_file("old.txt", old_bytes) + "' ::/a.txt");
        const std::string filler = drive.pc_file("filler.bin", std::string(2840 * 512, 'f'));
        drive.mtools("mcopy", c.floppy, "'" + filler + "' ::/filler.bin");
        fs.ChangeDirectory(floppy);
        ASSERT_EQ(4u, fs.GetFreeSpace()) << c.what;

        fs.SetLastErrorString("earlier");
        EXPECT_FALSE(c.copy(too_big, "/0/big.bin")) << c.what;
        EXPECT_EQ(ERR_NO_SPACE, fs.GetLastErrorCode()) << c.what;
        EXPECT_EQ(c.text, fs.GetLastErrorString()) << c.what;
        EXPECT_EQ(floppy, fs.GetPath()) << c.what;
        EXPECT_TRUE(old_bytes == drive.read_back(c.floppy, "/a.txt")) << c.what << ": the old file stays";
        EXPECT_EQ(std::vector<std::string>{}, drive.fsck(c.floppy)) << c.what;

        EXPECT_TRUE(c.copy(fit, "/0/fit.bin")) << c.what << ": free and old clusters hold it exactly";
        EXPECT_EQ(floppy, fs.GetPath()) << c.what;
        EXPECT_TRUE(fit == drive.read_back(c.floppy, "/a.txt")) << c.what;
        EXPECT_EQ(0u, fs.GetFreeSpace()) << c.what;
        EXPECT_EQ(std::vector<std::string>{}, drive.fsck(c.floppy)) << c.what;
    }
}

TEST_F(Copies, EveryFailedCopyLeavesACodeOfItsOwn) {
    // Callers test the numbers themselves: 20 asks whether to overwrite, 22
    // skips the file, 21 is a full floppy.
    std::string large = drive.pc_file("large.bin", std::string(1474561, 'l'));
    std::string small = drive.pc_file("small.txt", "small");
    auto too_large = [&] {
        EXPECT_FALSE(fs.CopyFileToFloppy(large, "/1/large.bin", true));
        EXPECT_EQ(22, fs.GetLastErrorCode());
    };
    auto exists = [&] {
        EXPECT_FALSE(fs.CopyFileInternal("/0/a.txt", "/3/a.txt", false));
        EXPECT_EQ(20, fs.GetLastErrorCode());
    };
    auto no_space = [&] {
        // A floppy with no free sector left: floppy 4 is filled by mtools.
        EXPECT_FALSE(fs.CopyFileInternal("/0/a.txt", "/4/more.txt", true));
        EXPECT_EQ(21, fs.GetLastErrorCode());
    };
    drive.mtools("mmd", 4, "::/docs ::/docs/sub");
    std::string filler = drive.pc_file("filler.bin", std::string(2845 * 512, 'f'));
    drive.mtools("mcopy", 4, "'" + filler + "' ::/filler.bin");
    no_space();
    EXPECT_EQ("Not enough space to write all data to floppy", fs.GetLastErrorString());

    struct Case {
        const char* what;
        std::function<void()> before;  // leaves a code that must not stay
        std::function<bool()> copy;
        int code;
    } cases[] = {
        {"a PC file that does not exist, overwriting", too_large,
         [&] { return fs.CopyFileToFloppy(drive.folder().path() + "/missing.doc", "/3/report.doc", true); },
         FR_NO_FILE},
        {"a PC folder given as a file", too_large,
         [&] { return fs.CopyFileToFloppy(drive.folder().path(), "/3/folder.bin", true); }, FR_NO_FILE},
        {"a destination folder that is missing", too_large,
         [&] { return fs.CopyFileToFloppy(small, "/3/nothing/small.txt", true); }, FR_NO_PATH},
        {"a PC copy to no floppy", exists, [&] { return fs.CopyFileToFloppy(small, "/9/small.txt", true); },
         FR_INVALID_PARAMETER},
        {"a source file that is missing", no_space,
         [&] { return fs.CopyFileInternal("/0/none.txt", "/2/none.txt", false); }, FR_NO_FILE},
        {"a source on no floppy", exists, [&] { return fs.CopyFileInternal("/9/a.txt", "/2/a.txt", true); },
         FR_INVALID_PARAMETER},
        {"a destination on no floppy", exists, [&] { return fs.CopyFileInternal("/0/a.txt", "/9/a.txt", true); },
         FR_INVALID_PARAMETER},
        {"a destination folder that is missing, within the drive", too_large,
         [&] { return fs.CopyFileInternal("/0/a.txt", "/2/nothing/a.txt", true); }, FR_NO_PATH},
        {"a folder copy into itself", exists, [&] { return fs.CopyFolderInternal("/0/docs", "/00/DOCS/sub/x", true); },
         FR_DENIED},
        {"a folder copy of a missing folder", exists,
         [&] { return fs.CopyFolderInternal("/0/nothing", "/1/nothing", true); }, FR_NO_PATH},
        {"a folder copy of a file", exists, [&] { return fs.CopyFolderInternal("/0/a.txt", "/1/a", true); },
         FR_NO_PATH},
        {"a folder copy from no floppy", too_large, [&] { return fs.CopyFolderInternal("/9", "/1/x", true); },
         FR_INVALID_PARAMETER},
        {"a folder copy to no floppy", too_large, [&] { return fs.CopyFolderInternal("/0/docs", "/9/x", true); },
         FR_INVALID_PARAMETER},
        {"a folder copy whose files find no room", exists,
         [&] { return fs.CopyFolderInternal("/0/docs", "/4/docs", true); }, ERR_NO_SPACE},
        {"a folder copy whose folder finds no room", exists,
         [&] { return fs.CopyFolderInternal("/0/docs", "/4/new", true); }, FR_DENIED},
    };
    for (const Case& c : cases) {
        c.before();
        fs.SetLastErrorString("earlier");
        EXPECT_FALSE(c.copy()) << c.what;
        EXPECT_EQ(c.code, fs.GetLastErrorCode()) << c.what;
    }
    EXPECT_FALSE(fs.IsDirectory("/1/nothing")) << "an unresolvable source creates nothing";
    EXPECT_FALSE(fs.IsDirectory("/1/a"));
    EXPECT_FALSE(fs.IsDirectory("/1/x"));
    EXPECT_FALSE(fs.IsDirectory("/0/docs/sub/x"));
}

TEST_F(Copies, ConsoleLinesComeAsOftenAsTheStepsPrintThem) {
    struct Case {
        std::function<void()> call;
        std::string lines;
    } cases[] = {
        // The existence test and the folder's creation each resolve the destination once.
        {[&] { fs.CopyFolderInternal("/0/empty", "/7/x", false); }, "SetActivePartition error\nSetActivePartition error\n"},
        {[&] { fs.CopyFileInternal("/0/a.txt", "/7/a.txt", true); }, "SetActivePartition error\nSetActivePartition error\n"},
        {[&] { fs.CopyFileToFloppy(drive.pc_file("p.txt", "p"), "/7/p.txt", true); }, "SetActivePartition error\n"},
        {[&] { fs.IsSameEntry("/7/a.txt", "/0/a.txt"); }, ""},
        {[&] { fs.CopyFolderInternal("/7", "/0/x", false); }, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.lines, console_of(c.call));
}

namespace {

// Free sectors of floppy n, mounted afresh after mtools changed it; floppy
// n stays selected and current.
unsigned free_on(FatFs& fs, int floppy) {
    fs.ChangeDirectory("/" + std::to_string(floppy));
    return fs.GetFreeSpace();
}

// A floppy's bytes, read from the image.
std::vector<uint8_t> floppy_bytes(PreparedDrive& drive, int floppy) {
    return fixtures::read_bytes(drive.image(), static_cast<uint64_t>(drive.start_sector(floppy)) * 512, 1474560);
}

}  // namespace

TEST_F(Copies, AFileThatDoesNotFitIsRefusedBeforeAnythingIsWritten) {
    // Floppy 1 keeps 10 free clusters of one sector; its folder full holds 14
    // files beside its dot entries, which fill its one cluster: a new entry
    // there takes a cluster more.
    drive.mtools("mmd", 1, "::/full");
    for (int i = 0; i < 14; ++i) drive.mtools("mcopy", 1, "'" + drive.pc_file("e.txt", "") + "' ::/full/e" + std::to_string(i) + ".txt");
    const unsigned filler = free_on(fs, 1) - 10;
    drive.mtools("mcopy", 1, "'" + drive.pc_file("filler.bin", std::string(filler * 512, 'f')) + "' ::/filler.bin");
    ASSERT_EQ(10u, free_on(fs, 1));
    const std::string too_big(10 * 512 + 1, 'b'), in_full(10 * 512, 'g');
    drive.mtools("mcopy", 0, "'" + drive.pc_file("big.bin", too_big) + "' ::/big.bin");
    drive.mtools("mcopy", 0, "'" + drive.pc_file("in_full.bin", in_full) + "' ::/in_full.bin");

    const char* pc_text = "Could not write to file. Make sure that there is enough space on the floppy disk";
    const char* drive_text = "Not enough space to write all data to floppy";
    struct Case {
        const char* what;
        std::function<bool()> copy;
        const char* text;
    } cases[] = {
        {"from the PC", [&] { return fs.CopyFileToFloppy(drive.pc_file("big.bin", too_big), "/1/big.bin", false); },
         pc_text},
        {"from the PC, overwriting", [&] { return fs.CopyFileToFloppy(drive.folder().path() + "/big.bin", "/1/big.bin", true); },
         pc_text},
        {"within the drive", [&] { return fs.CopyFileInternal("/0/big.bin", "/1/big.bin", false); }, drive_text},
        {"into a folder that must grow",
         [&] { return fs.CopyFileToFloppy(drive.pc_file("in_full.bin", in_full), "/1/full/in_full.bin", false); },
         pc_text},
        {"into a folder that must grow, within the drive",
         [&] { return fs.CopyFileInternal("/0/in_full.bin", "/1/full/in_full.bin", true); }, drive_text},
    };
    const std::vector<uint8_t> root = drive.root_folder(1);
    for (const Case& c : cases) {
        const std::vector<uint8_t> before = floppy_bytes(drive, 1);
        fs.SetLastErrorString("earlier");
        EXPECT_FALSE(c.copy()) << c.what;
        EXPECT_EQ(ERR_NO_SPACE, fs.GetLastErrorCode()) << c.what;
        EXPECT_EQ(c.text, fs.GetLastErrorString()) << c.what;
        EXPECT_TRUE(root == drive.root_folder(1)) << c.what << ": the root folder's sectors are as they were";
        EXPECT_TRUE(before == floppy_bytes(drive, 1)) << c.what << ": nothing was written";
        EXPECT_EQ("/1", fs.GetPath()) << c.what;
    }
    EXPECT_FALSE(fs.CheckFileExists("/1/big.bin"));
    EXPECT_FALSE(fs.CheckFileExists("/1/full/in_full.bin"));

    // What fits is written: the folder's own cluster counts for a new entry
    // only where it has no room.
    const std::string nine(9 * 512, 'n');
    ASSERT_TRUE(fs.CopyFileToFloppy(drive.pc_file("nine.bin", nine), "/1/full/nine.bin", false));
    EXPECT_EQ(0u, fs.GetFreeSpace());
    ASSERT_TRUE(fs.Delete("/1/full/nine.bin"));
    EXPECT_EQ(9u, fs.GetFreeSpace()) << "the folder keeps its second cluster";
    drive.mtools("mcopy", 0, "'" + drive.folder().path() + "/nine.bin' ::/nine.bin");
    ASSERT_TRUE(fs.CopyFileInternal("/0/nine.bin", "/1/full/again.bin", false));
    EXPECT_EQ(0u, fs.GetFreeSpace());
    EXPECT_TRUE(nine == drive.read_back(1, "/full/again.bin"));
    EXPECT_EQ(std::vector<std::string>{}, drive.fsck(1));
}

TEST_F(Copies, AFolderCopyThatRunsOutOfSpaceKeepsWhatItCopiedInFull) {
    // Floppy 2 keeps 8 free clusters: the folder takes one, sub one and f4
    // in it one, f1 three, f2 would take six, f3 one.
    drive.mtools("mmd", 0, "::/src ::/src/sub");
    const std::string f1(3 * 512, '1'), f2(6 * 512, '2'), f3(100, '3'), f4(512, '4');
    for (auto [name, content] : {std::pair<const char*, const std::string&>{"f1.bin", f1}, {"f2.bin", f2}, {"f3.bin", f3},
                                 {"sub/f4.bin", f4}})
        drive.mtools("mcopy", 0, "'" + drive.pc_file("part.bin", content) + "' ::/src/" + name);
    drive.mtools("mcopy", 2,
                 "'" + drive.pc_file("filler.bin", std::string((free_on(fs, 2) - 8) * 512, 'f')) + "' ::/filler.bin");
    ASSERT_EQ(8u, free_on(fs, 2));

    fs.SetLastErrorString("earlier");
    EXPECT_FALSE(fs.CopyFolderInternal("/0/src", "/2/src", false));
    EXPECT_EQ(ERR_NO_SPACE, fs.GetLastErrorCode());
    EXPECT_EQ("Could not copy everything in \"/0/src\". Not copied:\n/0/src/f2.bin: not enough space on the floppy",
              fs.GetLastErrorString());
    std::vector<FILEINFO> copied;
    ASSERT_TRUE(fs.ReadDirectory("/2/src", copied, false));
    EXPECT_EQ((std::vector<std::string>{"../", "sub/", "f1.bin", "f3.bin"}), names_of(copied)) << "no 0-byte f2.bin";
    EXPECT_TRUE(f1 == drive.read_back(2, "/src/f1.bin"));
    EXPECT_TRUE(f3 == drive.read_back(2, "/src/f3.bin"));
    EXPECT_TRUE(f4 == drive.read_back(2, "/src/sub/f4.bin"));
    EXPECT_EQ(1u, fs.GetFreeSpace());
    EXPECT_EQ(std::vector<std::string>{}, drive.fsck(2));
}

TEST_F(Copies, AFolderCopyNamesWhatItLeftOut) {
    // /0/tree: keep.txt, the folder sub with three files, a damaged file, a
    // file too big for floppy 1 and ok.txt. /1/tree holds keep.txt and a
    // file named sub.
    drive.mtools("mmd", 0, "::/tree ::/tree/sub");
    drive.mtools("mcopy", 0, "'" + drive.pc_file("keep.txt", "new keep") + "' ::/tree/keep.txt");
    for (const char* name : {"s1.txt", "s2.txt", "s3.txt"})
        drive.mtools("mcopy", 0, "'" + drive.pc_file(name, name) + "' ::/tree/sub/" + name);
    drive.mtools("mcopy", 0, "'" + drive.pc_file("bad.bin", std::string(1024, 'd')) + "' ::/tree/bad.bin");
    drive.mtools("mcopy", 0, "'" + drive.pc_file("big.bin", std::string(20 * 512, 'b')) + "' ::/tree/big.bin");
    drive.mtools("mcopy", 0, "'" + drive.pc_file("ok.txt", "ok") + "' ::/tree/ok.txt");
    drive.mtools("mmd", 1, "::/tree");
    drive.mtools("mcopy", 1, "'" + drive.pc_file("keep.txt", "old keep") + "' ::/tree/keep.txt");
    drive.mtools("mcopy", 1, "'" + drive.pc_file("sub", "a file") + "' ::/tree/sub");
    // bad.bin's chain ends after its first cluster, short of its size.
    FIL f;
    ASSERT_TRUE(fs.OpenFile("/0/tree/bad.bin", f, FA_READ));
    const DWORD first = f.sclust;
    fs.CloseFile(f);
    for (uint64_t fat : {1u, 10u})
        fixtures::set_fat12_entry(drive.image(), (drive.start_sector(0) + fat) * 512ull, first, 0xFFF);
    drive.mtools("mcopy", 1,
                 "'" + drive.pc_file("filler.bin", std::string((free_on(fs, 1) - 10) * 512, 'f')) + "' ::/filler.bin");

    for (bool overwrite : {false, true}) {
        fs.SetLastErrorString("earlier");
        EXPECT_FALSE(fs.CopyFolderInternal("/0/tree", "/1/tree", overwrite)) << overwrite;
        EXPECT_EQ(ERR_FOLDER_BLOCKED, fs.GetLastErrorCode()) << "the first failure's code";
        EXPECT_EQ("Could not copy everything in \"/0/tree\". Not copied:\n"
                  "/0/tree/sub: a file of that name is in the way\n"
                  "/0/tree/bad.bin: it could not be read\n"
                  "/0/tree/big.bin: not enough space on the floppy",
                  fs.GetLastErrorString())
            << overwrite << ": keep.txt is skipped without overwrite, and that is no failure";
        EXPECT_EQ(overwrite ? "new keep" : "old keep", drive.read_back(1, "/tree/keep.txt"));
        EXPECT_EQ("a file", drive.read_back(1, "/tree/sub")) << "the file in the way stays";
        EXPECT_EQ("ok", drive.read_back(1, "/tree/ok.txt"));
        std::vector<FILEINFO> copied;
        ASSERT_TRUE(fs.ReadDirectory("/1/tree", copied, false));
        EXPECT_EQ((std::vector<std::string>{"../", "keep.txt", "sub", "ok.txt"}), names_of(copied));
    }

    // A file where the copy itself must go: the question to overwrite
    // first, then a code of its own; nothing copied and no text.
    for (bool overwrite : {false, true}) {
        fs.SetLastErrorString("earlier");
        EXPECT_FALSE(fs.CopyFolderInternal("/0/tree/sub", "/1/tree/sub", overwrite));
        EXPECT_EQ(overwrite ? ERR_FOLDER_BLOCKED : ERR_TARGET_EXISTS, fs.GetLastErrorCode());
        EXPECT_EQ("earlier", fs.GetLastErrorString());
    }

    // Ten entries by name at most, then how many more.
    drive.mtools("mmd", 0, "::/many");
    for (int i = 0; i < 13; ++i)
        drive.mtools("mcopy", 0, "'" + drive.pc_file("m.txt", "m") + "' ::/many/m" + std::to_string(i) + ".txt");
    drive.mtools("mmd", 1, "::/many");
    drive.mtools("mcopy", 1, "'" + drive.pc_file("rest.bin", std::string(free_on(fs, 1) * 512, 'r')) + "' ::/rest.bin");
    ASSERT_EQ(0u, free_on(fs, 1));
    EXPECT_FALSE(fs.CopyFolderInternal("/0/many", "/1/many", false));
    EXPECT_EQ(ERR_NO_SPACE, fs.GetLastErrorCode());
    std::string expected = "Could not copy everything in \"/0/many\". Not copied:";
    for (int i = 0; i < 10; ++i) expected += "\n/0/many/m" + std::to_string(i) + ".txt: not enough space on the floppy";
    EXPECT_EQ(expected + "\nand 3 more", fs.GetLastErrorString());
    EXPECT_EQ(std::vector<std::string>{}, drive.fsck(1));
}

TEST(CopySpace, ReplacingAFileCountsTheClustersOfTheFloppy) {
    // 720 KB floppies have clusters of two sectors. Replacing a 100-byte
    // file with the free space plus its one cluster fits exactly.
    PreparedDrive drive(2, 64ull << 20, 737280);
    drive.mtools("mcopy", 1, "'" + drive.pc_file("a.txt", std::string(100, 'a')) + "' ::/a.txt");
    FatFs fs;
    ASSERT_TRUE(fs.OpenDisk("E"));
    fs.ChangeDirectory("/1");
    const unsigned free_sectors = fs.GetFreeSpace();
    ASSERT_EQ(0u, free_sectors % 2);
    const std::string content(free_sectors * 512 + 1024, 'n');
    ASSERT_TRUE(fs.CopyFileToFloppy(drive.pc_file("new.txt", content), "/1/a.txt", true)) << fs.GetLastErrorString();
    EXPECT_EQ(0u, fs.GetFreeSpace());
    EXPECT_TRUE(content == drive.read_back(1, "/a.txt"));
    EXPECT_EQ(std::vector<std::string>{}, drive.fsck(1));
    fs.CloseDisk();
}
