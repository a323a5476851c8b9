// Listing, testing, creating, renaming and deleting, and the file methods,
// on floppies whose content mtools wrote, cross-checked by mtools.
#include "fatfs_test_util.h"

namespace {

// Floppy 3 holds README.TXT, notes.txt and the folder letters with a.txt in it.
class Listing : public ::testing::Test {
protected:
    // Five floppies, so /0 to /4 exist; floppy 3 is filled by mtools before fs opens the drive, so
    // fs reads what mtools wrote.
    Listing() : drive(5) {
        std::string readme = drive.pc_file("README.TXT", "read me");
        std::string notes = drive.pc_file("notes.txt", "some notes");
        drive.mtools("mcopy", 3, "'" + readme + "' '" + notes + "' ::/");
        drive.mtools("mmd", 3, "::/letters");
        drive.mtools("mcopy", 3, "'" + drive.pc_file("a.txt", "A") + "' ::/letters/a.txt");
        // The disk stays open for the whole test; the destructor closes it.
        EXPECT_TRUE(fs.OpenDisk("E"));
    }
    ~Listing() override { fs.CloseDisk(); }

    PreparedDrive drive;
    FatFs fs;
    // Reused by the tests; the checks rely on each listing call leaving only its own entries in
    // it.
    std::vector<FILEINFO> out;
};

}  // namespace

TEST_F(Listing, ReadDirectoryRules) {
    ASSERT_TRUE(fs.ReadDirectory("/", out, false));
    // The root of E: lists each floppy as a folder named by its number.
    EXPECT_EQ((std::vector<std::string>{"0/", "1/", "2/", "3/", "4/"}), names_of(out));

    ASSERT_TRUE(fs.ReadDirectory("/3", out, false));
    // Entries come in the order mtools wrote them, not sorted.
    EXPECT_EQ((std::vector<std::string>{"README.TXT", "notes.txt", "letters/"}), names_of(out))
        << "the floppy's label is not listed, nor '.' and '..' of the root";
    ASSERT_TRUE(fs.ReadDirectory("/3/letters", out, false));
    EXPECT_EQ((std::vector<std::string>{"../", "a.txt"}), names_of(out)) << "'..' kept, '.' skipped";
    EXPECT_EQ("/", fs.GetPath()) << "keep false restores";

    ASSERT_TRUE(fs.ReadDirectory("/3/letters", out, true));
    EXPECT_EQ("/3/letters", fs.GetPath());
    // With keep true the listed folder becomes the current path, and ".." resolves against it.
    ASSERT_TRUE(fs.ReadDirectory("..", out, true)) << "relative to the kept folder";
    EXPECT_EQ("/3", fs.GetPath());

    // A failing resolution lists the floppies.
    ASSERT_TRUE(fs.ReadDirectory("/3/..", out, true));
    // "/3/.." climbs above a floppy's root, so the five floppies are listed and the path goes back
    // to "/".
    EXPECT_EQ(5u, out.size());
    EXPECT_EQ("/", fs.GetPath());

    // A file is no folder: the no-path result, the path left at the file with keep.
    std::string line = console_of([&] { EXPECT_FALSE(fs.ReadDirectory("/3/notes.txt", out, true)); });
    // The message carries the numeric FR_NO_PATH code.
    EXPECT_EQ("ReadDirectory: Could not open directory : " + std::to_string(FR_NO_PATH) + "\n", line);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ("/3/notes.txt", fs.GetPath());
    fs.ChangeDirectory("/1");
    // With keep false, a path that does not exist leaves the current path at "/1".
    EXPECT_FALSE(fs.ReadDirectory("/3/missing", out, false));
    EXPECT_EQ("/1", fs.GetPath());
}

TEST_F(Listing, TestsForFoldersAndFiles) {
    EXPECT_TRUE(fs.IsDirectory("/3"));
    EXPECT_TRUE(fs.IsDirectory("/3/letters"));
    // The root of E: is not reported as a folder, while each floppy is.
    EXPECT_FALSE(fs.IsDirectory("/"));
    EXPECT_FALSE(fs.IsDirectory("/3/notes.txt"));

    EXPECT_TRUE(fs.CheckFileExists("/3/notes.txt"));
    EXPECT_EQ(0, fs.GetLastErrorCode());
    EXPECT_FALSE(fs.CheckFileExists("/3/letters"));
    // The code of the last check is kept and distinguishes a folder (FR_NO_FILE) from a missing
    // parent (FR_NO_PATH).
    EXPECT_EQ(FR_NO_FILE, fs.GetLastErrorCode()) << "a folder is no file";
    EXPECT_FALSE(fs.CheckFileExists("/3/nothere/x"));
    EXPECT_EQ(FR_NO_PATH, fs.GetLastErrorCode());
    // The string is set beforehand; only the code is compared afterwards.
    fs.SetLastErrorString("before");
    EXPECT_FALSE(fs.CheckFileExists("/"));
    EXPECT_EQ(FR_NO_PATH, fs.GetLastErrorCode()) << "'/' does not resolve: the code is untouched";
    EXPECT_EQ("/", fs.GetPath());
}

TEST_F(Listing, ListedNameOfAnEntry) {
    // Floppy 4 holds "Long File Name.txt", whose alias LONGFI~1.TXT is also
    // the name of a real short-named file in /4/dos.
    drive.mtools("mmd", 4, "::/dos");
    drive.mtools("mcopy", 4, "'" + drive.pc_file("long.txt", "long") + "' '::/Long File Name.txt'");
    drive.mtools("mcopy", 4, "'" + drive.pc_file("LONGFI~1.TXT", "dos") + "' '::/dos/LONGFI~1.TXT'");
    // Checks that mtools really gave the alias the case table assumes, with "mdir -a" showing
    // short names.
    ASSERT_NE(std::string::npos, drive.mtools("mdir -a", 4, "::/").find("LONGFI~1 TXT")) << "the alias mtools gave";
    struct Case {
        const char* path;
        const char* listed;  // nullptr: no entry
    } cases[] = {
        {"/4/LONGFI~1.TXT", "Long File Name.txt"},   // the alias names the long-named file
        {"/4/long file name.TXT", "Long File Name.txt"},
        {"/4/dos/LONGFI~1.TXT", "LONGFI~1.TXT"},     // a real short name
        {"/4/dos/longfi~1.txt", "LONGFI~1.TXT"},
        {"/3/NOTES.TXT", "notes.txt"},               // a short name in the case its entry asks for
        {"/3/letters", "letters"},
        {"/03/letters/../README.TXT", "README.TXT"},
        {"/4/dos/", "dos"},
        {"/4/nothing.txt", nullptr},
        {"/4/nowhere/a.txt", nullptr},
        {"/4", nullptr},                             // a floppy's root is no entry
        {"/", nullptr},
        {"/9/a.txt", nullptr},
        {"/3/..", nullptr},
    };
    // A current path other than "/" lets each case also check that absolute paths work and that
    // the lookup leaves the path untouched.
    fs.ChangeDirectory("/2");
    for (const Case& c : cases) {
        std::string name = "untouched";
        // On failure the name must stay "untouched", and the return value must match whether an
        // entry is expected.
        EXPECT_EQ(c.listed != nullptr, fs.GetListedName(c.path, name)) << c.path;
        EXPECT_EQ(c.listed ? c.listed : "untouched", name) << c.path;
        EXPECT_EQ("/2", fs.GetPath()) << c.path;
    }
    // What a listing of the folder gives, entry by entry.
    for (const char* folder : {"/3", "/3/letters", "/4", "/4/dos"}) {
        ASSERT_TRUE(fs.ReadDirectory(folder, out, false));
        for (const FILEINFO& e : out) {
            if (e.name == "..") continue;
            std::string name;
            EXPECT_TRUE(fs.GetListedName(std::string(folder) + "/" + e.name, name)) << e.name;
            EXPECT_EQ(e.name, name);
        }
    }
}

// Long names that end in a dot or a blank, as another system may write
// them, are opened under the name listed; the name without them still names
// its own file. A name typed with trailing dots or blanks makes a file
// without them, as FAT's rules say, and one of dots alone makes none.
TEST_F(Listing, NamesEndingInADotOrABlankOpenAsListed) {
    // Each file's content is its own name, so a read shows which file a typed name opened.
    for (const char* name : {"name dot.txt", "name blank.txt", "name dot.tx"})
        drive.mtools("mcopy", 2, "'" + drive.pc_file("content", name) + "' '::/" + name + "'");
    // "name dot.txt" fills one long-name entry, "name blank.txt" two: their
    // last letter becomes a dot and a blank.
    const uint64_t root = 512ull * drive.start_sector(2) + 19 * 512;
    const std::vector<uint8_t> entries = drive.root_folder(2);
    const size_t dot = fixtures::entry_offset(entries, "NAMEDO~1TXT"), blank = fixtures::entry_offset(entries, "NAMEBL~1TXT");
    ASSERT_NE(std::string::npos, dot);
    ASSERT_NE(std::string::npos, blank);
    fixtures::write_bytes(drive.image(), root + dot - 32 + 28, {'.', 0});   // unit 11 of the one entry before it
    fixtures::write_bytes(drive.image(), root + blank - 64 + 1, {' ', 0});  // unit 13, the first of the last entry
    std::vector<FILEINFO> list;
    ASSERT_TRUE(fs.ReadDirectory("/2", list, false));
    // After patching, the listing shows the long names with their new last letters.
    EXPECT_EQ((std::vector<std::string>{"name dot.tx.", "name blank.tx ", "name dot.tx"}), names_of(list));
    struct Case {
        const char* typed;
        const char* content;
    } cases[] = {{"name dot.tx.", "name dot.txt"}, {"name blank.tx ", "name blank.txt"}, {"name dot.tx", "name dot.tx"},
                 {"NAME DOT.TX.", "name dot.txt"}};
    // The upper-case case shows that a trailing dot does not stop case-blind matching.
    for (const Case& c : cases) {
        FIL file;
        ASSERT_TRUE(fs.OpenFile(std::string("/2/") + c.typed, file, FA_READ)) << c.typed;
        // The buffer is sized by the file, so the read asks for exactly its length and must
        // succeed.
        std::string content(fs.GetFileSize(file), '\0');
        EXPECT_TRUE(fs.ReadFile(file, &content[0], static_cast<unsigned>(content.size())));
        fs.CloseFile(file);
        EXPECT_EQ(c.content, content) << c.typed;
    }
    // The trailing dot and blank are dropped, so the folder made is "made".
    ASSERT_TRUE(fs.MakeDirectory("/2/made. "));
    EXPECT_TRUE(fs.IsDirectory("/2/made"));
    // A name of dots alone is refused with FR_INVALID_NAME and makes nothing.
    EXPECT_FALSE(fs.MakeDirectory("/2/..."));
    EXPECT_EQ(FR_INVALID_NAME, fs.GetLastResult());
    EXPECT_TRUE(fs.Delete("/2/name dot.tx."));
    // Only the file typed with the dot is gone; the other two and "made" remain, in entry order.
    EXPECT_EQ("::/name blank.tx \n::/name dot.tx\n::/made/\n", drive.mtools("mdir -b", 2, "::"));
    // An empty list means fsck.fat found nothing beyond its usual notes on the patched floppy.
    EXPECT_EQ(std::vector<std::string>{}, drive.fsck(2));
}

TEST_F(Listing, MakeRenameDeleteAreSeenByMtools) {
    // Relative paths below resolve against /3/letters.
    fs.ChangeDirectory("/3/letters");
    std::string line = console_of([&] {
        EXPECT_TRUE(fs.MakeDirectory("new"));
        // The second call fails because the folder exists; the message gives the absolute path.
        EXPECT_FALSE(fs.MakeDirectory("new"));
    });
    EXPECT_EQ("MakeDirectory: f_mkdir error, path: /3/letters/new\n", line);
    EXPECT_EQ("/3/letters", fs.GetPath());

    // The new name is read from the root of the source's floppy, so "/letters/..." lands in
    // /3/letters.
    EXPECT_TRUE(fs.Rename("/3/notes.txt", "/letters/moved notes.txt")) << "a rename can move within the floppy";
    EXPECT_TRUE(fs.Rename("/3/README.TXT", "//readme.md")) << "two leading '/' at a floppy's root";
    line = console_of([&] { EXPECT_FALSE(fs.Rename("/3/readme.md", "/letters/a.txt")); });
    EXPECT_EQ("Rename: f_rename error, path: /3/readme.md\n", line) << "the target exists";
    line = console_of([&] { EXPECT_FALSE(fs.Delete("/3/letters")); });
    EXPECT_EQ("Delete: f_unlink error, path: /3/letters\n", line) << "a folder that is not empty";
    EXPECT_TRUE(fs.Delete("/3/letters/a.txt"));
    EXPECT_TRUE(fs.Delete("/3/letters/new"));
    // Closed before mtools reads the image, so mtools sees everything fs wrote; the disk is opened
    // again at the end for the fixture's destructor.
    fs.CloseDisk();

    // "-/" lists the whole floppy recursively.
    std::string listing = drive.mtools("mdir -b", 3, "-/ ::/");
    EXPECT_NE(std::string::npos, listing.find("::/letters/moved notes.txt")) << listing;
    EXPECT_NE(std::string::npos, listing.find("::/readme.md")) << listing;
    EXPECT_EQ(std::string::npos, listing.find("a.txt")) << listing;
    EXPECT_EQ(std::string::npos, listing.find("new")) << listing;
    EXPECT_EQ("some notes", drive.read_back(3, "/letters/moved notes.txt"));
    EXPECT_TRUE(fs.OpenDisk("E"));
}

TEST_F(Listing, ReadingAndWriting) {
    FIL file;
    ASSERT_TRUE(fs.OpenFile("/3/letters/b.bin", file, 10));
    std::vector<char> data(5000);
    // The i * 7 pattern varies from byte to byte, so a misplaced sector would show in the
    // read-back.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(fs.WriteFile(file, data.data(), 5000));
    EXPECT_EQ(5000u, fs.GetFileSize(file));
    EXPECT_EQ(0, fs.CloseFile(file));
    EXPECT_EQ(std::string(data.begin(), data.end()), drive.read_back(3, "/letters/b.bin"));

    ASSERT_TRUE(fs.OpenFile("/3/notes.txt", file, FA_READ));
    EXPECT_EQ(10u, fs.GetFileSize(file));
    char back[20] = {};
    // Asking for 20 bytes of a 10-byte file fails, though the 10 bytes are still read.
    std::string line = console_of([&] { EXPECT_FALSE(fs.ReadFile(file, back, 20)); });
    EXPECT_EQ("ReadFile: f_read error, could not reasd all bytes from file, bytes_to_read: 20, bytes_read: 10\n",
              line);
    // back was zero-filled, so the 10 bytes read are followed by a terminator.
    EXPECT_EQ("some notes", std::string(back));
    fs.CloseFile(file);

    line = console_of([&] { EXPECT_FALSE(fs.OpenFile("/3/none/x.txt", file, FA_READ)); });
    EXPECT_EQ("OpenFile: f_open error, path: /3/none/x.txt\n", line);
}

TEST(WriteSpace, AFullFloppyRefusesWithCodeAndText) {
    PreparedDrive drive(2);
    FatFs fs;
    ASSERT_TRUE(fs.OpenDisk("E"));
    // Fill floppy 1 to its last cluster.
    FIL file;
    ASSERT_TRUE(fs.OpenFile("/1/fill.bin", file, 10));
    // A 1.44 MB floppy has 2880 sectors, of which 33 go to the boot sector, the FATs and the root,
    // leaving 2847 one-sector clusters.
    std::vector<char> block(2847 * 512, 'x');
    ASSERT_TRUE(fs.WriteFile(file, block.data(), static_cast<unsigned>(block.size())))
        << "exactly the free sectors pass the space test";
    fs.CloseFile(file);
    EXPECT_EQ(0u, fs.GetFreeSpace());
    ASSERT_TRUE(fs.OpenFile("/1/more.txt", file, 10));
    char ten[10] = {};
    // A zero-length write passes even on a full floppy.
    EXPECT_TRUE(fs.WriteFile(file, ten, 0)) << "nothing to write always passes";
    std::string line = console_of([&] { EXPECT_FALSE(fs.WriteFile(file, ten, 10)); });
    // A lack of room prints nothing; it is reported only through the error code and text.
    EXPECT_EQ("", line);
    EXPECT_EQ(ERR_NO_SPACE, fs.GetLastErrorCode());
    EXPECT_EQ("Not enough space to write all data to floppy", fs.GetLastErrorString());
    fs.CloseFile(file);
    fs.CloseDisk();
    std::string out;
    // mtools must still read the floppy after it is filled and the refused write.
    EXPECT_EQ(0, fixtures::mtools("mdir -i '" + drive.mtools_image(1) + "' ::/", &out)) << out;
}

TEST_F(Listing, TransfersAtAnyOffsetAndResizing) {
    FIL file;
    ASSERT_TRUE(fs.OpenFile("/3/holes.bin", file, FA_READ | FA_WRITE | FA_CREATE_NEW));
    UINT done = 0;
    // Past the end: the gap reads as zeros, as a hole does.
    ASSERT_EQ(FR_OK, fs.WriteAt(file, 5000, "tail", 4, done));
    EXPECT_EQ(4u, done);
    // Writing inside the gap leaves the size at 5000 + 4 = 5004.
    ASSERT_EQ(FR_OK, fs.WriteAt(file, 600, "mid", 3, done));
    EXPECT_EQ(5004u, fs.GetFileSize(file));
    char back[8] = {};
    ASSERT_EQ(FR_OK, fs.ReadAt(file, 4998, back, 8, done));
    // From 4998 only the bytes up to 5004 exist: 2 zeros and "tail".
    EXPECT_EQ(6u, done) << "a read stops at the end";
    EXPECT_EQ(std::string("\0\0tail", 6), std::string(back, 6));
    // A read that starts past the end succeeds with 0 bytes.
    ASSERT_EQ(FR_OK, fs.ReadAt(file, 6000, back, 8, done));
    EXPECT_EQ(0u, done);
    // 0xFFFFFFFC plus 7 bytes passes the 32-bit limit on file sizes, so the write is refused.
    EXPECT_EQ(FR_INVALID_PARAMETER, fs.WriteAt(file, 0xFFFFFFFCu, "too far", 7, done));
    // Cut, then grown again with zeros.
    ASSERT_EQ(FR_OK, fs.ResizeFile(file, 700));
    // Cutting to 700 drops "tail", and growing to 2000 adds zeros, giving the expected 2000 zeros
    // with "mid" at 600.
    ASSERT_EQ(FR_OK, fs.ResizeFile(file, 2000));
    EXPECT_EQ(0, fs.CloseFile(file));
    std::string expected(2000, '\0');
    expected.replace(600, 3, "mid");
    EXPECT_TRUE(drive.read_back(3, "/holes.bin") == expected);

    // Growing past the floppy's room leaves the file as it was.
    ASSERT_TRUE(fs.OpenFile("/3/holes.bin", file, FA_READ | FA_WRITE));
    // 2,000,000 bytes is more than a 1.44 MB floppy holds.
    EXPECT_EQ(ERR_NO_SPACE, fs.ResizeFile(file, 2000000));
    EXPECT_EQ(2000u, fs.GetFileSize(file));
    EXPECT_EQ(0, fs.CloseFile(file));
    EXPECT_TRUE(drive.read_back(3, "/holes.bin") == expected);
    // The refused resize must leave no lost or cross-linked clusters.
    EXPECT_EQ(std::vector<std::string>{}, drive.fsck(3));
}

TEST(FatStamps, HostTimesAndBack) {
    // UTC makes the conversions independent of the host's zone; TZ is unset again at the end.
    setenv("TZ", "UTC0", 1);
    tzset();
    struct Case {
        const char* what;
        time_t when;
        WORD date, time;  // the stamp
        time_t back;      // the time it reads back as
    };
    // For example, 1299215166 is 2011-03-04 05:06:06 UTC: year field 31 (1980 + 31), month 3, day
    // 4, and seconds field 3, counting in two-second steps.
    const Case cases[] = {
        {"an even second", 1299215166, (31 << 9) | (3 << 5) | 4, (5 << 11) | (6 << 5) | 3, 1299215166},
        {"an odd second goes down to the even one", 1299215167, (31 << 9) | (3 << 5) | 4, (5 << 11) | (6 << 5) | 3,
         1299215166},
        {"before 1980: its first moment", 0, (1 << 5) | 1, 0, 315532800},
        {"after 2107: its last moment", 4354819200, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29,
         4354819198},
    };
    for (const Case& c : cases) {
        WORD date = 0, time = 0;
        fat_stamp_of(c.when, date, time);
        EXPECT_EQ(c.date, date) << c.what;
        EXPECT_EQ(c.time, time) << c.what;
        // Reading the stamp back gives the even second it stored, or the clamped first or last
        // moment.
        EXPECT_EQ(c.back, time_of_fat_stamp(date, time)) << c.what;
    }
    // The month and day fields of 0 read as 1980-01-01, epoch 315532800.
    EXPECT_EQ(315532800, time_of_fat_stamp(0, 0)) << "a zeroed stamp reads as the first day FAT holds";
    unsetenv("TZ");
    tzset();
}
