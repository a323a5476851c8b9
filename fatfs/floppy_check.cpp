// The read-only check of a prepared drive's table and of its FAT12 floppies.
// It reads the boot sector, the FAT copies and every folder, and follows
// every chain once; file data are never read.
#include "floppy_check.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

#include "platform.h"

namespace fat_check {
namespace {

// ---- Little-endian fields over byte buffers --------------------------------

uint16_t ld16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t ld32(const uint8_t* p) { return ld16(p) | static_cast<uint32_t>(ld16(p + 2)) << 16; }

// Boot sector fields, named as the FAT on-disk format names them.
constexpr size_t BPB_BytsPerSec = 11;
constexpr size_t BPB_SecPerClus = 13;
constexpr size_t BPB_RsvdSecCnt = 14;
constexpr size_t BPB_NumFATs = 16;
constexpr size_t BPB_RootEntCnt = 17;
constexpr size_t BPB_TotSec16 = 19;
constexpr size_t BPB_Media = 21;
constexpr size_t BPB_FATSz16 = 22;
constexpr size_t BPB_TotSec32 = 32;
constexpr size_t BS_BootSig = 38;
constexpr size_t BS_VolLab = 43;
constexpr size_t BS_Signature = 510;

// Directory entry fields.
constexpr size_t DIR_Name = 0;
constexpr size_t DIR_Attr = 11;
constexpr size_t DIR_NTRes = 12;
constexpr size_t DIR_FstClusLO = 26;
constexpr size_t DIR_FileSize = 28;
constexpr size_t LDIR_Ord = 0;
constexpr size_t LDIR_Chksum = 13;
constexpr size_t SZ_DIRE = 32;

constexpr uint8_t ATTR_VOLUME_ID = 0x08;
constexpr uint8_t ATTR_DIRECTORY = 0x10;
constexpr uint8_t ATTR_LONG_NAME = 0x0F;  // all four low bits: a long-name entry
constexpr uint8_t ATTR_LONG_NAME_MASK = 0x3F;
constexpr uint8_t LAST_LONG_ENTRY = 0x40;   // in LDIR_Ord: the entry that holds the name's end
constexpr uint8_t DELETED = 0xE5;           // DIR_Name[0] of a free entry
constexpr uint8_t KANJI_E5 = 0x05;          // DIR_Name[0] standing for a first byte 0xE5
constexpr uint8_t NTRES_BODY_LOWER = 0x08;  // the name part is shown in lower case
constexpr uint8_t NTRES_EXT_LOWER = 0x10;   // the extension is shown in lower case
constexpr unsigned LFN_UNITS = 13;          // UTF-16 units per long-name entry
constexpr unsigned MAX_LFN_ENTRIES = 20;    // 255 units at most

// FAT12 entry values.
constexpr uint32_t FAT_FREE = 0;
constexpr uint32_t FAT_BAD = 0xFF7;
constexpr uint32_t FAT_END = 0xFF8;  // this and above end a chain
constexpr uint32_t FAT12_LIMIT = 4085;

std::string num(uint64_t v) { return std::to_string(v); }

std::string plural(uint64_t n, const char* one, const char* many) { return grouped(n) + " " + (n == 1 ? one : many); }

// A floppy name (code page 932) as the user reads it: UTF-8 with the %XX
// stand-in, and control characters and "/" spelled the same way, so that a
// damaged name can neither garble the terminal nor pass for a path.
std::string shown(const std::string& cp932) {
    std::string in = host::pc_name_from_floppy(cp932), out;
    for (unsigned char c : in) {
        if (c < 0x20 || c == 0x7F || c == '/') {
            out += '%';
            out += "0123456789ABCDEF"[c >> 4];
            out += "0123456789ABCDEF"[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// UTF-8 of a long name; false for a lone surrogate.
bool utf16_to_utf8(const std::u16string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        uint32_t c = in[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (in[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return false;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return true;
}

// Code page 932 lead and trail bytes of a double-byte character.
bool is_lead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool is_trail(uint8_t c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// The byte of a short name at k, with the stand-in for a first byte 0xE5 undone.
uint8_t name_byte(const uint8_t* e, size_t k) { return k == 0 && e[0] == KANJI_E5 ? DELETED : e[k]; }

// The first character a short name may not hold, or 0 when it is valid.
// Bytes from 0x80 are letters of some code page (932 here, 850 and others
// on Western PCs) and always valid; so is the second byte of a double-byte
// character of code page 932, whatever it is.
uint8_t bad_short_name_char(const uint8_t* e) {
    static const char forbidden[] = "\"*+,./:;<=>?[\\]|";
    if (e[0] == ' ') return ' ';
    for (size_t part : {size_t(0), size_t(8)}) {
        const size_t end = part == 0 ? 8 : 11;
        for (size_t k = part; k < end; ++k) {
            uint8_t c = name_byte(e, k);
            if (is_lead(c) && k + 1 < end && is_trail(e[k + 1])) {
                ++k;
                continue;
            }
            if (c < 0x20 || c == 0x7F || (c < 0x80 && std::strchr(forbidden, c))) return c == 0 ? 0xFF : c;
        }
    }
    return 0;
}

// A short name as "NAME.EXT" in code page 932, lower-cased where DIR_NTRes asks.
std::string short_name_text(const uint8_t* e) {
    std::string out;
    auto put = [&](size_t from, size_t end, bool lower) {
        while (end > from && e[end - 1] == ' ') --end;
        for (size_t k = from; k < end; ++k) {
            uint8_t c = name_byte(e, k);
            if (is_lead(c) && k + 1 < end) {
                out += static_cast<char>(c);
                out += static_cast<char>(e[++k]);
                continue;
            }
            if (lower && c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + 0x20);
            out += static_cast<char>(c);
        }
    };
    put(0, 8, (e[DIR_NTRes] & NTRES_BODY_LOWER) != 0);
    if (e[8] != ' ' || e[9] != ' ' || e[10] != ' ') {
        out += '.';
        put(8, 11, (e[DIR_NTRes] & NTRES_EXT_LOWER) != 0);
    }
    return out;
}

// The checksum of a short name that its long-name entries carry.
uint8_t short_name_sum(const uint8_t* e) {
    uint8_t sum = 0;
    for (size_t i = 0; i < 11; ++i) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + e[i]);
    return sum;
}

// The 13 units of a long-name entry, at their byte offsets.
constexpr size_t LFN_OFFSETS[LFN_UNITS] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

// A media byte of the FAT format.
bool is_media(uint8_t m) { return m == 0xF0 || m >= 0xF8; }

bool is_dot_name(const uint8_t* e, bool two) {
    static const uint8_t dot[11] = {'.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    static const uint8_t dotdot[11] = {'.', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    return std::memcmp(e, two ? dotdot : dot, 11) == 0;
}

// Runs of cluster numbers as "57-59, 100", the first few of them.
std::string runs_of(const std::vector<uint32_t>& clusters) {
    std::string out;
    size_t shown_runs = 0;
    for (size_t i = 0; i < clusters.size();) {
        size_t j = i;
        while (j + 1 < clusters.size() && clusters[j + 1] == clusters[j] + 1) ++j;
        if (shown_runs == 8) return out + ", ...";
        if (!out.empty()) out += ", ";
        out += num(clusters[i]);
        if (j > i) out += "-" + num(clusters[j]);
        ++shown_runs;
        i = j + 1;
    }
    return out;
}

// ---- One floppy ------------------------------------------------------------

class FloppyChecker {
public:
    FloppyChecker(const ReadBytes& read, uint64_t slot_bytes, const std::string& root_path, FloppyReport& report)
        : read_(read), slot_bytes_(slot_bytes), root_path_(root_path), r_(report) {}

    void run() {
        if (!load_boot_sector()) return;
        if (!load_fats_and_root()) return;
        r_.mounted = true;
        check_fat_head();
        compare_fat_copies();
        walk();
        count_clusters();
    }

private:
    // One folder met by the walk.
    struct Folder {
        uint32_t first;                  // its first cluster; 0 for the root
        int parent;                      // index of its parent folder; -1 for the root
        std::string path;                // as the user reads it: "/3/GAMES"
        std::vector<uint32_t> clusters;  // its chain, as far as it goes
    };

    // One long-name entry.
    struct Piece {
        unsigned n;            // its position in the name, from 1
        bool last;             // it holds the name's end, and comes first
        uint8_t sum;           // the checksum of the short name it belongs to
        std::u16string units;  // its part of the name, up to the end mark or the padding
    };
    // The long-name entries met since the last entry of another kind: a
    // whole long name for the short entry that follows, or pieces of one.
    using LongName = std::vector<Piece>;

    // A finding about the file or folder at path.
    void add(const std::string& path, const char* kind, const std::string& what,
             std::optional<uint32_t> cluster = std::nullopt) {
        r_.problems.push_back({path, kind, what, path, cluster});
    }
    // A finding about a place of the volume: "boot sector", "FAT".
    void add_place(const char* place, const char* kind, const std::string& what,
                   std::optional<uint32_t> cluster = std::nullopt) {
        r_.problems.push_back({place, kind, what, std::string(), cluster});
    }

    bool read(uint64_t offset, void* buffer, size_t count) {
        return offset <= slot_bytes_ && count <= slot_bytes_ - offset && read_(offset, buffer, count);
    }

    // Validates the boot sector's fields; true when they describe a FAT12
    // volume inside the slot, with the layout worked out.
    bool load_boot_sector() {
        uint8_t b[512];
        if (slot_bytes_ < sizeof b) {
            add_place("boot sector", "boot-sector", "the slot holds only " + plural(slot_bytes_, "byte", "bytes"));
            return false;
        }
        if (!read(0, b, sizeof b)) {
            add_place("boot sector", "unreadable", "cannot be read");
            return false;
        }
        label_from_boot_ = boot_label(b);
        r_.label = label_from_boot_;
        bool ok = true;
        auto bad = [&](const std::string& what, bool fatal) {
            add_place("boot sector", "boot-sector", what);
            if (fatal) ok = false;
        };
        bps_ = ld16(b + BPB_BytsPerSec);
        if (bps_ != 512 && bps_ != 1024 && bps_ != 2048 && bps_ != 4096)
            bad("bytes per sector " + num(bps_) + ", must be 512, 1024, 2048 or 4096", true);
        spc_ = b[BPB_SecPerClus];
        if (spc_ == 0 || (spc_ & (spc_ - 1)) != 0)
            bad("sectors per cluster " + num(spc_) + ", must be a power of two from 1 to 128", true);
        else if (ok && spc_ * bps_ > 32768)
            bad("clusters of " + grouped(spc_ * bps_) + " bytes, more than 32,768", true);
        rsvd_ = ld16(b + BPB_RsvdSecCnt);
        if (rsvd_ == 0) bad("reserved sectors 0, must be at least 1", true);
        nfats_ = b[BPB_NumFATs];
        if (nfats_ == 0) bad("FAT count 0, must be at least 1", true);
        fatsz_ = ld16(b + BPB_FATSz16);
        if (fatsz_ == 0) bad("FAT size 0 sectors", true);
        root_entries_ = ld16(b + BPB_RootEntCnt);
        if (root_entries_ == 0) bad("root folder entries 0, a FAT12 volume needs some", true);
        total_ = ld16(b + BPB_TotSec16);
        if (total_ == 0) total_ = ld32(b + BPB_TotSec32);
        if (total_ == 0) bad("total sectors 0", true);
        if (!is_media(b[BPB_Media]))
            bad("media byte " + hex(b[BPB_Media], 2) + ", must be 0xF0 or 0xF8 to 0xFF", false);
        if (b[BS_Signature] != 0x55 || b[BS_Signature + 1] != 0xAA)
            bad("signature " + hex(b[BS_Signature], 2) + " " + hex(b[BS_Signature + 1], 2) +
                    " at its end, must be 0x55 0xAA",
                false);
        if (!ok) return false;

        root_sectors_ = (root_entries_ * SZ_DIRE + bps_ - 1) / bps_;
        const uint64_t meta = rsvd_ + uint64_t(nfats_) * fatsz_ + root_sectors_;
        if (uint64_t(total_) * bps_ > slot_bytes_) {
            bad("total sectors " + grouped(total_) + " (" + grouped(uint64_t(total_) * bps_) +
                    " bytes) reach past the end of its slot (" + grouped(slot_bytes_) + " bytes)",
                true);
        } else if (meta >= total_ || (total_ - meta) / spc_ == 0) {
            bad("its reserved sectors, FATs and root folder (" + grouped(meta) + " sectors) leave no cluster in its " +
                    grouped(total_) + " sectors",
                true);
        } else {
            const uint64_t clusters = (total_ - meta) / spc_;
            fat_bytes_ = ((clusters + 2) * 3 + 1) / 2;
            if (clusters >= FAT12_LIMIT)
                bad(grouped(clusters) + " clusters, too many for FAT12 (at most 4,084)", true);
            else if (fat_bytes_ > uint64_t(fatsz_) * bps_)
                bad("FAT size " + plural(fatsz_, "sector", "sectors") + ", too small for its " +
                        plural(clusters, "cluster", "clusters"),
                    true);
            n_fatent_ = static_cast<uint32_t>(clusters) + 2;
            data_start_ = meta;
        }
        if (!ok) return false;
        r_.clusters = n_fatent_ - 2;
        r_.cluster_bytes = spc_ * bps_;
        return true;
    }

    // The boot sector's label field, when it holds one.
    static std::string boot_label(const uint8_t* b) {
        if (b[BS_BootSig] != 0x29) return std::string();
        std::string label(reinterpret_cast<const char*>(b + BS_VolLab), 11);
        while (!label.empty() && (label.back() == ' ' || label.back() == '\0')) label.pop_back();
        if (label.empty() || label == "NO NAME" || label.find('\0') != std::string::npos) return std::string();
        return shown(label);
    }

    bool load_fats_and_root() {
        fats_.assign(nfats_, std::vector<uint8_t>(fat_bytes_ + 1, 0));
        for (unsigned k = 0; k < nfats_; ++k) {
            if (!read((rsvd_ + uint64_t(k) * fatsz_) * bps_, fats_[k].data(), fat_bytes_)) {
                add_place("FAT", "unreadable", "copy " + num(k + 1) + " cannot be read");
                if (k == 0) return false;
                fats_[k] = fats_[0];
            }
        }
        root_.assign(root_sectors_ * size_t(bps_), 0);
        if (!read((rsvd_ + uint64_t(nfats_) * fatsz_) * bps_, root_.data(), root_.size())) {
            add(root_path_, "unreadable", "the root folder cannot be read");
            return false;
        }
        root_.resize(root_entries_ * SZ_DIRE);
        return true;
    }

    uint32_t fat(uint32_t c, unsigned copy = 0) const {
        const uint8_t* p = fats_[copy].data() + c + c / 2;
        const uint16_t v = ld16(p);
        return c & 1 ? v >> 4 : v & 0xFFF;
    }

    bool in_data(uint32_t c) const { return c >= 2 && c < n_fatent_; }

    // The FAT's first entry repeats a media byte; the copies are compared
    // with the first one apart.
    void check_fat_head() {
        const uint8_t media = fats_[0][0];
        if (!is_media(media))
            add_place("FAT", "fat-media",
                "its first entry holds the media byte " + hex(media, 2) + ", must be 0xF0 or 0xF8 to 0xFF");
    }

    void compare_fat_copies() {
        for (unsigned k = 1; k < nfats_; ++k) {
            uint32_t differing = 0, first = 0;
            for (uint32_t c = 0; c < n_fatent_; ++c) {
                if (fat(c, k) == fat(c)) continue;
                if (differing++ == 0) first = c;
            }
            if (differing)
                add_place("FAT", "fat-copies",
                    "copy " + num(k + 1) + " differs from copy 1 in " + plural(differing, "entry", "entries") +
                        ", the first for cluster " + num(first),
                    first);
        }
    }

    // Follows the chain that starts at first for the entry at path, claiming
    // its clusters; every cluster is claimed once, so no chain is followed
    // without end. The clusters claimed go to out; true when the chain ends
    // with an end marker.
    bool follow(uint32_t first, const std::string& path, std::vector<uint32_t>* out, uint32_t& length) {
        length = 0;
        if (!in_data(first)) {
            add(path, "chain-start",
                "its chain starts at cluster " + num(first) + ", outside the data area (2 to " + num(n_fatent_ - 1) +
                    ")",
                first);
            return false;
        }
        if (fat(first) == FAT_FREE) {
            add(path, "chain-free", "its chain starts at cluster " + num(first) + ", which is marked free", first);
            return false;
        }
        const int self = static_cast<int>(owner_paths_.size());
        owner_paths_.push_back(path);
        for (uint32_t c = first;;) {
            if (owner_[c] == self) {
                add(path, "loop", "its chain loops back to cluster " + num(c), c);
                return false;
            }
            if (owner_[c] >= 0) {
                add(path, "cross-link",
                    "cluster " + num(c) + " of its chain belongs to " + owner_paths_[owner_[c]] +
                        " too (cross-linked)",
                    c);
                return false;
            }
            owner_[c] = self;
            ++length;
            if (out) out->push_back(c);
            const uint32_t next = fat(c);
            if (next >= FAT_END) return true;
            if (next == FAT_BAD) {
                add(path, "chain-bad", "cluster " + num(c) + " of its chain is marked bad", c);
                return false;
            }
            if (!in_data(next)) {
                add(path, "chain-outside",
                    "its chain links cluster " + num(c) + " to " + num(next) + ", outside the data area (2 to " +
                        num(n_fatent_ - 1) + ")",
                    c);
                return false;
            }
            if (fat(next) == FAT_FREE) {
                add(path, "chain-free",
                    "its chain links cluster " + num(c) + " to cluster " + num(next) + ", which is marked free", c);
                return false;
            }
            c = next;
        }
    }

    // The folder's entries: the root's fixed area, or its clusters read in
    // runs of neighbours. A cluster that cannot be read is reported and
    // taken for free entries, so that the entries after it are still read;
    // head_unread then tells that the first one was such a cluster.
    std::vector<uint8_t> entries_of(const Folder& f, bool& head_unread) {
        head_unread = false;
        if (f.parent < 0) return root_;
        const size_t cb = size_t(spc_) * bps_;
        std::vector<uint8_t> bytes(f.clusters.size() * cb, 0);
        for (size_t i = 0; i < f.clusters.size();) {
            size_t j = i + 1;
            while (j < f.clusters.size() && f.clusters[j] == f.clusters[j - 1] + 1) ++j;
            const uint64_t at = (data_start_ + uint64_t(f.clusters[i] - 2) * spc_) * bps_;
            if (!read(at, bytes.data() + i * cb, (j - i) * cb)) {
                // One by one, to tell which of them fail.
                for (size_t k = i; k < j; ++k) {
                    const uint64_t one = (data_start_ + uint64_t(f.clusters[k] - 2) * spc_) * bps_;
                    if (read(one, bytes.data() + k * cb, cb)) continue;
                    add(f.path, "unreadable", "its cluster " + num(f.clusters[k]) + " cannot be read", f.clusters[k]);
                    std::fill_n(bytes.begin() + static_cast<long>(k * cb), cb, DELETED);
                    if (k == 0) head_unread = true;
                }
            }
            i = j;
        }
        return bytes;
    }

    // The name a user knows an entry by: its long name when it has one that
    // a floppy name can hold, else its short name.
    std::string display_name(const uint8_t* e, const std::u16string* lfn) {
        if (lfn) {
            std::string utf8, cp932;
            bool usable = !lfn->empty() && utf16_to_utf8(*lfn, utf8) && host::utf8_to_cp932(utf8, cp932);
            for (char16_t u : *lfn)
                if (u < 0x20 || u == '/' || u == '\\') usable = false;
            if (usable) return shown(cp932);
        }
        return shown(short_name_text(e));
    }

    // A long name or a piece of one as a finding quotes it: in quotes, or
    // by its length where a floppy name cannot hold it.
    static std::string quoted(const std::u16string& units) {
        std::string utf8, cp932;
        if (utf16_to_utf8(units, utf8) && host::utf8_to_cp932(utf8, cp932)) return "\"" + shown(cp932) + "\"";
        return "of " + plural(units.size(), "character", "characters");
    }

    // The text the pieces spell, in the order of their positions.
    static std::u16string spelled(const LongName& ln) {
        std::vector<const Piece*> order;
        for (const Piece& p : ln) order.push_back(&p);
        std::stable_sort(order.begin(), order.end(), [](const Piece* a, const Piece* b) { return a->n < b->n; });
        std::u16string out;
        for (const Piece* p : order) out += p->units;
        return out;
    }

    // True when the pieces are one whole name: the first holds its end and
    // names their count, and they count down to 1 with one checksum.
    static bool whole(const LongName& ln) {
        if (ln.empty() || !ln[0].last || ln[0].n != ln.size()) return false;
        for (size_t i = 0; i < ln.size(); ++i)
            if (ln[i].n != ln[0].n - i || ln[i].sum != ln[0].sum) return false;
        return true;
    }

    // Pieces of a long name that no short entry takes, reported with their
    // text and what they stand before; then forgotten.
    void orphan(LongName& ln, const std::string& folder, const std::string& before) {
        if (ln.empty()) return;
        const bool one = ln.size() == 1;
        add(folder, "long-name",
            std::string(one ? "the long name piece " : "the long name pieces ") + quoted(spelled(ln)) + " before " +
                before + (one ? " belongs" : " belong") + " to no entry");
        ln.clear();
    }

    void scan(size_t index) {
        // The folder is copied: scanning adds folders to the vector.
        const Folder f = folders_[index];
        const bool root = f.parent < 0;
        bool head_unread = false;
        const std::vector<uint8_t> bytes = entries_of(f, head_unread);
        std::set<std::string> short_names;
        std::set<std::u16string> long_names;
        LongName ln;
        std::vector<size_t> children;
        bool dots_seen[2] = {false, false};
        for (size_t at = 0, slot = 0; at + SZ_DIRE <= bytes.size(); at += SZ_DIRE, ++slot) {
            const uint8_t* e = bytes.data() + at;
            if (e[DIR_Name] == 0) break;  // the end of the folder
            if (e[DIR_Name] == DELETED) {
                orphan(ln, f.path, "a deleted entry");
                continue;
            }
            const uint8_t attr = e[DIR_Attr];
            if ((attr & ATTR_LONG_NAME_MASK) == ATTR_LONG_NAME) {
                gather(ln, e, f.path);
                continue;
            }
            if (attr & ATTR_VOLUME_ID) {
                orphan(ln, f.path, "the volume label");
                if (root && !label_found_) {
                    label_found_ = true;
                    std::string label(reinterpret_cast<const char*>(e), 11);
                    while (!label.empty() && (label.back() == ' ' || label.back() == '\0')) label.pop_back();
                    r_.label = label.empty() ? label_from_boot_ : shown(label);
                }
                continue;
            }
            const bool dir = (attr & ATTR_DIRECTORY) != 0;
            const uint32_t first = ld16(e + DIR_FstClusLO);
            if (e[0] == '.' && (is_dot_name(e, false) || is_dot_name(e, true))) {
                orphan(ln, f.path, e[1] == '.' ? "the '..' entry" : "the '.' entry");
                check_dot(f, e, slot, dots_seen);
                continue;
            }
            // A complete long name whose checksum is its short name's belongs to it.
            const std::u16string* lfn = nullptr;
            std::u16string name_units;
            if (!whole(ln)) {
                orphan(ln, f.path, shown(short_name_text(e)));
            } else if (ln[0].sum != short_name_sum(e)) {
                add(f.path + "/" + display_name(e, nullptr), "long-name",
                    "the long name " + quoted(spelled(ln)) + " before it does not belong to it (checksum " +
                        hex(ln[0].sum, 2) + ", its short name gives " + hex(short_name_sum(e), 2) + ")");
                ln.clear();
            } else {
                name_units = spelled(ln);
                lfn = &name_units;
                ln.clear();
            }
            const std::string path = f.path + "/" + display_name(e, lfn);
            if (const uint8_t c = bad_short_name_char(e)) {
                std::string ch = c >= 0x21 && c < 0x7F ? std::string("'") + static_cast<char>(c) + "'"
                                 : c == ' '            ? std::string("a leading blank")
                                                       : hex(c == 0xFF ? 0 : c, 2);
                add(path, "name",
                    "invalid short name \"" + shown(std::string(reinterpret_cast<const char*>(e), 11)) + "\": " + ch +
                        " is not allowed");
            }
            if (!short_names.insert(std::string(reinterpret_cast<const char*>(e), 11)).second)
                add(path, "duplicate",
                    "a second entry of the short name " + shown(short_name_text(e)) + " in " + f.path);
            if (lfn) {
                std::u16string folded;
                for (char16_t u : *lfn) folded += (u >= 'a' && u <= 'z') ? static_cast<char16_t>(u - 0x20) : u;
                if (!long_names.insert(folded).second)
                    add(path, "duplicate", "a second entry of this long name in " + f.path);
            }
            if (dir) {
                ++r_.folders;
                if (const uint32_t size = ld32(e + DIR_FileSize))
                    add(path, "size", "a folder, but its entry gives it the size " + plural(size, "byte", "bytes") +
                                          " (a folder's is 0)");
                if (first == 0) {
                    add(path, "chain-start", "a folder with no cluster (it would be the root folder again)");
                    continue;
                }
                if (in_data(first) && owner_[first] >= 0) {
                    const int back = ancestor_with(index, first);
                    if (back >= 0) {
                        add(path, "folder-loop",
                            "is " + folders_[back].path + " itself, a folder inside itself (not followed)");
                        continue;
                    }
                }
                Folder child{first, static_cast<int>(index), path, {}};
                uint32_t length = 0;
                follow(first, path, &child.clusters, length);
                if (!child.clusters.empty()) {
                    children.push_back(folders_.size());
                    folders_.push_back(std::move(child));
                }
            } else {
                ++r_.files;
                check_file(e, path);
            }
        }
        orphan(ln, f.path, "the end of the folder");
        if (!root && !head_unread && (!dots_seen[0] || !dots_seen[1]))
            add(f.path, "dot-entry",
                std::string("its ") +
                    (!dots_seen[0] && !dots_seen[1] ? "'.' and '..' entries are"
                     : !dots_seen[0]                ? "'.' entry is"
                                                    : "'..' entry is") +
                    " missing at its start");
        // Depth first, in the folder's order.
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending_.push_back(*it);
    }

    // The index of the folder whose first cluster is first among folder
    // index and those above it; -1 when there is none.
    int ancestor_with(size_t index, uint32_t first) const {
        for (int i = static_cast<int>(index); i >= 0; i = folders_[i].parent)
            if (folders_[i].first == first) return i;
        return -1;
    }

    void gather(LongName& ln, const uint8_t* e, const std::string& folder) {
        const uint8_t ord = e[LDIR_Ord];
        Piece piece{ord & 0x3Fu, (ord & LAST_LONG_ENTRY) != 0, e[LDIR_Chksum], {}};
        for (size_t offset : LFN_OFFSETS) {
            const char16_t u = static_cast<char16_t>(ld16(e + offset));
            if (u == 0 || u == 0xFFFF) break;
            piece.units += u;
        }
        if (piece.n == 0 || piece.n > MAX_LFN_ENTRIES) {
            add(folder, "long-name",
                "a long-name entry " + quoted(piece.units) + " with the impossible position " + num(piece.n));
            return;
        }
        // The piece that holds a name's end begins a name.
        if (piece.last) orphan(ln, folder, "another long name");
        ln.push_back(std::move(piece));
    }

    void check_dot(const Folder& f, const uint8_t* e, size_t slot, bool dots_seen[2]) {
        const bool two = e[1] == '.';
        const std::string name = two ? "'..'" : "'.'";
        if (f.parent < 0 || slot != (two ? 1u : 0u)) {
            add(f.path, "dot-entry", "a " + name + " entry out of its place (entry " + num(slot + 1) + ")");
            return;
        }
        dots_seen[two] = true;
        if (!(e[DIR_Attr] & ATTR_DIRECTORY))
            add(f.path, "dot-entry", "its " + name + " entry is not marked as a folder");
        const uint32_t points = ld16(e + DIR_FstClusLO);
        const Folder& target = two ? folders_[f.parent] : f;
        if (points != target.first)
            add(f.path, "dot-entry",
                "its " + name + " entry points to cluster " + num(points) + ", not to " +
                    (two ? "its parent " + target.path : std::string("itself")) + " (cluster " + num(target.first) +
                    ")",
                points);
    }

    void check_file(const uint8_t* e, const std::string& path) {
        const uint32_t first = ld16(e + DIR_FstClusLO);
        const uint32_t size = ld32(e + DIR_FileSize);
        if (first == 0) {
            if (size != 0) add(path, "size", "size " + grouped(size) + " bytes but it has no cluster");
            return;
        }
        uint32_t length = 0;
        if (!follow(first, path, nullptr, length)) return;
        const uint64_t cb = uint64_t(spc_) * bps_;
        const uint64_t needed = (uint64_t(size) + cb - 1) / cb;
        if (needed != length)
            add(path, "size",
                "size " + plural(size, "byte", "bytes") + " but its chain holds " + grouped(length * cb) + " bytes (" +
                    plural(length, "cluster", "clusters") + ")");
    }

    void walk() {
        owner_.assign(n_fatent_, -1);
        folders_.push_back(Folder{0, -1, root_path_, {}});
        r_.folders = 1;
        pending_.push_back(0);
        while (!pending_.empty()) {
            const size_t next = pending_.back();
            pending_.pop_back();
            scan(next);
        }
    }

    void count_clusters() {
        std::vector<uint32_t> lost;
        for (uint32_t c = 2; c < n_fatent_; ++c) {
            const uint32_t v = fat(c);
            if (v == FAT_FREE)
                ++r_.free_clusters;
            else if (v != FAT_BAD && owner_[c] < 0)
                lost.push_back(c);
        }
        if (!lost.empty())
            add_place("FAT", "lost",
                plural(lost.size(), "cluster", "clusters") + " (" + grouped(lost.size() * uint64_t(spc_) * bps_) +
                    " bytes) marked used that no file or folder reaches (lost): " + runs_of(lost),
                lost.front());
    }

    const ReadBytes& read_;
    const uint64_t slot_bytes_;    // bytes of the floppy's slot
    const std::string root_path_;  // "/3"
    FloppyReport& r_;

    uint32_t bps_ = 0;           // bytes per sector
    uint32_t spc_ = 0;           // sectors per cluster
    uint32_t rsvd_ = 0;          // reserved sectors
    uint32_t nfats_ = 0;         // FAT copies
    uint32_t fatsz_ = 0;         // sectors per FAT copy
    uint32_t root_entries_ = 0;  // entries of the root folder
    uint32_t root_sectors_ = 0;  // sectors of the root folder
    uint32_t total_ = 0;         // sectors of the volume
    uint64_t fat_bytes_ = 0;     // bytes of a FAT copy that hold entries
    uint64_t data_start_ = 0;    // first sector of cluster 2
    uint32_t n_fatent_ = 0;      // clusters + 2

    std::vector<std::vector<uint8_t>> fats_;  // every FAT copy, the entries' bytes
    std::vector<uint8_t> root_;               // the root folder's entries
    std::vector<int> owner_;                  // per cluster, the chain that holds it (index into owner_paths_), or -1
    std::vector<std::string> owner_paths_;    // the entry of each chain followed
    std::vector<Folder> folders_;             // every folder met
    std::vector<size_t> pending_;             // folders still to scan
    std::string label_from_boot_;             // the boot sector's label, when it has one
    bool label_found_ = false;                // the root's label entry was met
};

}  // namespace

FloppyReport check_floppy(const ReadBytes& read, uint64_t floppy_bytes, int number, const std::string& drive) {
    FloppyReport report;
    FloppyChecker(read, floppy_bytes, drive + "/" + std::to_string(number), report).run();
    return report;
}

FloppyReport check_floppy(MyPartitionTable& drive, int n) {
    const unsigned s = drive.GetDiskGeometry()->bytes_per_sector;
    const bool in_table = drive.IsValidPartitionTable() && n >= 0 && n < drive.CountEntries();
    if (!in_table || s == 0 || !entry_on_drive(*drive.GetEntry(n), drive.GetDiskSize())) {
        FloppyReport report;
        report.problems.push_back({"entry " + std::to_string(n), "unreadable",
                                   in_table ? "its table entry does not place it on the drive, so it is not read"
                                            : "the table has no floppy " + std::to_string(n),
                                   std::string(), std::nullopt});
        return report;
    }
    const PartitionEntry& entry = *drive.GetEntry(n);
    const uint64_t start = uint64_t(entry.start_sector) * s;
    auto read = [&drive, start](uint64_t offset, void* buffer, size_t count) {
        return count <= UINT_MAX && drive.DiskRead(start + offset, buffer, static_cast<unsigned>(count));
    };
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive.GetDriveLetter())));
    return check_floppy(read, uint64_t(entry.sector_count) * s, n, letter ? std::string(1, letter) + ":" : "");
}

unsigned check_floppies(MyPartitionTable& drive, int first, int last, const AfterFloppy& after_each) {
    if (last < first) return 0;
    const unsigned total = static_cast<unsigned>(last - first) + 1;
    unsigned done = 0;
    for (int n = first; n <= last; ++n) {
        const FloppyReport report = check_floppy(drive, n);
        ++done;
        if (after_each && !after_each(FloppyChecked{n, report, done, total})) break;
    }
    return done;
}

}  // namespace fat_check
