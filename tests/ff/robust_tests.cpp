// Damaged and hostile floppies: every boot sector, FAT chain, folder and
// name the module cannot trust gives a result code, never a crash, a hang
// or a transfer outside the floppy's window.
#include <algorithm>
#include <cstring>
#include <functional>

#include "diskio.h"
#include "ff_fixture.h"

using namespace fftest;

namespace {

// Layout of the 1.44 MB floppies the partition table library formats.
constexpr uint64_t kFat1 = 1;
constexpr uint64_t kFat2 = 10;
constexpr uint64_t kRoot = 19;
constexpr uint64_t kData = 33;  // cluster 2

// Floppy 1 with a few files and folders written through the module; the
// tests damage its bytes on the image and select it afresh.
class Damaged : public ::testing::Test {
protected:
    void SetUp() override {
        drive.format(1, "FLOPPY02");
        drive.select(1);
        ASSERT_EQ(FR_OK, write_file("/victim.bin", fixtures::pattern(5 * 512, 1)));
        ASSERT_EQ(FR_OK, write_file("/A long name for the file.txt", fixtures::pattern(100, 2)));
        ASSERT_EQ(FR_OK, f_mkdir("/sub"));
        ASSERT_EQ(FR_OK, write_file("/sub/inner.txt", fixtures::pattern(100, 3)));
        f_mount(0, nullptr);
        diskio_test::log_transfers(true);
    }
    void TearDown() override {
        // Whatever the module did, it stayed inside the floppy's window.
        uint64_t lo = drive.start(1) * 512;
        for (const auto& t : diskio_test::logged()) {
            EXPECT_GE(t.offset, lo);
            EXPECT_LE(t.offset + t.count, lo + kFloppyBytes);
        }
        diskio_test::log_transfers(false);
    }

    uint64_t at(uint64_t sector, uint64_t byte = 0) { return (drive.start(1) + sector) * 512 + byte; }
    void poke(uint64_t offset, std::vector<uint8_t> bytes) { fixtures::write_bytes(drive.image, offset, bytes); }
    void poke16(uint64_t offset, uint16_t v) { poke(offset, {uint8_t(v), uint8_t(v >> 8)}); }
    void poke32(uint64_t offset, uint32_t v) { poke(offset, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }

    // Byte offset on the image of the root entry with this 11-byte short name.
    uint64_t root_entry(const char* sfn) {
        auto root = fixtures::read_bytes(drive.image, at(kRoot), 14 * 512);
        for (size_t i = 0; i < root.size(); i += 32)
            if (std::equal(sfn, sfn + 11, root.begin() + static_cast<long>(i))) return at(kRoot, i);
        ADD_FAILURE() << "no entry " << sfn;
        return 0;
    }
    // Sets FAT entry clst to v in both copies.
    void set_fat(uint32_t clst, uint32_t v) {
        for (uint64_t fat : {kFat1, kFat2}) fixtures::set_fat12_entry(drive.image, at(fat), clst, v);
    }
    uint16_t cluster_of(uint64_t entry) {
        auto b = fixtures::read_bytes(drive.image, entry + 26, 2);
        return uint16_t(b[0] | b[1] << 8);
    }

    // Reads a whole file: the result of the first failing call.
    FRESULT read_all(const char* path, UINT* total = nullptr) {
        FIL f;
        FRESULT res = f_open(&f, path, FA_READ);
        if (res != FR_OK) return res;
        std::vector<uint8_t> buf(4096);
        UINT sum = 0;
        for (;;) {
            UINT br = 0;
            res = f_read(&f, buf.data(), static_cast<UINT>(buf.size()), &br);
            sum += br;
            if (res != FR_OK || br == 0) break;
        }
        if (total) *total = sum;
        f_close(&f);
        return res;
    }

    Drive drive;
};

}  // namespace

TEST_F(Damaged, BootSectorsThatAreNoVolume) {
    struct Field {
        const char* what;
        uint64_t offset;       // byte in the boot sector
        std::vector<uint8_t> value;
    } cases[] = {
        {"bytes per sector 0", 11, {0, 0}},
        {"bytes per sector 1024", 11, {0, 4}},
        {"bytes per sector 4096", 11, {0, 16}},
        {"bytes per sector 511", 11, {0xFF, 1}},
        {"sectors per cluster 0", 13, {0}},
        {"sectors per cluster 3", 13, {3}},
        {"no reserved sector", 14, {0, 0}},
        {"reserved sectors past the volume", 14, {0xFF, 0xFF}},
        {"no FAT", 16, {0}},
        {"three FATs", 16, {3}},
        {"no root entries", 17, {0, 0}},
        {"root entries not whole sectors", 17, {17, 0}},
        {"root entries past the volume", 17, {0xF0, 0xFF}},
        {"no sector count", 19, {0, 0}},
        {"one sector more than the window", 19, {0x41, 0x0B}},
        {"FAT too small for the clusters", 22, {1, 0}},
        {"no FAT size (FAT32)", 22, {0, 0}},
        {"no signature", 510, {0, 0}},
        {"no jump and no partition", 0, {0, 0, 0}},
    };
    auto good = fixtures::read_bytes(drive.image, at(0), 512);
    for (const auto& c : cases) {
        poke(at(0), good);
        poke(at(0, c.offset), c.value);
        drive.select(1);
        DIR d;
        EXPECT_EQ(FR_NO_FILESYSTEM, f_opendir(&d, "/")) << c.what;
        FIL f;
        EXPECT_EQ(FR_NO_FILESYSTEM, f_open(&f, "/new.txt", FA_WRITE | FA_CREATE_ALWAYS)) << c.what;
    }
    // A 32-bit sector count reaching far past the window.
    poke(at(0), good);
    poke16(at(0, 19), 0);
    poke32(at(0, 32), 0xFFFFFFFFu);
    drive.select(1);
    DIR d;
    EXPECT_EQ(FR_NO_FILESYSTEM, f_opendir(&d, "/"));
    // The same count in the 32-bit field is a volume again.
    poke32(at(0, 32), kFloppySectors);
    drive.select(1);
    EXPECT_EQ(FR_OK, f_opendir(&d, "/"));
}

TEST_F(Damaged, AVolumeLargerThanItsWindowIsNeverWritten) {
    // Floppy 2 follows floppy 1's slot; a floppy 1 that claims 3100 sectors
    // would reach into it.
    drive.format(2, "FLOPPY03");
    auto before = fixtures::read_bytes(drive.image, drive.start(2) * 512, kFloppyBytes);
    poke16(at(0, 19), 3100);
    diskio_test::log_transfers(true);
    drive.select(1);
    FIL f;
    EXPECT_EQ(FR_NO_FILESYSTEM, f_open(&f, "/x.bin", FA_WRITE | FA_CREATE_ALWAYS));
    EXPECT_EQ(FR_NO_FILESYSTEM, f_mkdir("/x"));
    DWORD n;
    FATFS* fs;
    EXPECT_EQ(FR_NO_FILESYSTEM, f_getfree("0:", &n, &fs));
    EXPECT_TRUE(before == fixtures::read_bytes(drive.image, drive.start(2) * 512, kFloppyBytes));
}

TEST_F(Damaged, BootRecordWithAPartitionTable) {
    // A boot record at module sector 0 whose first partition holds the FAT
    // volume, 63 sectors in.
    Drive other;
    std::string cmd = "mkfs.fat -F 12 -s 1 -r 224 -f 2 -M 0xF0 --offset=" + std::to_string(other.start(1) + 63) + " " +
                      fixtures::quoted(other.image) + " 1400";
    std::string out;
    ASSERT_EQ(0, fixtures::run(cmd, &out)) << out;
    std::vector<uint8_t> mbr(512, 0);
    mbr[0] = 0xFA;  // code, not a jump over a BPB
    mbr[446 + 4] = 0x01;
    mbr[446 + 8] = 63;
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    fixtures::write_bytes(other.image, other.start(1) * 512, mbr);
    diskio_test::log_transfers(true);
    other.select(1);
    ASSERT_EQ(FR_OK, write_file("/inside.txt", fixtures::pattern(700, 1)));
    std::string list;
    std::string target = other.image + "@@" + std::to_string((other.start(1) + 63) * 512);
    ASSERT_EQ(0, fixtures::mtools("mdir -b -i " + fixtures::quoted(target) + " ::", &list))
        << list;
    EXPECT_NE(std::string::npos, list.find("inside.txt")) << list;

    // A partition that starts past the window is no volume.
    mbr[446 + 8] = 0;
    mbr[446 + 9] = 0x20;  // sector 8192
    fixtures::write_bytes(other.image, other.start(1) * 512, mbr);
    other.select(1);
    DIR d;
    EXPECT_EQ(FR_NO_FILESYSTEM, f_opendir(&d, "/"));
}

TEST_F(Damaged, BrokenFileChains) {
    uint64_t entry = root_entry("VICTIM  BIN");
    uint16_t first = cluster_of(entry);
    auto good_fat = fixtures::read_bytes(drive.image, at(kFat1), 18 * 512);
    auto good_entry = fixtures::read_bytes(drive.image, entry, 32);
    struct Case {
        const char* what;
        uint32_t link;         // new FAT value of the file's first cluster (0xFFFF: leave)
        uint32_t start;        // new first cluster (0: leave)
        uint32_t size;         // new file size (0: leave)
        FRESULT read;          // result of reading the whole file
        FRESULT seek;          // result of seeking to its end, read-only
        FRESULT chain;         // result of counting the clusters of its chain
        DWORD held;            // the clusters counted: those truncating it frees
    } cases[] = {
        {"the chain ends early", 0xFFF, 0, 0, FR_INT_ERR, FR_INT_ERR, FR_OK, 1},
        {"the chain reaches a free cluster", 0, 0, 0, FR_INT_ERR, FR_INT_ERR, FR_OK, 0},
        {"the chain points outside the volume", 0xF00, 0, 0, FR_INT_ERR, FR_INT_ERR, FR_INT_ERR, 1},
        {"the chain reaches a bad cluster", 0xFF7, 0, 0, FR_INT_ERR, FR_INT_ERR, FR_INT_ERR, 1},
        {"the chain reaches the reserved cluster 1", 1, 0, 0, FR_INT_ERR, FR_INT_ERR, FR_INT_ERR, 1},
        {"the chain loops, the size is absurd", first, 0, 0x7FFFFFFF, FR_INT_ERR, FR_INT_ERR, FR_OK, 1},
        {"the chain loops back within the size", first, 0, 0, FR_INT_ERR, FR_OK, FR_OK, 1},
        {"the chain goes on after the size", 0xFFFF, 0, 2 * 512, FR_INT_ERR, FR_OK, FR_OK, 5},
        {"the chain goes on after a size of whole clusters", 0xFFFF, 0, 4 * 512, FR_INT_ERR, FR_OK, FR_OK, 5},
        {"the chain goes on after a size that ends inside a cluster", 0xFFFF, 0, 3 * 512 + 1, FR_INT_ERR, FR_OK, FR_OK, 5},
        {"the file starts at cluster 1", 0xFFFF, 1, 0, FR_INT_ERR, FR_INT_ERR, FR_INT_ERR, 0},
        {"the file starts outside the volume", 0xFFFF, 4000, 0, FR_INT_ERR, FR_INT_ERR, FR_INT_ERR, 0},
        {"a file with data but no cluster", 0xFFFF, 0xFFFF0000u, 0, FR_INT_ERR, FR_OK, FR_OK, 0},
    };
    for (const auto& c : cases) {
        poke(at(kFat1), good_fat);
        poke(entry, good_entry);
        if (c.link != 0xFFFF) set_fat(first, c.link);
        if (c.start) poke16(entry + 26, static_cast<uint16_t>(c.start == 0xFFFF0000u ? 0 : c.start));
        if (c.size) poke32(entry + 28, c.size);
        drive.select(1);
        UINT total = 0;
        EXPECT_EQ(c.read, read_all("/victim.bin", &total)) << c.what;
        EXPECT_LE(total, 2847u * 512) << c.what;
        FIL f;
        ASSERT_EQ(FR_OK, f_open(&f, "/victim.bin", FA_READ)) << c.what;
        EXPECT_EQ(c.seek, f_lseek(&f, 0x7FFFFFF0)) << c.what;
        EXPECT_EQ(c.seek != FR_OK, f_error(&f) == 1) << c.what << ": the error stays on the file";
        f_close(&f);
        DWORD held = 99, free_before = 0, free_after = 0;
        EXPECT_EQ(c.chain, f_chainlen("/victim.bin", &held)) << c.what;
        EXPECT_EQ(c.held, held) << c.what;
        // Truncating frees what the chain reaches, as counted, or stops with an error.
        FATFS* vol;
        ASSERT_EQ(FR_OK, f_getfree("", &free_before, &vol));
        FRESULT trunc = f_open(&f, "/victim.bin", FA_WRITE | FA_CREATE_ALWAYS);
        EXPECT_TRUE(trunc == FR_OK || trunc == FR_INT_ERR) << c.what << ": " << trunc;
        if (trunc == FR_OK) {
            f_close(&f);
            drive.select(1);  // counted afresh from the FAT
            ASSERT_EQ(FR_OK, f_getfree("", &free_after, &vol));
            EXPECT_EQ(free_before + c.held, free_after) << c.what;
        }
        EXPECT_NE(FR_DISK_ERR, f_unlink("/victim.bin")) << c.what;
    }
}

TEST_F(Damaged, FoldersWhoseClustersLoop) {
    uint64_t entry = root_entry("SUB        ");
    uint16_t sub = cluster_of(entry);
    // The folder's cluster leads to a second one, which leads back to the
    // first: no end marker. Each holds 16 names of its own.
    constexpr uint16_t kSecond = 2000;
    set_fat(sub, kSecond);
    set_fat(kSecond, sub);
    std::vector<uint8_t> names(512);
    for (uint16_t cluster : {sub, kSecond}) {
        for (size_t i = 0; i < names.size(); i += 32) {
            std::memcpy(&names[i], "LOOPED  TXT", 11);
            names[i + 6] = static_cast<uint8_t>('A' + i / 32);
            names[i + 7] = cluster == sub ? '1' : '2';
        }
        poke(at(kData + cluster - 2), names);
    }
    drive.select(1);
    std::vector<Listed> listing;
    EXPECT_EQ(FR_OK, list_dir("/sub", listing));
    EXPECT_EQ(32u, listing.size()) << "the listing ends where the chain comes back";
    FIL f;
    EXPECT_EQ(FR_DENIED, f_open(&f, "/sub/new.txt", FA_WRITE | FA_CREATE_NEW)) << "no room found: refused";
    EXPECT_EQ(FR_NO_FILE, f_open(&f, "/sub/missing.txt", FA_READ));
    EXPECT_EQ(FR_DENIED, f_unlink("/sub")) << "not empty";

    // A folder that names its own cluster as a subfolder, and its parent.
    names.assign(512, 0);
    std::memcpy(&names[0], ".          ", 11);
    std::memcpy(&names[32], "..         ", 11);
    std::memcpy(&names[64], "SELF       ", 11);
    for (int i : {0, 1, 2}) names[static_cast<size_t>(i) * 32 + 11] = AM_DIR;
    names[26] = static_cast<uint8_t>(sub);
    names[27] = static_cast<uint8_t>(sub >> 8);
    names[64 + 26] = names[26];
    names[64 + 27] = names[27];
    names[32 + 26] = names[26];  // ".." names the folder itself
    names[32 + 27] = names[27];
    poke(at(kData + sub - 2), names);
    set_fat(sub, 0xFFF);
    drive.select(1);
    ASSERT_EQ(FR_OK, f_chdir("/sub/self/self/self"));
    char cwd[300];
    FRESULT res = f_getcwd(cwd, sizeof cwd);
    EXPECT_TRUE(res == FR_INT_ERR || res == FR_NOT_ENOUGH_CORE) << res;
    EXPECT_EQ(FR_DENIED, f_rename("/sub", "/sub/self/moved")) << "a folder does not move into itself";
    ASSERT_EQ(FR_OK, f_chdir("/"));

    // A folder entry pointing outside the volume.
    poke16(entry + 26, 4000);
    drive.select(1);
    DIR d;
    EXPECT_EQ(FR_INT_ERR, f_opendir(&d, "/sub"));
    EXPECT_EQ(FR_INT_ERR, f_open(&f, "/sub/x", FA_READ));
    EXPECT_EQ(FR_INT_ERR, f_unlink("/sub")) << "pointing outside: not removed as a folder";
}

// A folder entry whose cluster names no cluster of the volume leads nowhere:
// cluster 0, which only ".." may give for the root, would lead into the root,
// and a file removed or made "in the folder" would be one of the root's.
TEST_F(Damaged, FolderEntriesThatNameNoClusterOfTheVolume) {
    const uint64_t entry = root_entry("SUB        ");
    const uint16_t sub = cluster_of(entry);
    for (uint16_t bad : {0, 1, 2849 /* one past the last */, 0xFFFF}) {
        SCOPED_TRACE("cluster " + std::to_string(bad));
        poke16(entry + 26, bad);
        drive.select(1);
        const auto root = fixtures::read_bytes(drive.image, at(kRoot), 14 * 512);
        DIR d;
        FIL f;
        FILINFO info{};
        EXPECT_EQ(FR_INT_ERR, f_opendir(&d, "/sub"));
        EXPECT_EQ(FR_INT_ERR, f_chdir("/sub"));
        EXPECT_EQ(FR_INT_ERR, f_stat("/sub/victim.bin", &info)) << "the root's file, reached through the folder";
        EXPECT_EQ(FR_INT_ERR, f_open(&f, "/sub/victim.bin", FA_READ));
        EXPECT_EQ(FR_INT_ERR, f_unlink("/sub/victim.bin"));
        EXPECT_EQ(FR_INT_ERR, f_open(&f, "/sub/new.txt", FA_WRITE | FA_CREATE_NEW));
        EXPECT_EQ(FR_INT_ERR, f_mkdir("/sub/new"));
        EXPECT_EQ(FR_INT_ERR, f_unlink("/sub")) << "not removed as a folder";
        EXPECT_TRUE(root == fixtures::read_bytes(drive.image, at(kRoot), 14 * 512)) << "the root is as it was";
        EXPECT_EQ(FR_OK, f_stat("/victim.bin", &info));
    }
    // ".." of a folder in the root names the root by cluster 0.
    poke16(entry + 26, sub);
    drive.select(1);
    FILINFO info{};
    EXPECT_EQ(FR_OK, f_stat("/sub/../victim.bin", &info));
    EXPECT_EQ(5u * 512, info.fsize);
}

TEST_F(Damaged, NamesThatCannotBeTrusted) {
    // The long name's entries lie just before its short entry.
    auto root = fixtures::read_bytes(drive.image, at(kRoot), 14 * 512);
    size_t sfn = 0;
    for (size_t i = 0; i < root.size(); i += 32)
        if (std::memcmp(&root[i], "ALONGN~1TXT", 11) == 0) sfn = i;
    ASSERT_GE(sfn, 96u) << "three long-name entries expected";
    uint64_t first_lfn = at(kRoot, sfn - 96);
    auto good = fixtures::read_bytes(drive.image, first_lfn, 128);
    auto entry = [&](std::vector<uint8_t> block, size_t k) { return std::vector<uint8_t>(block.begin() + k * 32, block.begin() + k * 32 + 32); };
    struct Case {
        const char* what;
        std::function<void()> damage;
        std::string listed;  // the name the module lists for the file
    } cases[] = {
        {"intact", [] {}, "A long name for the file.txt"},
        {"a wrong checksum", [&] { poke(first_lfn + 32 + 13, {uint8_t(good[32 + 13] + 1)}); }, "ALONGN~1.TXT"},
        {"entries out of order",
         [&] {
             poke(first_lfn + 32, entry(good, 2));
             poke(first_lfn + 64, entry(good, 1));
         },
         "ALONGN~1.TXT"},
        {"a part missing", [&] { poke(first_lfn + 32, {0xE5}); }, "ALONGN~1.TXT"},
        {"a slash in the long name", [&] { poke(first_lfn + 64 + 1, {'/', 0}); }, "ALONGN~1.TXT"},
        {"a control character in the long name", [&] { poke(first_lfn + 64 + 3, {0x07, 0}); }, "ALONGN~1.TXT"},
        {"an ordinal beyond 20", [&] { poke(first_lfn, {0x40 | 25}); }, "ALONGN~1.TXT"},
    };
    for (const auto& c : cases) {
        poke(first_lfn, good);
        c.damage();
        drive.select(1);
        std::vector<Listed> listing;
        ASSERT_EQ(FR_OK, list_dir("/", listing)) << c.what;
        auto names = names_of(listing);
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), c.listed)) << c.what;
        std::vector<uint8_t> got;
        EXPECT_EQ(FR_OK, read_file("/" + c.listed, got)) << c.what << ": the listed name opens";
    }
    poke(first_lfn, good);

    // Short names that hold separators or control characters, and a ".."
    // in the root, are not listed; names like them are refused in paths.
    uint64_t victim = root_entry("VICTIM  BIN");
    struct Hostile {
        const char* sfn;
        const char* path;
    } hostile[] = {
        {"A/B     TXT", "/A/B.TXT"},
        {"..         ", "/.."},
        {"A\\B     TXT", "/A\\B.TXT"},
        {"A:B     TXT", "/A:B.TXT"},
        {"A\x01" "B     TXT", "/A\x01" "B.TXT"},
        {"           ", "/"},
        // A lead byte ends the name part: it does not pair with the backslash
        // that starts the extension, which would list as a path ending in "..".
        {"ABCDEFG\x81\\..", "/ABCDEFG\x81.\\.."},
    };
    for (const auto& h : hostile) {
        poke(victim, std::vector<uint8_t>(h.sfn, h.sfn + 11));
        drive.select(1);
        std::vector<Listed> listing;
        ASSERT_EQ(FR_OK, list_dir("/", listing)) << h.path;
        EXPECT_EQ((std::vector<std::string>{"A long name for the file.txt", "sub"}), names_of(listing)) << h.path;
        FIL f;
        EXPECT_NE(FR_OK, f_open(&f, h.path, FA_READ)) << h.path;
    }
}

TEST_F(Damaged, AByteThatFormsNoCharacterNeverMatchesALongName) {
    // The byte 0x90 alone forms no character and names short names only.
    // A long name that holds the unit the module keeps such a byte in (a
    // lone surrogate, which no character converts to) is not its match.
    auto root = fixtures::read_bytes(drive.image, at(kRoot), 14 * 512);
    size_t sfn = 0;
    for (size_t i = 0; i < root.size(); i += 32)
        if (std::memcmp(&root[i], "ALONGN~1TXT", 11) == 0) sfn = i;
    ASSERT_GE(sfn, 96u);
    std::vector<uint8_t> lfn(32, 0xFF);
    lfn[0] = 0x41;  // the first and last part of its name
    lfn[11] = AM_LFN;
    lfn[12] = 0;
    lfn[13] = root[sfn - 32 + 13];  // the checksum the entries carry
    lfn[26] = lfn[27] = 0;
    lfn[1] = 0x90;
    lfn[2] = 0xDC;
    lfn[3] = lfn[4] = 0;
    poke(at(kRoot, sfn - 96), {0xE5});
    poke(at(kRoot, sfn - 64), {0xE5});
    poke(at(kRoot, sfn - 32), lfn);
    drive.select(1);
    std::vector<Listed> listing;
    ASSERT_EQ(FR_OK, list_dir("/", listing));
    EXPECT_EQ((std::vector<std::string>{"victim.bin", "ALONGN~1.TXT", "sub"}), names_of(listing))
        << "a long name with no form in code page 932 is listed by its short name";
    FILINFO fno;
    fno.lfname = nullptr;
    fno.lfsize = 0;
    EXPECT_EQ(FR_NO_FILE, f_stat("/\x90", &fno));
    FIL f;
    ASSERT_EQ(FR_OK, f_open(&f, "/\x90", FA_WRITE | FA_CREATE_NEW)) << "a name of its own";
    EXPECT_EQ(FR_OK, f_close(&f));
    std::vector<uint8_t> got;
    EXPECT_EQ(FR_OK, read_file("/ALONGN~1.TXT", got));
    EXPECT_EQ(fixtures::pattern(100, 2), got);
}
