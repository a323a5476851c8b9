// Names written by a PC with a Western code page: mtools, like such a PC,
// stores short names in code page 850. Their bytes may form no character of
// code page 932 at all, or pair into Japanese characters; long names may
// hold letters code page 932 lacks, so that only their 8.3 alias is listed.
// Every name the listing gives must name its entry again.
#include <cstdio>
#include <sstream>

#include "fatfs_test_util.h"
#include "platform.h"

namespace {

struct Western {
    const char* pc;      // the PC file's name (UTF-8), copied by mcopy
    const char* listed;  // the name the listing gives (code page 932 bytes)
};

// In the order mcopy puts them into the root folder.
const Western kFiles[] = {
    // Bytes that form no character: the copy is the same short entry.
    {"café.txt", "caf\x90.txt"},           // a lead byte before the dot
    {"façade.txt", "fa\x80" "ade.txt"},    // 0x80 is no character
    {"résumé.pdf", "r\x90Sum\x90.pdf"},    // the first 0x90 pairs, the last cannot
    {"ü.txt", "\x9a.txt"},                 // no letter of ours in the name part
    {"é.txt", "\x90.txt"},
    {"fiancé.txt", "fianc\x90.txt"},
    {"garçon.txt", "gar\x80on.txt"},
    {"ça.va", "\x80" "a.va"},
    {"où.txt", "o\xeb.txt"},               // 0xEB leads too, and nothing follows
    // Bytes that pair into characters: the copy keeps the short name and is
    // named by those characters, as every name the system writes with them.
    {"naïve.txt", "na\xd8ve.txt"},         // half-width katakana
    {"über.txt", "\x9a" "Ber.txt"},        // a pair's second byte keeps its case
    {"crème.txt", "cr\xd4me.txt"},
    {"brûlée.txt", "br\xeaL\x90" "E.txt"},
    {"señor.txt", "se\xa5or.txt"},
    {"piñata.txt", "pi\xa5" "ata.txt"},
    {"déjà.vu", "d\x90J\xb7.vu"},
    {"jalapeño.txt", "jalape\xa5o.txt"},
    {"smörgås.txt", "sm\x99Rg\x8fS.txt"},
    {"æble.txt", "\x92" "Ble.txt"},
    {"straße.txt", "stra\xe1" "E.txt"},
    {"coöp.txt", "co\x99P.txt"},
    {"élan.txt", "\x90Lan.txt"},
    {"año.txt", "a\xa5o.txt"},
    // Long names with letters code page 932 lacks: listed and copied by the
    // alias, which keeps no long name of the original.
    {"Ångström.txt", "\x8fNGSTR\x99M.TXT"},
    {"Éclair.doc", "\x90" "CLAIR.DOC"},
    {"Øre.txt", "\x9dRE.TXT"},
    {"naïve résumé.txt", "NA\xd8VER~1.TXT"},
    {"Müller.txt", "M\x9aLLER.TXT"},
    {"Zoë.txt", "ZO\xd3.TXT"},
    {"Né.txt", "N\x90.TXT"},               // an alias with a byte that is no character
};

// Folders, each holding in.txt.
const Western kFolders[] = {
    {"été", "\x90T\x90"},                 // no letter of ours at all
    {"àlire", "\xb7lire"},
};

// A short entry of a folder as it lies on the floppy.
struct Entry {
    std::string sfn;     // the 11 bytes of the short name
    uint8_t case_bits;   // DIR_NTRes
    bool long_name;      // long-name entries lie before it
};

// The short entries of a folder's bytes, in order, without the volume label.
std::vector<Entry> entries_of(const std::vector<uint8_t>& folder) {
    std::vector<Entry> out;
    bool lfn = false;
    for (size_t i = 0; i + 32 <= folder.size() && folder[i] != 0; i += 32) {
        const uint8_t* e = &folder[i];
        if (e[0] == 0xE5) {
            lfn = false;
        } else if ((e[11] & 0x3F) == 0x0F) {
            lfn = true;
        } else {
            if (!(e[11] & 0x08)) out.push_back(Entry{std::string(e, e + 11), e[12], lfn});
            lfn = false;
        }
    }
    return out;
}

// Bytes as text for a failure message: "\x90" for those outside printable ASCII.
std::string shown(const std::string& bytes) {
    std::string out;
    char escaped[5];
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    return out;
}

// The names mtools lists in a floppy's root folder, in order, without "::/".
std::vector<std::string> mtools_names(PreparedDrive& drive, int floppy) {
    std::istringstream lines(drive.mtools("mdir -b", floppy, "::/"));
    std::vector<std::string> names;
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '/') line.pop_back();  // a folder
        size_t slash = line.rfind('/');
        if (line.rfind("::", 0) == 0 && slash != std::string::npos) names.push_back(line.substr(slash + 1));
    }
    return names;
}

}  // namespace

TEST(WesternNames, EveryListedNameOpensCopiesRenamesAndDeletes) {
    PreparedDrive drive(3);
    // The same files on floppies 0 and 2; each holds its PC name.
    for (int floppy : {0, 2}) {
        for (const Western& w : kFiles) drive.mtools("mcopy", floppy, "'" + drive.pc_file(w.pc, w.pc) + "' ::/");
        for (const Western& w : kFolders) {
            drive.mtools("mmd", floppy, std::string("'::/") + w.pc + "'");
            drive.mtools("mcopy", floppy, "'" + drive.pc_file("in.txt", w.pc) + "' '::/" + w.pc + "/in.txt'");
        }
    }
    FatFs fs;
    ASSERT_TRUE(fs.OpenDisk("E"));
    std::vector<FILEINFO> listed;
    ASSERT_TRUE(fs.ReadDirectory("/0", listed, false));
    std::vector<std::string> expected;
    for (const Western& w : kFiles) expected.push_back(w.listed);
    for (const Western& w : kFolders) expected.push_back(std::string(w.listed) + "/");
    ASSERT_EQ(expected, names_of(listed)) << "mtools stored the names this table expects";
    const std::vector<Entry> sources = entries_of(drive.root_folder(0));
    const std::vector<std::string> source_names = mtools_names(drive, 0);
    ASSERT_EQ(expected.size(), sources.size());
    ASSERT_EQ(expected.size(), source_names.size());

    for (size_t i = 0; i < std::size(kFiles); ++i) {
        const Western& w = kFiles[i];
        const std::string path = std::string("/0/") + w.listed;
        std::string name;
        EXPECT_TRUE(fs.GetListedName(path, name)) << w.pc;
        EXPECT_EQ(w.listed, name) << w.pc;
        FIL f;
        ASSERT_TRUE(fs.OpenFile(path, f, FA_READ)) << w.pc;
        std::string content(fs.GetFileSize(f), '\0');
        EXPECT_TRUE(fs.ReadFile(f, content.data(), static_cast<unsigned>(content.size()))) << w.pc;
        fs.CloseFile(f);
        EXPECT_EQ(w.pc, content);
        EXPECT_FALSE(fs.IsDirectory(path)) << w.pc;

        EXPECT_TRUE(fs.CopyFileInternal(path, std::string("/1/") + w.listed, false)) << w.pc;
        EXPECT_TRUE(fs.Rename(path, "/renamed" + std::to_string(i) + ".txt")) << w.pc;
        EXPECT_TRUE(fs.Delete(std::string("/2/") + w.listed)) << w.pc;
    }
    for (size_t k = 0; k < std::size(kFolders); ++k) {
        const Western& w = kFolders[k];
        const std::string path = std::string("/0/") + w.listed;
        EXPECT_TRUE(fs.IsDirectory(path)) << w.pc;
        std::vector<FILEINFO> inside;
        EXPECT_TRUE(fs.ReadDirectory(path, inside, false)) << w.pc;
        EXPECT_EQ((std::vector<std::string>{"../", "in.txt"}), names_of(inside)) << w.pc;
        EXPECT_TRUE(fs.CopyFolderInternal(path, std::string("/1/") + w.listed, false)) << w.pc;
        EXPECT_TRUE(fs.Rename(path, "/moved" + std::to_string(k))) << w.pc;
        EXPECT_TRUE(fs.Delete(std::string("/2/") + w.listed + "/in.txt")) << w.pc;
        EXPECT_TRUE(fs.Delete(std::string("/2/") + w.listed)) << w.pc;
    }

    // The copies as they lie on floppy 1 and as mtools reads them: the same
    // short name always. One whose bytes form no character is exactly the
    // source's short entry, case bits included, with no long name; the
    // others carry the long name of the characters the listing shows.
    const std::vector<std::string> copies = mtools_names(drive, 1);
    const std::vector<Entry> copied = entries_of(drive.root_folder(1));
    ASSERT_EQ(expected.size(), copies.size());
    ASSERT_EQ(expected.size(), copied.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const bool folder = i >= std::size(kFiles);
        const Western& w = folder ? kFolders[i - std::size(kFiles)] : kFiles[i];
        EXPECT_EQ(shown(sources[i].sfn), shown(copied[i].sfn)) << w.pc;
        std::string characters;
        if (host::cp932_to_utf8(w.listed, characters)) {
            EXPECT_TRUE(copied[i].long_name) << w.pc;
            EXPECT_EQ(characters, copies[i]) << w.pc;
        } else {
            EXPECT_EQ(int(sources[i].case_bits), int(copied[i].case_bits)) << w.pc;
            EXPECT_FALSE(copied[i].long_name) << w.pc;
            if (!sources[i].long_name) {
                EXPECT_EQ(source_names[i], copies[i]) << w.pc;
            }
        }
        const std::string file = folder ? "/in.txt" : "";
        EXPECT_EQ(w.pc, drive.read_back(1, "/" + copies[i] + file)) << w.pc;
        EXPECT_EQ(w.pc, drive.read_back(0, folder ? "/moved" + std::to_string(i - std::size(kFiles)) + file
                                                  : "/renamed" + std::to_string(i) + ".txt"))
            << w.pc;
    }
    EXPECT_EQ(std::vector<std::string>{}, mtools_names(drive, 2)) << "every file and folder was deleted";
    for (int floppy : {0, 1, 2}) EXPECT_EQ(std::vector<std::string>{}, drive.fsck(floppy)) << "floppy " << floppy;
    fs.CloseDisk();
}
