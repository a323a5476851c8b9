// Reading floppies that the independent FAT tools wrote: listings, long and
// Japanese names, file contents, the partition window, paths and handles.
#include <sys/stat.h>

#include <algorithm>

#include "diskio.h"
#include "ff_fixture.h"

using namespace fftest;

namespace {

// A floppy written by mtools: files in the root and nested folders.
class MtoolsFloppy : public ::testing::Test {
protected:
    // mtools formats and fills floppy 1 first; select comes last, so the module's mount follows
    // every mtools write.
    void SetUp() override {
        drive.format(1, "FLOPPY02");
        put("README.TXT", small);
        put("lower.txt", small);
        put("Mixed Case Name.text", big);
        put("日本語のファイル.txt", small);
        put("这个.txt", small);  // two characters code page 932 lacks
        ASSERT_EQ(0, drive.mtools(1, "mmd", "::/docs ::/docs/letters"));
        put("docs/letters/a letter to a friend.txt", big);
        drive.select(1);
    }

    // Each file passes through one PC file named upload, overwritten each time, then mcopy to
    // ::/name on floppy 1; both paths are quoted for spaces and non-ASCII characters.
    void put(const std::string& name, const std::vector<uint8_t>& data) {
        std::string pc = drive.folder.file("upload");
        write_pc_file(pc, data);
        std::string out;
        ASSERT_EQ(0, drive.mtools(1, "mcopy", fixtures::quoted(pc) + " " + fixtures::quoted("::/" + name), &out)) << out;
    }

    Drive drive;
    std::vector<uint8_t> small = fixtures::pattern(100, 1);
    std::vector<uint8_t> big = fixtures::pattern(70000, 2);  // 137 clusters
};

}  // namespace

TEST_F(MtoolsFloppy, ListsLongNamesAndShortNamesInFolderOrder) {
    std::vector<Listed> root;
    ASSERT_EQ(FR_OK, list_dir("0:/", root));
    // The Japanese name is expected as code page 932 bytes, and 这个.txt appears by its short name
    // __.TXT, since its long name holds characters code page 932 lacks.
    std::vector<std::string> expected = {"README.TXT", "lower.txt", "Mixed Case Name.text",
                                         cp932("日本語のファイル.txt"), "__.TXT", "docs"};
    EXPECT_EQ(expected, names_of(root));
    ASSERT_EQ(6u, root.size());
    // The short name takes the long name's first six letters without spaces, adds ~1, and cuts the
    // extension to three letters.
    EXPECT_EQ("MIXEDC~1.TEX", root[2].sfn);
    EXPECT_EQ(70000u, root[2].size);
    EXPECT_EQ(AM_DIR, root[5].attr & AM_DIR);
    EXPECT_EQ(0, root[0].attr & AM_DIR);

    std::vector<Listed> letters;
    ASSERT_EQ(FR_OK, list_dir("/docs/letters", letters));
    // Subfolders list their . and .. entries first; the root has neither.
    EXPECT_EQ((std::vector<std::string>{".", "..", "a letter to a friend.txt"}), names_of(letters));
}

TEST_F(MtoolsFloppy, ReadsEveryFileByLongOrShortName) {
    // data refers to the fixture's vectors, so each case compares against them without a copy.
    struct Case {
        std::string path;
        const std::vector<uint8_t>& data;
    } cases[] = {
        {"/README.TXT", small},
        {"/readme.txt", small},                      // names match whatever their case
        {"/lower.txt", small},
        {"/Mixed Case Name.text", big},
        {"/MIXEDC~1.TEX", big},                      // the short name of a long one
        {"/mixed case name.TEXT", big},
        {cp932("/日本語のファイル.txt"), small},
        {"/__.TXT", small},                          // listed by its short name, found by it
        {"/docs/letters/a letter to a friend.txt", big},
        {"docs//letters///a letter to a friend.txt", big},  // relative, with runs of "/"
        {"0:/docs/../docs/./letters/../letters/a letter to a friend.txt", big},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> got;
        EXPECT_EQ(FR_OK, read_file(c.path, got)) << c.path;
        EXPECT_TRUE(got == c.data) << c.path << ": " << got.size() << " bytes read, " << c.data.size() << " expected";
    }
}

TEST_F(MtoolsFloppy, ReadsInPiecesAndSeeks) {
    FIL f;
    ASSERT_EQ(FR_OK, f_open(&f, "/Mixed Case Name.text", FA_READ));
    std::vector<uint8_t> got;
    // Odd piece sizes cross sector and cluster boundaries everywhere.
    for (UINT piece : {1u, 511u, 2u, 1024u, 1000u, 513u}) {
        std::vector<uint8_t> buf(piece);
        UINT br = 0;
        // The six pieces total 3051 bytes, each read in full, so the position ends at 3051.
        ASSERT_EQ(FR_OK, f_read(&f, buf.data(), piece, &br));
        ASSERT_EQ(piece, br);
        got.insert(got.end(), buf.begin(), buf.end());
    }
    EXPECT_TRUE(std::equal(got.begin(), got.end(), big.begin()));
    EXPECT_EQ(got.size(), f_tell(&f));

    // At 69999 one byte is left, so br is 1; at 70000 and 80000 the position stops at 70000 and br
    // is 0.
    for (DWORD pos : {69999u, 512u, 0u, 35000u, 70000u, 80000u}) {
        ASSERT_EQ(FR_OK, f_lseek(&f, pos));
        EXPECT_EQ(std::min<DWORD>(pos, 70000), f_tell(&f)) << "a file open for reading stops at its end";
        uint8_t b[2] = {0, 0};
        // br starts at 9 so a read that left it untouched would show.
        UINT br = 9;
        ASSERT_EQ(FR_OK, f_read(&f, b, 2, &br));
        UINT left = 70000 - std::min<DWORD>(pos, 70000);
        EXPECT_EQ(std::min<UINT>(2, left), br) << pos;
        if (br) {
            EXPECT_EQ(big[pos], b[0]) << pos;
        }
    }
    // The last seek left the position at 70000, the file's end.
    EXPECT_TRUE(f_eof(&f));
    EXPECT_EQ(70000u, f_size(&f));
    EXPECT_EQ(FR_DENIED, f_write(&f, "x", 1, nullptr)) << "opened for reading only";
    EXPECT_EQ(FR_OK, f_close(&f));
    EXPECT_EQ(FR_INVALID_OBJECT, f_read(&f, got.data(), 1, nullptr)) << "closed";
}

TEST_F(MtoolsFloppy, StatAndOpenResults) {
    FILINFO fno;
    char lfn[256];
    fno.lfname = lfn;
    fno.lfsize = sizeof lfn;
    ASSERT_EQ(FR_OK, f_stat("/MIXEDC~1.TEX", &fno));
    EXPECT_STREQ("Mixed Case Name.text", lfn) << "the disk's long name, whatever name found it";
    EXPECT_EQ(70000u, fno.fsize);
    ASSERT_EQ(FR_OK, f_stat("/docs", &fno));
    EXPECT_EQ(AM_DIR, fno.fattrib & AM_DIR);

    struct Case {
        const char* path;
        BYTE mode;
        FRESULT expected;
    } cases[] = {
        {"/nothing.txt", FA_READ, FR_NO_FILE},
        {"/nowhere/a.txt", FA_READ, FR_NO_PATH},
        {"/README.TXT/a.txt", FA_READ, FR_NO_PATH},   // a file on the way
        {"/docs", FA_READ, FR_NO_FILE},               // a folder is not a file
        {"/", FA_READ, FR_INVALID_NAME},              // the root has no entry
        {"/a*b.txt", FA_READ, FR_INVALID_NAME},
        {"/a\\b.txt", FA_READ, FR_INVALID_NAME},      // only "/" separates
        {"/a:b", FA_READ, FR_INVALID_NAME},
        {"/\x81", FA_READ, FR_NO_FILE},               // a lead byte without its trail byte: a short name
        {"/\x81\x20x", FA_READ, FR_INVALID_NAME},     // such a byte in a name no short name can spell
        {"/a\x01", FA_READ, FR_INVALID_NAME},         // a control character
        {"/...", FA_READ, FR_INVALID_NAME},           // nothing but dots
        {"100:/a", FA_READ, FR_INVALID_DRIVE},
        {"5:/a", FA_READ, FR_NOT_ENABLED},            // no work area registered
        {"/docs", FA_WRITE | FA_OPEN_ALWAYS, FR_DENIED},
        {"/README.TXT", FA_WRITE | FA_CREATE_NEW, FR_EXIST},
    };
    // No case is expected to open, so no FIL needs closing.
    for (const auto& c : cases) {
        FIL f;
        EXPECT_EQ(c.expected, f_open(&f, c.path, c.mode)) << c.path;
    }
    std::string long_name(256, 'a');
    FIL f;
    // 256 characters exceed the 255 a long name may hold and fail as a name; 255 characters form a
    // valid name that simply does not exist.
    EXPECT_EQ(FR_INVALID_NAME, f_open(&f, ("/" + long_name).c_str(), FA_READ)) << "256 characters";
    EXPECT_EQ(FR_NO_FILE, f_open(&f, ("/" + long_name.substr(1)).c_str(), FA_READ)) << "255 characters";
}

TEST_F(MtoolsFloppy, RelativePathsFollowTheCurrentDirectory) {
    char cwd[64];
    ASSERT_EQ(FR_OK, f_getcwd(cwd, sizeof cwd));
    EXPECT_STREQ("0:/", cwd);
    ASSERT_EQ(FR_OK, f_chdir("docs/letters"));
    ASSERT_EQ(FR_OK, f_getcwd(cwd, sizeof cwd));
    EXPECT_STREQ("0:/docs/letters", cwd);
    // 0:/docs/letters needs 16 bytes with its terminator, more than the 10 given.
    EXPECT_EQ(FR_NOT_ENOUGH_CORE, f_getcwd(cwd, 10));
    std::vector<uint8_t> got;
    EXPECT_EQ(FR_OK, read_file("a letter to a friend.txt", got));
    EXPECT_EQ(FR_OK, read_file("../../README.TXT", got));
    EXPECT_EQ(FR_OK, read_file("/README.TXT", got)) << "a leading / starts at the root";
    EXPECT_EQ(FR_OK, read_file("../../../../README.TXT", got)) << "above the root is the root";
    // A file on the path cannot become the current directory.
    EXPECT_EQ(FR_NO_PATH, f_chdir("a letter to a friend.txt"));
    ASSERT_EQ(FR_OK, f_chdir(".."));
    ASSERT_EQ(FR_OK, f_getcwd(cwd, sizeof cwd));
    EXPECT_STREQ("0:/docs", cwd);
    EXPECT_EQ(FR_INVALID_DRIVE, f_chdrive(100));
    // Drive 1 exists but has no work area, so a path on it gives FR_NOT_ENABLED; drive 100 is
    // outside the drive numbers altogether.
    ASSERT_EQ(FR_OK, f_chdrive(1));
    EXPECT_EQ(FR_NOT_ENABLED, f_chdir("/"));
    ASSERT_EQ(FR_OK, f_chdrive(0));

    // Registering the work area again resets the current directory.
    drive.select(1);
    ASSERT_EQ(FR_OK, f_getcwd(cwd, sizeof cwd));
    EXPECT_STREQ("0:/", cwd) << "a new mount starts at the root";
}

TEST_F(MtoolsFloppy, HandlesOfAnEarlierMountAreRefused) {
    FIL f;
    DIR d;
    ASSERT_EQ(FR_OK, f_open(&f, "/README.TXT", FA_READ));
    ASSERT_EQ(FR_OK, f_opendir(&d, "/docs"));
    drive.select(1);  // the same floppy registered again
    uint8_t b;
    UINT br;
    FILINFO fno{};
    EXPECT_EQ(FR_INVALID_OBJECT, f_read(&f, &b, 1, &br));
    EXPECT_EQ(FR_INVALID_OBJECT, f_lseek(&f, 0));
    EXPECT_EQ(FR_INVALID_OBJECT, f_close(&f));
    EXPECT_EQ(FR_INVALID_OBJECT, f_readdir(&d, &fno));
    // Opening anew succeeds because the next access mounts the floppy again.
    ASSERT_EQ(FR_OK, f_open(&f, "/README.TXT", FA_READ)) << "the floppy mounts again";
    f_mount(0, nullptr);
    EXPECT_EQ(FR_INVALID_OBJECT, f_read(&f, &b, 1, &br)) << "unregistered";
    // With no work area registered the drive is not enabled.
    EXPECT_EQ(FR_NOT_ENABLED, f_open(&f, "/README.TXT", FA_READ));
}

// The module counts the free clusters mtools counts, on a FAT whose used and
// free entries alternate from about cluster 300 to 1800, over several of its
// sectors: the 12-bit entries 341, 682 and 1365 straddle two sectors.
TEST_F(MtoolsFloppy, CountsTheFreeClustersMtoolsCounts) {
    // A PC folder of 1400 files of 512 bytes, one cluster each on the floppy.
    const std::string pc = drive.folder.file("one cluster each");
    ASSERT_EQ(0, mkdir(pc.c_str(), 0755));
    std::string every_other;
    for (int i = 0; i < 1400; ++i) {
        const std::string name = "F" + std::to_string(1000 + i);
        write_pc_file(pc + "/" + name, fixtures::pattern(512, static_cast<uint32_t>(i)));
        // The even-numbered files are deleted after the copy, so used and free clusters alternate
        // over that run of the FAT.
        if (i % 2 == 0) every_other += " ::/many/" + name;
    }
    std::string out;
    // mcopy -s copies the whole folder into ::/many.
    ASSERT_EQ(0, drive.mtools(1, "mcopy", "-s " + fixtures::quoted(pc) + " ::/many", &out)) << out;
    ASSERT_EQ(0, drive.mtools(1, "mdel", every_other, &out)) << out;
    ASSERT_EQ(0, drive.mtools(1, "mdir", "::/", &out)) << out;
    // mdir's free byte count is the reference; the module's count converts as clusters x sectors
    // per cluster x 512.
    const std::optional<uint64_t> free = fixtures::mdir_free_bytes(out);
    ASSERT_TRUE(free) << out;

    drive.select(1);  // mounted afresh, so the module counts
    DWORD clusters = 0;
    FATFS* fs = nullptr;
    ASSERT_EQ(FR_OK, f_getfree("0:", &clusters, &fs));
    EXPECT_EQ(*free, static_cast<unsigned long long>(clusters) * fs->csize * 512);
}

// Floppies 0 and 2 hold different files while floppy 1 stays unformatted; each is read through its
// own window, and every logged transfer must lie inside that floppy's slot.
TEST(Window, EachFloppyIsReadWithinItsOwnSlot) {
    Drive drive;
    drive.format(0, "FIRST");
    drive.format(2, "THIRD");
    for (int i : {0, 2}) {
        std::string pc = drive.folder.file("up");
        write_pc_file(pc, fixtures::pattern(3000, static_cast<uint32_t>(i)));
        ASSERT_EQ(0, drive.mtools(i, "mcopy", fixtures::quoted(pc) + " ::/floppy" + std::to_string(i) + ".bin"));
    }
    // Floppy 2 is read first, so the window also moves from a later slot back to an earlier one.
    for (int i : {2, 0}) {
        diskio_test::log_transfers(true);
        drive.select(i);
        std::vector<Listed> root;
        ASSERT_EQ(FR_OK, list_dir("/", root));
        EXPECT_EQ((std::vector<std::string>{"floppy" + std::to_string(i) + ".bin"}), names_of(root));
        std::vector<uint8_t> got;
        // A fresh mount starts at the root, so the listed name alone finds the file.
        ASSERT_EQ(FR_OK, read_file(root[0].name, got));
        EXPECT_TRUE(got == fixtures::pattern(3000, static_cast<uint32_t>(i)));
        uint64_t lo = drive.start(i) * 512;
        for (const auto& t : diskio_test::logged()) {
            EXPECT_GE(t.offset, lo);
            // Each transfer must lie between start x 512 and start x 512 + 1474560 bytes.
            EXPECT_LE(t.offset + t.count, lo + kFloppyBytes);
        }
        diskio_test::log_transfers(false);
    }
    drive.select(1);  // never formatted: all zeros
    DIR d;
    // The zeroed slot holds no boot record, so the mount finds no file system.
    EXPECT_EQ(FR_NO_FILESYSTEM, f_opendir(&d, "/"));
}
