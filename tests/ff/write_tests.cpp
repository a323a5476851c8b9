// Writing through the module, checked by the independent FAT tools: what
// the module writes mtools reads back identically and fsck.fat finds sound;
// what mtools writes the module changes soundly.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "diskio.h"
#include "ff_fixture.h"

using namespace fftest;

namespace {

// Floppy 1 of the drive, formatted and selected, with the expected content
// kept beside it for the cross-checks.
class Floppy : public ::testing::Test {
protected:
    void SetUp() override {
        drive.format(1, "FLOPPY02");
        drive.select(1);
    }

    // Writes a file through the module (path in UTF-8) and remembers it.
    void put(const std::string& path, const std::vector<uint8_t>& data) {
        ASSERT_EQ(FR_OK, write_file(cp932(path), data)) << path;
        files[path] = data;
    }
    void mkdir(const std::string& path) {
        ASSERT_EQ(FR_OK, f_mkdir(cp932(path).c_str())) << path;
        dirs.insert(path);
    }
    void rename(const std::string& from, const std::string& to) {
        ASSERT_EQ(FR_OK, f_rename(cp932(from).c_str(), cp932(to).c_str())) << from << " -> " << to;
        std::map<std::string, std::vector<uint8_t>> moved;
        for (auto it = files.begin(); it != files.end();) {
            if (it->first == from || it->first.rfind(from + "/", 0) == 0) {
                moved[to + it->first.substr(from.size())] = it->second;
                it = files.erase(it);
            } else {
                ++it;
            }
        }
        files.insert(moved.begin(), moved.end());
        std::set<std::string> new_dirs;
        for (const auto& d : dirs)
            new_dirs.insert(d == from || d.rfind(from + "/", 0) == 0 ? to + d.substr(from.size()) : d);
        dirs = new_dirs;
    }
    void remove(const std::string& path) {
        ASSERT_EQ(FR_OK, f_unlink(cp932(path).c_str())) << path;
        files.erase(path);
        dirs.erase(path);
    }

    // mtools lists exactly the expected files and folders, reads every file
    // back identically, and fsck.fat finds nothing.
    void cross_check() {
        std::string out;
        ASSERT_EQ(0, drive.mtools(1, "mdir", "-/ -b -a ::/", &out)) << out;
        std::set<std::string> listed;
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind("::", 0) == 0) listed.insert(line.substr(2));
        std::set<std::string> expected;
        for (const auto& f : files) expected.insert(f.first);
        for (const auto& d : dirs) expected.insert(d + "/");
        EXPECT_EQ(expected, listed);
        std::string pc = drive.folder.file("download");
        for (const auto& f : files) {
            std::remove(pc.c_str());
            ASSERT_EQ(0, drive.mtools(1, "mcopy", "-n " + fixtures::quoted("::" + f.first) + " " + fixtures::quoted(pc), &out))
                << f.first << ": " << out;
            auto got = read_pc_file(pc);
            EXPECT_TRUE(got == f.second) << f.first << ": mtools read " << got.size() << " bytes, "
                                         << f.second.size() << " written";
        }
        EXPECT_EQ(std::vector<std::string>{}, drive.fsck(1));
    }

    Drive drive;
    std::map<std::string, std::vector<uint8_t>> files;  // path -> content
    std::set<std::string> dirs;                          // folder paths
};

DWORD free_clusters() {
    DWORD n = 0;
    FATFS* fs = nullptr;
    EXPECT_EQ(FR_OK, f_getfree("0:", &n, &fs));
    return n;
}

}  // namespace

TEST_F(Floppy, FilesAndFoldersWrittenByTheModuleReadBackByMtools) {
    diskio_test::log_transfers(true);
    mkdir("/docs");
    mkdir("/docs/letters");
    mkdir("/docs/letters/old");
    mkdir("/日本語フォルダ");
    put("/hole1.bin", fixtures::pattern(2000, 10));
    put("/A name long enough for five entries.dat", fixtures::pattern(100, 11));
    put("/README.TXT", fixtures::pattern(10, 1));
    put("/readme2.txt", fixtures::pattern(600, 2));
    put("/Mixed Case Name.text", fixtures::pattern(1300, 3));
    put("/Long File Name Number One.txt", fixtures::pattern(5, 4));
    put("/Long File Name Number Two.txt", fixtures::pattern(0, 5));
    put("/日本語フォルダ/のファイル名.txt", fixtures::pattern(2000, 6));
    put("/docs/letters/old/deep.bin", fixtures::pattern(512, 7));

    // A file that grows in three sessions across clusters, with another
    // file allocated in between so that its chain is not contiguous.
    auto growing = fixtures::pattern(700 + 3000 + 5000, 8);
    FIL f;
    UINT bw;
    ASSERT_EQ(FR_OK, f_open(&f, "/growing.bin", FA_WRITE | FA_CREATE_ALWAYS));
    ASSERT_EQ(FR_OK, f_write(&f, growing.data(), 700, &bw));
    ASSERT_EQ(FR_OK, f_close(&f));
    put("/spacer.bin", fixtures::pattern(1024, 9));
    for (auto part : {std::pair<UINT, UINT>{700, 3000}, {3700, 5000}}) {
        ASSERT_EQ(FR_OK, f_open(&f, "/growing.bin", FA_WRITE | FA_OPEN_ALWAYS));
        ASSERT_EQ(FR_OK, f_lseek(&f, f_size(&f)));
        ASSERT_EQ(FR_OK, f_write(&f, growing.data() + part.first, part.second, &bw));
        ASSERT_EQ(part.second, bw);
        ASSERT_EQ(FR_OK, f_close(&f));
    }
    files["/growing.bin"] = growing;

    // Deleting leaves holes in the folder (made early on) and in the FAT;
    // new entries fill the folder's holes at once, clusters are taken after
    // the last one allocated (the full floppy below comes round to holes).
    DWORD before = free_clusters();
    remove("/hole1.bin");
    remove("/A name long enough for five entries.dat");
    EXPECT_EQ(before + 4 + 1, free_clusters());
    put("/reuse.bin", fixtures::pattern(1500, 12));
    put("/Reused long entries.bin", fixtures::pattern(100, 13));

    // Renames, in place, by case only, and moves between folders.
    rename("/README.TXT", "/docs/README renamed.txt");
    rename("/readme2.txt", "/ReadMe2.TXT");
    rename("/docs/letters/old", "/archive");
    rename("/日本語フォルダ/のファイル名.txt", "/docs/letters/別名.txt");

    std::vector<Listed> root;
    ASSERT_EQ(FR_OK, list_dir("/", root));
    std::map<std::string, std::string> short_names;
    for (const auto& e : root) short_names[e.name] = e.sfn;
    EXPECT_EQ("LONGFI~1.TXT", short_names["Long File Name Number One.txt"]);
    EXPECT_EQ("LONGFI~2.TXT", short_names["Long File Name Number Two.txt"]);
    EXPECT_EQ("README2.TXT", short_names["ReadMe2.TXT"]);
    std::vector<std::string> order = names_of(root);
    auto pos = [&](const std::string& name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    EXPECT_LT(pos("Reused long entries.bin"), pos("Mixed Case Name.text")) << "new entries fill the holes";
    EXPECT_LT(pos("reuse.bin"), pos("Mixed Case Name.text")) << "new entries fill the holes";

    std::vector<Listed> archive;
    ASSERT_EQ(FR_OK, list_dir("/archive", archive));
    EXPECT_EQ((std::vector<std::string>{".", "..", "deep.bin"}), names_of(archive));
    for (const auto& t : diskio_test::logged()) {
        EXPECT_GE(t.offset, drive.start(1) * 512);
        EXPECT_LE(t.offset + t.count, drive.start(1) * 512 + kFloppyBytes) << "outside the floppy";
    }
    diskio_test::log_transfers(false);
    cross_check();
}

TEST_F(Floppy, FillsTheFloppyToItsLastCluster) {
    DWORD total = free_clusters();
    EXPECT_EQ(2847u, total);
    // A hole early on the floppy: filling it takes the clusters after the
    // last file, then comes round to the hole.
    put("/first.txt", fixtures::pattern(100, 1));
    put("/hole.bin", fixtures::pattern(20000, 3));
    put("/after.txt", fixtures::pattern(700, 4));
    remove("/hole.bin");
    DWORD room = free_clusters() * 512;
    auto data = fixtures::pattern(room + 3000, 2);
    FIL f;
    ASSERT_EQ(FR_OK, f_open(&f, "/big.bin", FA_WRITE | FA_CREATE_ALWAYS));
    UINT written = 0;
    for (size_t at = 0; at < data.size(); at += 10000) {
        UINT bw = 0;
        UINT n = static_cast<UINT>(std::min<size_t>(10000, data.size() - at));
        ASSERT_EQ(FR_OK, f_write(&f, data.data() + at, n, &bw));
        written += bw;
        if (bw < n) break;
    }
    EXPECT_EQ(room, written) << "a full floppy ends the write without an error";
    ASSERT_EQ(FR_OK, f_close(&f));
    data.resize(written);
    files["/big.bin"] = data;
    EXPECT_EQ(0u, free_clusters());

    UINT bw = 1;
    ASSERT_EQ(FR_OK, f_open(&f, "/more.bin", FA_WRITE | FA_CREATE_ALWAYS));
    EXPECT_EQ(FR_OK, f_write(&f, "x", 1, &bw));
    EXPECT_EQ(0u, bw);
    ASSERT_EQ(FR_OK, f_close(&f));
    files["/more.bin"] = {};
    EXPECT_EQ(FR_DENIED, f_mkdir("/no room"));
    cross_check();

    remove("/big.bin");
    EXPECT_EQ(total - 1 - 2, free_clusters());
    cross_check();
}

TEST_F(Floppy, ShortNamesFollowTheCodePageAndCaseRules) {
    std::string nd = utf8("\xE5\x40");  // a character whose lead byte is the deleted-entry mark
    struct Case {
        std::string name;   // as created and listed (UTF-8)
        std::string sfn;    // the short name the module lists (UTF-8)
        bool long_name;     // a long name is stored
    } cases[] = {
        {"readme.txt", "readme.txt", false},            // lower case only: no long name, case bits
        {"NOTES.txt", "NOTES.txt", false},              // extension lower case only
        {"ReadMe.md", "README.MD", true},               // mixed case needs a long name
        {"a+b.txt", "A_B~1.TXT", true},                 // a character short names lack
        {"name with spaces.txt", "NAMEWI~1.TXT", true},
        {".profile", "PROFIL~1", true},                 // a leading dot
        {"archive.tar.gz", "ARCHIV~1.GZ", true},        // the last dot starts the extension
        {"x.abcd", "X~1.ABC", true},                    // a long extension
        {"日本語.txt", "日本語.TXT", true},              // double-byte: no case change
        {"日本語日本語日本語.txt", "日本語~1.TXT", true},
        {"a日本語日本語.txt", "A日本~1.TXT", true},       // a double-byte character is not split
        {"ｶﾀｶﾅ.txt", "ｶﾀｶﾅ.TXT", true},                 // half-width katakana, single bytes
        {"ｆｕｌｌ.txt", "ｆｕｌｌ.TXT", true},            // full-width letters keep their case
        {nd + ".txt", nd + ".TXT", true},              // stored with 0x05 in place of 0xE5
        {"trailing dots", "TRAILI~1", true},
    };
    for (const auto& c : cases) put("/" + c.name, fixtures::pattern(10, 1));
    FIL f;
    EXPECT_EQ(FR_EXIST, f_open(&f, "/trailing dots...", FA_WRITE | FA_CREATE_NEW)) << "trailing dots are no part of a name";
    // Twelve names with one short form take tails up to ~12; from ~10 on the
    // name part gives way to the digits.
    for (int i = 1; i <= 12; ++i) put("/Long name " + std::to_string(i) + ".txt", fixtures::pattern(3, i));

    std::vector<Listed> root;
    ASSERT_EQ(FR_OK, list_dir("/", root));
    std::map<std::string, Listed> by_sfn;
    for (const auto& e : root) by_sfn[utf8(e.sfn)] = e;
    for (const auto& c : cases) {
        ASSERT_EQ(1u, by_sfn.count(c.sfn)) << c.name << ": no short name " << c.sfn;
        const Listed& e = by_sfn[c.sfn];
        EXPECT_EQ(c.name, utf8(e.name)) << c.sfn;
        EXPECT_EQ(c.long_name, e.name != e.sfn) << c.name;
    }
    for (int i = 1; i <= 12; ++i) {
        std::string sfn = i < 10 ? "LONGNA~" + std::to_string(i) + ".TXT" : "LONGN~" + std::to_string(i) + ".TXT";
        ASSERT_EQ(1u, by_sfn.count(sfn)) << sfn;
        EXPECT_EQ("Long name " + std::to_string(i) + ".txt", by_sfn[sfn].name);
    }
    auto fat_entry = fixtures::read_bytes(drive.image, (drive.start(1) + 19) * 512, 224 * 32);
    bool found_05 = false;
    for (size_t i = 0; i < fat_entry.size(); i += 32)
        if (fat_entry[i] == 0x05 && fat_entry[i + 1] == 0x40) found_05 = true;
    EXPECT_TRUE(found_05) << "first byte 0xE5 stored as 0x05";
    cross_check();
}

TEST_F(Floppy, NamesWithBytesThatFormNoCharacter) {
    // Short names written by PCs of other code pages hold bytes that form no
    // character of code page 932. Such a name is kept byte for byte as a
    // short name, without a long name, and names only short names.
    const uint64_t root_at = (drive.start(1) + 19) * 512;
    auto root_bytes = [&] { return fixtures::read_bytes(drive.image, root_at, 224 * 32); };
    // The short entry with this name in the root folder, and whether
    // long-name entries lie before it; empty when there is none.
    size_t offset = 0;
    auto short_entry = [&](const std::string& sfn, bool* long_name) {
        auto root = root_bytes();
        for (offset = 0; offset < root.size(); offset += 32) {
            if (std::memcmp(&root[offset], sfn.data(), 11) != 0) continue;
            *long_name = offset >= 32 && root[offset - 32] != 0xE5 && root[offset - 32 + 11] == AM_LFN;
            return std::vector<uint8_t>(root.begin() + static_cast<long>(offset),
                                        root.begin() + static_cast<long>(offset) + 32);
        }
        return std::vector<uint8_t>();
    };
    struct Case {
        std::string name;  // as created and listed (code page 932 bytes)
        std::string sfn;   // the 11 bytes stored
        BYTE case_bits;    // DIR_NTRes
    } cases[] = {
        {"caf\x90.txt", "CAF\x90    TXT", 0x18},          // a lead byte before the dot
        {"r\x90Sum\x90.pdf", "R\x90SUM\x90  PDF", 0x18},    // a pair and a lone lead byte
        {"LOUD\x90.TXT", "LOUD\x90   TXT", 0x00},
        {"gar\x80on.TXT", "GAR\x80ON  TXT", 0x08},          // 0x80 is no character; parts differ
        {"\x9a.txt", "\x9a       TXT", 0x18},              // a part without letters of ours follows the other
        {"\x90T\x90", "\x90T\x90        ", 0x08},             // no letter of ours: lower case
        {"\x85{.txt", "\x85{      TXT", 0x18},             // an empty pair keeps its second byte
        {"\xfd\xfe\xff.txt", "\xfd\xfe\xff     TXT", 0x18},  // bytes above the code page
        {"\xe5.txt", "\x05       TXT", 0x18},              // first byte 0xE5 stored as 0x05
    };
    for (const auto& c : cases) {
        ASSERT_EQ(FR_OK, write_file(c.name, fixtures::pattern(10, 1))) << c.name;
        bool long_name = false;
        auto e = short_entry(c.sfn, &long_name);
        ASSERT_EQ(32u, e.size()) << c.name << ": stored under its own bytes";
        EXPECT_EQ(int(c.case_bits), int(e[12])) << c.name;
        EXPECT_FALSE(long_name) << c.name;
    }
    std::vector<Listed> root;
    ASSERT_EQ(FR_OK, list_dir("/", root));
    std::vector<std::string> expected;
    for (const auto& c : cases) expected.push_back(c.name);
    EXPECT_EQ(expected, names_of(root)) << "each listed as given";

    // The listed names, and any case of the letters among them, name the entries.
    std::vector<uint8_t> got;
    for (const auto& c : cases) EXPECT_EQ(FR_OK, read_file("/" + c.name, got)) << c.name;
    FILINFO fno;
    fno.lfname = nullptr;
    fno.lfsize = 0;
    EXPECT_EQ(FR_OK, f_stat("/CAF\x90.TXT", &fno));
    EXPECT_EQ(FR_OK, f_stat("/GAR\x80ON.txt", &fno));
    EXPECT_EQ(FR_NO_FILE, f_stat("/caf\x90\x90.txt", &fno));
    // A short name with one of the two codes code page 932 has for one
    // character is named by that code, not by the one the character
    // converts back to (0xFA 0x5C).
    ASSERT_EQ(FR_OK, write_file("/TWO.TXT", fixtures::pattern(3, 3)));
    bool long_name = true;
    ASSERT_EQ(32u, short_entry("TWO     TXT", &long_name).size());
    fixtures::write_bytes(drive.image, root_at + offset, {0xED, 0x40, ' ', ' ', ' '});
    drive.select(1);
    EXPECT_EQ(FR_OK, read_file("/\xed\x40.TXT", got)) << "the name as listed";
    EXPECT_EQ(FR_NO_FILE, f_stat("/\xfa\x5c.TXT", &fno)) << "another short name";
    ASSERT_EQ(FR_OK, f_mkdir("/\x90T\x90.d"));
    ASSERT_EQ(FR_OK, write_file("/\x90T\x90.d/in.txt", fixtures::pattern(5, 2)));
    DIR d;
    EXPECT_EQ(FR_OK, f_opendir(&d, "/\x90T\x90.D"));
    EXPECT_EQ(FR_OK, f_rename("/caf\x90.txt", "/\x90T\x90.d/caf\x90.txt")) << "moved";
    EXPECT_EQ(FR_OK, f_rename("/\x90T\x90.d/caf\x90.txt", "/\x90T\x90.d/coffee.txt"));
    EXPECT_EQ(FR_OK, f_unlink("/LOUD\x90.txt"));

    // A name with such a byte that only a long name could hold is refused,
    // whatever the call, and nothing is written.
    const std::vector<uint8_t> before = root_bytes();
    for (const std::string& name : {std::string("caf\x90 noir.txt"), std::string("Caf\x90.txt"),
                                    std::string("caf\x90.text"), std::string("abcdefgh\x90.txt"),
                                    std::string(".caf\x90"), std::string("c.af\x90.txt"), std::string("caf\x90+.txt")}) {
        FIL f;
        EXPECT_EQ(FR_INVALID_NAME, f_open(&f, ("/" + name).c_str(), FA_WRITE | FA_CREATE_ALWAYS)) << name;
        EXPECT_EQ(FR_INVALID_NAME, f_mkdir(("/" + name).c_str())) << name;
        EXPECT_EQ(FR_INVALID_NAME, f_rename("/gar\x80on.TXT", ("/" + name).c_str())) << name;
        EXPECT_EQ(FR_INVALID_NAME, f_stat(("/" + name).c_str(), &fno)) << name;
    }
    EXPECT_TRUE(before == root_bytes()) << "the root folder is as it was";

    // An empty pair keeps its second byte in the short name, where a byte
    // no short name may hold is refused: fsck.fat renames the first four,
    // and the others break the rules for short names.
    const std::vector<std::string> unfit = {"\x85|.TXT", "\x85\\.TXT", "A\x85|", "\x86|D", "\x85[.txt", "\x85z.TXT"};
    for (const std::string& name : unfit) {
        FIL f;
        EXPECT_EQ(FR_INVALID_NAME, f_open(&f, ("/" + name).c_str(), FA_WRITE | FA_CREATE_ALWAYS)) << name;
        EXPECT_EQ(FR_INVALID_NAME, f_open(&f, ("/" + name).c_str(), FA_WRITE | FA_OPEN_ALWAYS)) << name;
        EXPECT_EQ(FR_INVALID_NAME, f_mkdir(("/" + name).c_str())) << name;
        EXPECT_EQ(FR_INVALID_NAME, f_mkdir(("/\x90T\x90.d/" + name).c_str())) << name;
        EXPECT_EQ(FR_INVALID_NAME, f_rename("/gar\x80on.TXT", ("/" + name).c_str())) << name;
        EXPECT_EQ(FR_NO_FILE, f_stat(("/" + name).c_str(), &fno)) << name;
    }
    EXPECT_TRUE(before == root_bytes()) << "the root folder is as it was";
    // Such an entry that a floppy already holds is still found by its name,
    // and can be renamed to a sound one.
    ASSERT_EQ(FR_OK, write_file("/OLD.TXT", fixtures::pattern(4, 4)));
    ASSERT_EQ(32u, short_entry("OLD     TXT", &long_name).size());
    fixtures::write_bytes(drive.image, root_at + offset, {0x85, '[', ' '});
    drive.select(1);
    EXPECT_EQ(FR_OK, read_file("/\x85[.TXT", got));
    EXPECT_EQ(FR_OK, f_rename("/\x85[.TXT", "/\x85{.old"));

    // Every byte above 0x7F alone, and before a dot or a separator, names an
    // entry inside the folder it is given in: none is ".", ".." or "/".
    ASSERT_EQ(FR_OK, f_mkdir("/bytes"));
    for (int b = 0x80; b <= 0xFF; ++b) {
        const std::string byte(1, static_cast<char>(b));
        for (const std::string& name : {byte, byte + ".", byte + "..", byte + "/"}) {
            FIL f;
            ASSERT_EQ(FR_OK, f_open(&f, ("/bytes/" + name).c_str(), FA_WRITE | FA_OPEN_ALWAYS)) << b;
            EXPECT_EQ(FR_OK, f_close(&f));
        }
    }
    std::vector<Listed> bytes;
    ASSERT_EQ(FR_OK, list_dir("/bytes", bytes));
    EXPECT_EQ(2u + 0x80, bytes.size()) << "each byte once, beside the dot entries";
    ASSERT_EQ(FR_OK, list_dir("/", root));
    EXPECT_EQ((std::vector<std::string>{"bytes", "r\x90Sum\x90.pdf", "\x85{.old", "gar\x80on.TXT", "\x9a.txt",
                                        "\x90T\x90", "\x85{.txt", "\xfd\xfe\xff.txt", "\xe5.txt", "\xed\x40.TXT",
                                        "\x90T\x90.d"}),
              names_of(root))
        << "nothing came into the root";
    EXPECT_EQ(std::vector<std::string>{}, drive.fsck(1));
}

TEST_F(Floppy, FoldersAndFilesWrittenByMtoolsChangedByTheModule) {
    std::string pc = drive.folder.file("upload");
    auto mput = [&](const std::string& path, const std::vector<uint8_t>& data) {
        write_pc_file(pc, data);
        std::string out;
        ASSERT_EQ(0, drive.mtools(1, "mcopy", fixtures::quoted(pc) + " " + fixtures::quoted("::" + path), &out)) << out;
        files[path] = data;
    };
    std::string out;
    ASSERT_EQ(0, drive.mtools(1, "mmd", "::/Projects ::/Projects/Old ::/空のフォルダ", &out)) << out;
    dirs = {"/Projects", "/Projects/Old", "/空のフォルダ"};
    mput("/Projects/Quarterly report 2011.doc", fixtures::pattern(9000, 1));
    mput("/Projects/Old/notes.txt", fixtures::pattern(300, 2));
    mput("/写真のリスト.txt", fixtures::pattern(4000, 3));
    mput("/这个.txt", fixtures::pattern(50, 4));

    std::vector<Listed> root;
    ASSERT_EQ(FR_OK, list_dir("/", root));
    EXPECT_EQ((std::vector<std::string>{"Projects", cp932("空のフォルダ"), cp932("写真のリスト.txt"), "__.TXT"}),
              names_of(root))
        << "a name with characters code page 932 lacks is listed by its short name";
    std::vector<uint8_t> got;
    ASSERT_EQ(FR_OK, read_file("/Projects/Quarterly report 2011.doc", got));
    EXPECT_TRUE(got == files["/Projects/Quarterly report 2011.doc"]);
    ASSERT_EQ(FR_OK, read_file("/__.TXT", got));
    EXPECT_TRUE(got == files["/这个.txt"]);

    rename("/Projects/Quarterly report 2011.doc", "/Projects/Old/Quarterly report (final).doc");
    rename("/写真のリスト.txt", "/空のフォルダ/写真.txt");
    ASSERT_EQ(FR_OK, f_rename("/__.TXT", "/renamed.txt"));
    files["/renamed.txt"] = files["/这个.txt"];
    files.erase("/这个.txt");
    EXPECT_EQ(FR_DENIED, f_unlink("/Projects")) << "not empty";
    remove("/Projects/Old/notes.txt");
    put("/Projects/Old/new file from the module.txt", fixtures::pattern(700, 5));
    rename("/Projects", "/空のフォルダ/Projects");
    cross_check();

    remove("/空のフォルダ/Projects/Old/new file from the module.txt");
    remove("/空のフォルダ/Projects/Old/Quarterly report (final).doc");
    remove("/空のフォルダ/Projects/Old");
    cross_check();
}

TEST_F(Floppy, RefusedChanges) {
    put("/a.txt", fixtures::pattern(10, 1));
    mkdir("/dir");
    mkdir("/dir/sub");
    put("/dir/sub/f.txt", fixtures::pattern(10, 2));
    ASSERT_EQ(FR_OK, f_chmod("/a.txt", AM_RDO, AM_RDO));
    struct Case {
        const char* what;
        FRESULT got;
        FRESULT expected;
    } cases[] = {
        {"mkdir of an existing folder", f_mkdir("/dir"), FR_EXIST},
        {"mkdir of an existing file", f_mkdir("/a.txt"), FR_EXIST},
        {"mkdir of the root", f_mkdir("/"), FR_EXIST},
        {"mkdir in a missing folder", f_mkdir("/none/x"), FR_NO_PATH},
        {"unlink of a folder that is not empty", f_unlink("/dir"), FR_DENIED},
        {"unlink of a read-only file", f_unlink("/a.txt"), FR_DENIED},
        {"unlink of a missing file", f_unlink("/b.txt"), FR_NO_FILE},
        {"unlink of the root", f_unlink("/"), FR_INVALID_NAME},
        {"unlink of a dot entry", f_unlink("/dir/.."), FR_INVALID_NAME},
        {"rename onto an existing name", f_rename("/dir/sub/f.txt", "/a.txt"), FR_EXIST},
        {"rename onto an existing name, other case", f_rename("/dir/sub/f.txt", "/A.TXT"), FR_EXIST},
        {"rename of a folder into itself", f_rename("/dir", "/dir/sub/dir"), FR_DENIED},
        {"rename of a folder onto itself below", f_rename("/dir", "/dir/x"), FR_DENIED},
        {"rename of a missing entry", f_rename("/b.txt", "/c.txt"), FR_NO_FILE},
        {"rename into a missing folder", f_rename("/dir/sub/f.txt", "/none/f.txt"), FR_NO_PATH},
        {"rename to a bad name", f_rename("/dir/sub/f.txt", "/a?.txt"), FR_INVALID_NAME},
        {"chmod of the root", f_chmod("/", AM_HID, AM_HID), FR_INVALID_NAME},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.got) << c.what;
    FIL f;
    EXPECT_EQ(FR_DENIED, f_open(&f, "/a.txt", FA_WRITE)) << "read-only";
    EXPECT_EQ(FR_DENIED, f_open(&f, "/a.txt", FA_WRITE | FA_CREATE_ALWAYS)) << "read-only";
    ASSERT_EQ(FR_OK, f_chdir("/dir/sub"));
    EXPECT_EQ(FR_DENIED, f_unlink("/dir/sub")) << "the current directory";
    ASSERT_EQ(FR_OK, f_chdir("/"));
    ASSERT_EQ(FR_OK, f_chmod("/a.txt", 0, AM_RDO));
    remove("/a.txt");
    cross_check();

    // The root directory holds 224 entries; the label takes one.
    int made = 1;  // "dir"
    for (; made < 223; ++made) {
        char name[16];
        std::snprintf(name, sizeof name, "/F%03d", made);
        ASSERT_EQ(FR_OK, write_file(name, {})) << name;
    }
    EXPECT_EQ(FR_DENIED, write_file("/ONEMORE", {}));
    EXPECT_EQ(FR_DENIED, f_mkdir("/onemore"));
    EXPECT_EQ(FR_OK, write_file("/dir/sub/still fine.txt", {})) << "a subfolder grows";
}

TEST_F(Floppy, TruncateAttributesAndTimes) {
    put("/t.bin", fixtures::pattern(5000, 1));
    DWORD before = free_clusters();
    FIL f;
    ASSERT_EQ(FR_OK, f_open(&f, "/t.bin", FA_READ | FA_WRITE));
    ASSERT_EQ(FR_OK, f_lseek(&f, 1000));
    ASSERT_EQ(FR_OK, f_truncate(&f));
    EXPECT_EQ(1000u, f_size(&f));
    ASSERT_EQ(FR_OK, f_close(&f));
    EXPECT_EQ(before + 10 - 2, free_clusters());
    files["/t.bin"].resize(1000);

    // Seeking past the end of a file open for writing grows it.
    ASSERT_EQ(FR_OK, f_open(&f, "/grown.bin", FA_WRITE | FA_CREATE_NEW));
    ASSERT_EQ(FR_OK, f_lseek(&f, 3000));
    UINT bw;
    ASSERT_EQ(FR_OK, f_write(&f, "end", 3, &bw));
    ASSERT_EQ(FR_OK, f_close(&f));
    std::vector<uint8_t> got;
    ASSERT_EQ(FR_OK, read_file("/grown.bin", got));
    ASSERT_EQ(3003u, got.size());
    EXPECT_EQ('e', got[3000]);
    files["/grown.bin"] = got;

    FILINFO fno{};
    fno.fdate = static_cast<WORD>((31 << 9) | (4 << 5) | 30);
    fno.ftime = static_cast<WORD>((13 << 11) | (45 << 5) | 29);
    ASSERT_EQ(FR_OK, f_utime("/t.bin", &fno));
    ASSERT_EQ(FR_OK, f_chmod("/t.bin", AM_HID | AM_SYS | AM_DIR, AM_HID | AM_SYS | AM_DIR));
    FILINFO st{};
    ASSERT_EQ(FR_OK, f_stat("/t.bin", &st));
    EXPECT_EQ(fno.fdate, st.fdate);
    EXPECT_EQ(fno.ftime, st.ftime);
    EXPECT_EQ(AM_HID | AM_SYS | AM_ARC, st.fattrib) << "only RDO, HID, SYS and ARC change";
    std::string out;
    ASSERT_EQ(0, drive.mtools(1, "mdir", "-a ::/t.bin", &out)) << out;
    EXPECT_NE(std::string::npos, out.find("2011-04-30  13:45")) << out;
    cross_check();
}

TEST_F(Floppy, AHardErrorStaysOnTheFile) {
    FIL f;
    ASSERT_EQ(FR_OK, f_open(&f, "/e.bin", FA_READ | FA_WRITE | FA_CREATE_ALWAYS));
    auto data = fixtures::pattern(4096, 1);
    UINT bw;
    diskio_test::fail_nth(1, diskio_test::kWrite);
    EXPECT_EQ(FR_DISK_ERR, f_write(&f, data.data(), 4096, &bw));
    EXPECT_EQ(1, f_error(&f));
    diskio_test::fail_nth(0);
    EXPECT_EQ(FR_INT_ERR, f_write(&f, data.data(), 10, &bw));
    EXPECT_EQ(FR_INT_ERR, f_read(&f, data.data(), 10, &bw));
    EXPECT_EQ(FR_INT_ERR, f_lseek(&f, 0));
    EXPECT_EQ(FR_INT_ERR, f_truncate(&f));
    EXPECT_EQ(FR_OK, f_close(&f)) << "closing records what reached the disk";
    ASSERT_EQ(FR_OK, f_open(&f, "/other.bin", FA_WRITE | FA_CREATE_ALWAYS));
    EXPECT_EQ(0, f_error(&f)) << "other files are not affected";
    f_close(&f);
}

TEST(Fat16, AVolumeOfMoreClustersReadsAndWritesLikeMtools) {
    // 8 MiB in two-sector clusters: 8000-odd clusters make it FAT16.
    fixtures::DriveFolder folder;
    std::string image = folder.add("F.img", 8 << 20);
    std::string out;
    ASSERT_EQ(0, fixtures::run("mkfs.fat -F 16 -s 2 -n SIXTEEN " + fixtures::quoted(image), &out)) << out;
    std::string pc = folder.file("up.bin");
    auto by_mtools = fixtures::pattern(50000, 1);
    write_pc_file(pc, by_mtools);
    ASSERT_EQ(0, fixtures::mtools("mcopy -i " + fixtures::quoted(image) + " " + pc + " '::/From mtools.bin'", &out)) << out;

    MyPartitionTable drive;
    ASSERT_TRUE(drive.OpenDisk("F"));
    disk_set_diskio(drive.get_diskio());
    disk_set_part(0, 16384);
    FATFS fs;
    f_mount(0, &fs);
    std::vector<uint8_t> got;
    ASSERT_EQ(FR_OK, read_file("/From mtools.bin", got));
    EXPECT_TRUE(got == by_mtools);
    EXPECT_EQ(FS_FAT16, fs.fs_type);
    ASSERT_EQ(FR_OK, f_mkdir("/Folder of the module"));
    auto by_module = fixtures::pattern(300000, 2);
    ASSERT_EQ(FR_OK, write_file("/Folder of the module/Written by the module.bin", by_module));
    ASSERT_EQ(FR_OK, f_unlink("/From mtools.bin"));
    DWORD free_clusters = 0;
    FATFS* pfs;
    ASSERT_EQ(FR_OK, f_getfree("0:", &free_clusters, &pfs));
    EXPECT_EQ(fs.n_fatent - 2 - 1 - (300000 + 1023) / 1024, free_clusters);
    f_mount(0, nullptr);
    disk_set_part(0, kFloppySectors);
    drive.CloseDisk();

    std::string back = folder.file("back.bin");
    ASSERT_EQ(0, fixtures::mtools("mcopy -n -i " + fixtures::quoted(image) +
                                   " '::/Folder of the module/Written by the module.bin' " + back, &out))
        << out;
    EXPECT_TRUE(read_pc_file(back) == by_module);
    ASSERT_EQ(0, fixtures::mtools("mdir -/ -b -i " + fixtures::quoted(image) + " ::/", &out)) << out;
    EXPECT_EQ("::/Folder of the module/\n::/Folder of the module/Written by the module.bin\n", out);
    EXPECT_EQ(0, fixtures::run("fsck.fat -n " + fixtures::quoted(image), &out)) << out;
    EXPECT_EQ(2, std::count(out.begin(), out.end(), '\n')) << "nothing but the banner and the summary:\n" << out;
}

TEST_F(Floppy, AFileThatTakesEveryClusterFillsTheFloppyWithoutAnError) {
    // One file holds every cluster: writing on, and seeking on, find the
    // floppy full, not a chain longer than the floppy.
    const DWORD room = free_clusters() * 512;
    auto data = fixtures::pattern(room + 5000, 6);
    FIL f;
    ASSERT_EQ(FR_OK, f_open(&f, "/all.bin", FA_WRITE | FA_CREATE_ALWAYS));
    UINT bw = 0;
    EXPECT_EQ(FR_OK, f_write(&f, data.data(), static_cast<UINT>(data.size()), &bw));
    EXPECT_EQ(room, bw);
    EXPECT_EQ(FR_OK, f_write(&f, "x", 1, &bw));
    EXPECT_EQ(0u, bw);
    EXPECT_EQ(FR_OK, f_lseek(&f, room + 4096));
    EXPECT_EQ(room, f_size(&f));
    ASSERT_EQ(FR_OK, f_close(&f));
    data.resize(room);
    files["/all.bin"] = data;
    EXPECT_EQ(0u, free_clusters());
    cross_check();
}

TEST_F(Floppy, AnOpenFileIsTakenUpAgainAfterItsFloppyIsRegisteredAnew) {
    put("/kept.bin", fixtures::pattern(3000, 8));
    FIL f;
    ASSERT_EQ(FR_OK, f_open(&f, "/kept.bin", FA_READ | FA_WRITE));
    ASSERT_EQ(FR_OK, f_lseek(&f, 1000));
    UINT bw = 0;
    ASSERT_EQ(FR_OK, f_write(&f, "change", 6, &bw));
    // Pending changes are not carried over a new registration.
    drive.select(1);
    EXPECT_EQ(FR_INVALID_OBJECT, f_reattach(&f));
    ASSERT_EQ(FR_OK, f_open(&f, "/kept.bin", FA_READ | FA_WRITE));
    ASSERT_EQ(FR_OK, f_lseek(&f, 2000));
    ASSERT_EQ(FR_OK, f_write(&f, "synced", 6, &bw));
    ASSERT_EQ(FR_OK, f_sync(&f));
    drive.select(1);
    UINT br = 0;
    char got[6];
    EXPECT_EQ(FR_INVALID_OBJECT, f_read(&f, got, 6, &br)) << "a new registration invalidates the file";
    ASSERT_EQ(FR_OK, f_reattach(&f));
    EXPECT_EQ(2006u, f_tell(&f)) << "position and chain stay";
    ASSERT_EQ(FR_OK, f_write(&f, "more", 4, &bw));
    ASSERT_EQ(FR_OK, f_lseek(&f, 2000));
    ASSERT_EQ(FR_OK, f_read(&f, got, 6, &br));
    EXPECT_EQ(std::string(got, 6), "synced");
    ASSERT_EQ(FR_OK, f_close(&f));
    std::vector<uint8_t> expected = files["/kept.bin"];
    std::copy_n("syncedmore", 10, expected.begin() + 2000);

    // A file whose entry changed meanwhile (here removed) is refused.
    FIL other;
    ASSERT_EQ(FR_OK, f_open(&other, "/kept.bin", FA_READ));
    drive.select(1);
    ASSERT_EQ(FR_OK, f_unlink("/kept.bin"));
    drive.select(1);
    EXPECT_EQ(FR_INVALID_OBJECT, f_reattach(&other));
    files.erase("/kept.bin");
    put("/kept.bin", expected);
    cross_check();
}
