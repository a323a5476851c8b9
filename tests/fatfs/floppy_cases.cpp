/*
 * Builds the damaged and sound floppy cases used by the checker's tests. Each case fills one
 * floppy of a PreparedDrive, through mtools or through the FAT access library, and then patches
 * raw bytes of the drive image. Those byte offsets come from the fixed 1.44M layout: base gives
 * the floppy's start byte, root_entry and entry_at find a directory entry by its 11-byte short
 * name, and cluster_at gives a cluster's byte offset. damages() builds its case list once and
 * keeps it in a function-local static. numbered() turns a case's "/N" findings into the whole,
 * sorted form that the checker's results are compared against.
 */
#include "floppy_cases.h"

#include <algorithm>

#include "platform.h"

namespace floppy_cases {
namespace {

// The 1.44M layout the tools format: the FATs at sectors 1 and 10, the root
// folder at 19, cluster 2 at 33, one sector per cluster.
constexpr uint64_t kFat1 = 1, kFat2 = 10, kRoot = 19, kData = 33;

// Every offset in this file is added to this value. It is the floppy's start sector from the table
// times 512; for example, start sector 100 gives byte 51,200 of the image.
uint64_t base(const PreparedDrive& d, int n) { return uint64_t(d.start_sector(n)) * 512; }

// Emits the low `bytes` bytes of v, least significant first, as FAT fields are stored. For
// example, le(0x1234, 2) gives {0x34, 0x12}. Any bits above those bytes are dropped.
std::vector<uint8_t> le(uint32_t v, int bytes) {
    std::vector<uint8_t> out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}

// The byte offset in the image of the entry with the 11-byte short name in
// the folder at byte offset dir (entries bytes long).
uint64_t entry_at(const PreparedDrive& d, uint64_t dir, size_t bytes, const char* name11) {
    // Reads the whole folder region and searches it for the name. A miss (npos) becomes an
    // exception, so a case fails at once instead of patching bytes at dir + npos.
    const size_t at = fixtures::entry_offset(fixtures::read_bytes(d.image(), dir, bytes), name11);
    if (at == std::string::npos) throw std::runtime_error(std::string("no entry ") + name11);
    return dir + at;
}

uint64_t root_entry(const PreparedDrive& d, int n, const char* name11) {
    // The root folder is 14 sectors from sector 19 of the floppy: 7,168 bytes, or 224 entries of
    // 32 bytes.
    return entry_at(d, base(d, n) + kRoot * 512, 14 * 512, name11);
}

uint16_t first_cluster(const PreparedDrive& d, uint64_t entry) {
    // Decodes the first cluster from the 32-byte entry read at that offset; the 0 is the entry's
    // position within that buffer.
    return fixtures::first_cluster(fixtures::read_bytes(d.image(), entry, 32), 0);
}

// Cluster numbers start at 2, so cluster c lies at data sector 33 + (c - 2). For example, cluster
// 5 is sector 36, which is byte 18,432 past the floppy's start.
uint64_t cluster_at(const PreparedDrive& d, int n, uint32_t c) { return base(d, n) + (kData + c - 2) * 512; }

// Sets a FAT entry in both copies.
void set_fat(const PreparedDrive& d, int n, uint32_t c, uint32_t v) {
    // Writing the same value to both copies keeps them equal, so the check reports only the damage
    // the case intends. The "second FAT copy" case writes kFat2 alone for this reason.
    for (uint64_t fat : {kFat1, kFat2}) fixtures::set_fat12_entry(d.image(), base(d, n) + fat * 512, c, v);
}

void put_file(PreparedDrive& d, int n, const std::string& name, size_t bytes) {
    // Writes a host file of `bytes` 'x' characters and copies it in with mcopy. Both names are
    // single-quoted so that names with spaces reach the tool as one argument each.
    d.mtools("mcopy", n, "'" + d.pc_file("content", std::string(bytes, 'x')) + "' '::/" + name + "'");
}

// A.TXT and B.TXT of one cluster each, C.BIN of three.
void three_files(PreparedDrive& d, int n) {
    put_file(d, n, "A.TXT", 100);
    put_file(d, n, "B.TXT", 200);
    // 1536 bytes is exactly 3 × 512, so C.BIN takes three one-sector clusters.
    put_file(d, n, "C.BIN", 1536);
}

void set_entry_cluster(const PreparedDrive& d, uint64_t entry, uint32_t c) {
    // Byte 26 of a short entry is the 16-bit first-cluster field. Only two bytes are written, so
    // any bits of c above 0xFFFF are lost.
    fixtures::write_bytes(d.image(), entry + 26, le(c, 2));
}

std::string cp932(const std::string& utf8) {
    std::string out;
    // Throws when the text has no code page 932 form, so a case never goes on with a name in some
    // other encoding.
    if (!host::utf8_to_cp932(utf8, out)) throw std::runtime_error("no code page 932 form: " + utf8);
    return out;
}

// Writes a file of a repeatable content through the FAT access library.
void write_file(FatFs& fs, const std::string& path, size_t bytes) {
    FIL f;
    // FA_CREATE_ALWAYS replaces any file already at the path.
    if (!fs.OpenFile(path, f, FA_WRITE | FA_CREATE_ALWAYS)) throw std::runtime_error("cannot create " + path);
    // The pattern is seeded with the length, so two files of the same size get the same bytes.
    std::vector<uint8_t> data = fixtures::pattern(bytes, static_cast<uint32_t>(bytes));
    // A zero size skips WriteFile and counts as written, which leaves an empty file.
    const bool written = bytes == 0 || fs.WriteFile(f, data.data(), static_cast<unsigned>(bytes));
    // The file is closed before the error is thrown, so the handle is released on both paths.
    fs.CloseFile(f);
    if (!written) throw std::runtime_error("cannot write " + path);
}

}  // namespace

const std::vector<Damage>& damages() {
    // Each entry holds the case name, the make function, the findings expected on the floppy and
    // the findings expected in the table. "/N" and "entry N" are filled in later by numbered().
    static const std::vector<Damage> all = {
        {"two files cross-linked",
         [](PreparedDrive& d, int n) {
             three_files(d, n);
             // B's entry now starts at A's first cluster, so both files share one chain. B's own
             // old cluster is then owned by no entry, which gives the FAT "lost" finding.
             set_entry_cluster(d, root_entry(d, n, "B       TXT"), first_cluster(d, root_entry(d, n, "A       TXT")));
         },
         {{"/N/B.TXT", "cross-link"}, {"FAT", "lost"}},
         {}},
        {"a chain that loops",
         [](PreparedDrive& d, int n) {
             three_files(d, n);
             uint32_t c = first_cluster(d, root_entry(d, n, "C       BIN"));
             // This takes C.BIN's three clusters as c, c+1 and c+2, the contiguous run a fresh
             // floppy gets. Their last link now points back to c, which closes a loop.
             set_fat(d, n, c + 2, c);
         },
         {{"/N/C.BIN", "loop"}},
         {}},
        {"a lost cluster",
         [](PreparedDrive& d, int n) {
             three_files(d, n);
             // Cluster 100 is marked end of chain (0xFFF in FAT12), but no entry reaches it.
             set_fat(d, n, 100, 0xFFF);
         },
         {{"FAT", "lost"}},
         {}},
        {"a chain cut short",
         [](PreparedDrive& d, int n) {
             three_files(d, n);
             // C.BIN's chain is now one cluster long against a size of 1536 bytes, and its other
             // two clusters become lost.
             set_fat(d, n, first_cluster(d, root_entry(d, n, "C       BIN")), 0xFFF);
         },
         {{"/N/C.BIN", "size"}, {"FAT", "lost"}},
         {}},
        {"a size too big for its chain",
         [](PreparedDrive& d, int n) {
             three_files(d, n);
             // Byte 28 holds the 32-bit size. A size of 1,000,000 bytes needs far more than
             // A.TXT's one cluster.
             fixtures::write_bytes(d.image(), root_entry(d, n, "A       TXT") + 28, le(1000000, 4));
         },
         {{"/N/A.TXT", "size"}},
         {}},
        {"a second FAT copy that differs",
         [](PreparedDrive& d, int n) {
             three_files(d, n);
             // Only the second copy is written, so the two FATs differ at cluster 100 alone.
             fixtures::set_fat12_entry(d.image(), base(d, n) + kFat2 * 512, 100, 0xFFF);
         },
         {{"FAT", "fat-copies"}},
         {}},
        {"a folder that contains itself",
         [](PreparedDrive& d, int n) {
             // One mmd call creates DIR and then DIR/SUB, in argument order.
             d.mtools("mmd", n, "::/DIR ::/DIR/SUB");
             put_file(d, n, "DIR/SUB/F.TXT", 10);
             uint32_t dir = first_cluster(d, root_entry(d, n, "DIR        "));
             // SUB's entry sits in DIR's first cluster, which is one 512-byte sector. Pointing
             // that entry at DIR's own cluster makes a walk into SUB enter DIR again.
             set_entry_cluster(d, entry_at(d, cluster_at(d, n, dir), 512, "SUB        "), dir);
         },
         // SUB's own cluster and F.TXT's are lost with it.
         {{"/N/DIR/SUB", "folder-loop"}, {"FAT", "lost"}},
         {}},
        {"an invalid short name",
         [](PreparedDrive& d, int n) {
             three_files(d, n);
             // Overwrites the first three name bytes, so "B       TXT" reads "B?D     TXT" and the
             // reported path becomes B?D.TXT.
             fixtures::write_bytes(d.image(), root_entry(d, n, "B       TXT"), {'B', '?', 'D'});
         },
         {{"/N/B?D.TXT", "name"}},
         {}},
        {"two entries of one name",
         [](PreparedDrive& d, int n) {
             three_files(d, n);
             // Changing the first byte from B to A makes the folder hold two entries named "A
             // TXT".
             fixtures::write_bytes(d.image(), root_entry(d, n, "B       TXT"), {'A'});
         },
         {{"/N/A.TXT", "duplicate"}},
         {}},
        {"a chain into a free cluster",
         [](PreparedDrive& d, int n) {
             three_files(d, n);
             uint32_t c = first_cluster(d, root_entry(d, n, "C       BIN"));
             // The second cluster now links to cluster 1000, which is free.
             set_fat(d, n, c + 1, 1000);  // the third cluster is left lost
         },
         {{"/N/C.BIN", "chain-free"}, {"FAT", "lost"}},
         {}},
        {"a long name with a wrong checksum",
         [](PreparedDrive& d, int n) {
             put_file(d, n, "A long file name.txt", 10);
             // The 20-character name gets two long-name entries, at e - 64 and e - 32, just before
             // its short entry.
             const uint64_t e = root_entry(d, n, "ALONGF~1TXT");
             // Both long-name entries before it carry the checksum at byte 13.
             for (uint64_t at : {e - 64, e - 32}) {
                 uint8_t sum = fixtures::read_bytes(d.image(), at + 13, 1)[0];
                 // Adding one to both checksums keeps the two pieces equal to each other but makes
                 // them disagree with the short name. The value wraps from 255 to 0.
                 fixtures::write_bytes(d.image(), at + 13, {static_cast<uint8_t>(sum + 1)});
             }
         },
         {{"/N/ALONGF~1.TXT", "long-name"}},
         {}},
        {"a bad media byte",
         [](PreparedDrive& d, int n) {
             // Offset 21 is taken relative to the floppy's base, as are the heads of both FAT
             // copies.
             three_files(d, n);
             // In the boot sector and at the head of both FATs.
             for (uint64_t at : {uint64_t(21), kFat1 * 512, kFat2 * 512})
                 fixtures::write_bytes(d.image(), base(d, n) + at, {0x12});
         },
         {{"boot sector", "boot-sector"}, {"FAT", "fat-media"}},
         {}},
        {"a boot sector with no sector size",
         [](PreparedDrive& d, int n) {
             three_files(d, n);
             // Offset 11 is the 16-bit bytes-per-sector field.
             fixtures::write_bytes(d.image(), base(d, n) + 11, {0, 0});
         },
         {{"boot sector", "boot-sector"}},
         {}},
        {"sizes too big, of a Western and a Japanese name",
         [](PreparedDrive& d, int n) {
             put_file(d, n, "café.txt", 10);  // the short name CAF\x90.TXT, in code page 850
             {
                 FatFs fs;
                 // Opens the drive and writes under "/n", passing every Japanese component as code
                 // page 932 bytes.
                 if (!fs.OpenDisk("E")) throw std::runtime_error("cannot open E:");
                 const std::string root = "/" + std::to_string(n);
                 if (!fs.MakeDirectory(root + cp932("/写真"))) throw std::runtime_error("cannot make a folder");
                 write_file(fs, root + cp932("/写真/夏の海.jpg"), 600);
                 fs.CloseDisk();
             }
             // 写真 is four bytes in code page 932, so seven blanks pad it to the 11-byte short
             // name.
             const uint64_t folder = root_entry(d, n, (cp932("写真") + "       ").c_str());
             const uint64_t photo =
                 entry_at(d, cluster_at(d, n, first_cluster(d, folder)), 512, (cp932("夏の海") + "  JPG").c_str());
             // The 10-byte file has one cluster and the 600-byte photo has two, so a size of
             // 100,000 is too big for both.
             for (uint64_t e : {root_entry(d, n, "CAF\x90    TXT"), photo})
                 fixtures::write_bytes(d.image(), e + 28, le(100000, 4));
         },
         {{"/N/caf%90.txt", "size"}, {"/N/写真/夏の海.jpg", "size"}},
         {}},
        {"a chain into a cluster marked bad",
         [](PreparedDrive& d, int n) {
             three_files(d, n);
             // 0xFF7 is the FAT12 mark for a bad cluster. Here the second cluster of C.BIN links
             // into it.
             set_fat(d, n, first_cluster(d, root_entry(d, n, "C       BIN")) + 1, 0xFF7);  // the third is left lost
         },
         {{"/N/C.BIN", "chain-bad"}, {"FAT", "lost"}},
         {}},
        {"a first cluster and a link one past the last cluster",
         [](PreparedDrive& d, int n) {
             three_files(d, n);
             // 2,847 clusters: 2 to 2848.
             set_entry_cluster(d, root_entry(d, n, "A       TXT"), 2849);
             // Cluster 2849 is one past 2848. A.TXT's own cluster and C.BIN's last two clusters
             // are left owned by no entry.
             set_fat(d, n, first_cluster(d, root_entry(d, n, "C       BIN")), 2849);
         },
         {{"/N/A.TXT", "chain-start"}, {"/N/C.BIN", "chain-outside"}, {"FAT", "lost"}},
         {}},
        {"a folder whose entry gives it a size",
         [](PreparedDrive& d, int n) {
             d.mtools("mmd", n, "::/DIR");
             put_file(d, n, "DIR/F.TXT", 10);
             // The entry of a folder normally carries size 0; this case writes 4096 there.
             fixtures::write_bytes(d.image(), root_entry(d, n, "DIR        ") + 28, le(4096, 4));
         },
         {{"/N/DIR", "size"}},
         {}},
        {"the byte 0x7F in a short name",
         [](PreparedDrive& d, int n) {
             three_files(d, n);
             // Byte 1 of the name is a padding blank; replacing it gives the name "B", 0x7F,
             // "TXT".
             fixtures::write_bytes(d.image(), root_entry(d, n, "B       TXT") + 1, {0x7F});
         },
         {{"/N/B%7F.TXT", "name"}},
         {}},
        {"a long name whose first piece lost the mark of the name's end",
         [](PreparedDrive& d, int n) {
             put_file(d, n, "A long file name.txt", 10);
             // The entry at e - 64 is the piece stored first, which holds the end of the name. Its
             // order byte 0x42 is piece 2 with the 0x40 last-piece flag; 0x02 keeps the number and
             // clears the flag.
             fixtures::write_bytes(d.image(), root_entry(d, n, "ALONGF~1TXT") - 64, {0x02});  // was 0x42
         },
         {{"/N", "long-name"}},
         {}},
        {"a long name missing its first piece",
         [](PreparedDrive& d, int n) {
             put_file(d, n, "A long file name.txt", 10);
             // The entry at e - 32 holds the start of the name. 0xE5 marks it deleted, so the name
             // lacks its first piece, and the finding falls on the folder.
             fixtures::write_bytes(d.image(), root_entry(d, n, "ALONGF~1TXT") - 32, {0xE5});
         },
         {{"/N", "long-name"}},
         {}},
        {"a table entry that overlaps the next",
         [](PreparedDrive& d, int n) {
             three_files(d, n);
             // The next floppy's entry starts where this one does.
             MyPartitionTable pt;
             if (!pt.OpenDisk("E")) throw std::runtime_error("cannot open E:");
             const uint64_t table = pt.pt_sector() * 512;
             pt.CloseDisk();
             // Table entries are 12 bytes long and start at byte 20 of the table. Floppy n's start
             // sector goes into the start field of entry n + 1; for n = 2 that is table + 56. This
             // is why a table case needs a floppy after it.
             fixtures::write_bytes(d.image(), table + 20 + 12 * uint64_t(n + 1), le(d.start_sector(n), 4));
         },
         {},
         {{"entry N", "table"}}},
    };
    return all;
}

void fill_with_mtools(PreparedDrive& d, int n) {
    // Builds thirteen quoted paths, "Deep folders" and then level 1 to level 12, each nested in
    // the one before. A single mmd call therefore creates every parent before its child.
    std::string deep = "::/Deep folders";
    std::string folders = "'" + deep + "'";
    for (int level = 1; level <= 12; ++level) {
        deep += "/level " + std::to_string(level);
        folders += " '" + deep + "'";
    }
    d.mtools("mmd", n, folders + " '::/写真'");
    // substr(3) drops the "::/" prefix, because put_file adds "::/" itself.
    put_file(d, n, deep.substr(3) + "/bottom.txt", 700);
    put_file(d, n, "A long file name with spaces.txt", 3000);
    put_file(d, n, "写真/夏の海.jpg", 5000);
    put_file(d, n, "日本語の名前.txt", 10);
    put_file(d, n, "café.txt", 513);  // a short name of code page 850: CAF\x90.TXT
    put_file(d, n, "Müller.doc", 1024);
    put_file(d, n, "EMPTY.TXT", 0);
    // The last file takes every cluster left.
    const std::optional<uint64_t> free_bytes = fixtures::mdir_free_bytes(d.mtools("mdir", n, "::/"));
    // A failed parse or zero free bytes throws, since the last file could not then fill the
    // floppy.
    if (!free_bytes || *free_bytes == 0) throw std::runtime_error("mdir says no bytes free");
    // The file is given exactly the free byte count, so no cluster is left free.
    put_file(d, n, "the rest.bin", *free_bytes);
}

void fill_with_fatfs(PreparedDrive& d, int n) {
    FatFs fs;
    if (!fs.OpenDisk("E")) throw std::runtime_error("cannot open E:");
    const std::string root = "/" + std::to_string(n);
    auto write = [&fs](const std::string& path, size_t bytes) { write_file(fs, path, bytes); };
    // Parents come first because each MakeDirectory needs its parent to exist.
    for (const char* folder : {"/docs", "/docs/old letters", "/docs/old letters/1999"})
        if (!fs.MakeDirectory(root + folder)) throw std::runtime_error(std::string("cannot make ") + folder);
    if (!fs.MakeDirectory(root + cp932("/写真"))) throw std::runtime_error("cannot make a Japanese folder");
    write(root + "/README.TXT", 1200);
    // 4097 bytes is 8 clusters and one byte, so the file takes 9 clusters.
    write(root + "/docs/old letters/1999/A letter to a friend.txt", 4097);
    write(root + cp932("/写真/蕁麻.txt"), 512);  // 蕁 leads with 0xE5, stored as 0x05
    write(root + cp932("/蕁"), 10);
    // A zero-length file, written with no WriteFile call.
    write(root + "/empty", 0);
    fs.CloseDisk();
}

std::vector<Finding> numbered(const std::vector<Finding>& findings, int n) {
    std::vector<Finding> out;
    // f is taken by value, so the caller's findings stay unchanged.
    for (Finding f : findings) {
        for (const char* marker : {"/N", "entry N"}) {
            size_t at = f.where.find(marker);
            // Replaces only the 'N' inside the first match of the marker. For n = 3, "/N/B.TXT"
            // becomes "/3/B.TXT" and "entry N" becomes "entry 3".
            if (at != std::string::npos) f.where.replace(at + std::string(marker).find('N'), 1, std::to_string(n));
        }
        // Only paths that start with '/' get "E:", giving "E:/3/B.TXT". "FAT" and "boot sector"
        // stay as they are.
        if (f.where.rfind("/", 0) == 0) f.where = "E:" + f.where;
        out.push_back(f);
    }
    // Sorted like the output of findings(), so comparing the two does not depend on report order.
    std::sort(out.begin(), out.end());
    return out;
}

// Any non-empty result from drive.fsck counts as damage found.
bool fsck_finds_damage(PreparedDrive& drive, int n) { return !drive.fsck(n).empty(); }

}  // namespace floppy_cases
