// Directories: walking entries, long names, following paths, adding and
// removing entries, and the folder-level calls of the module.
#include <string>
#include <vector>

#include "ff_internal.h"

namespace ff {
namespace {

// Byte offsets of the 13 UTF-16 units in a long-name entry.
constexpr UINT kLfnOffsets[LFN_CHARS] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
// Long-name entries one name may take (255 units).
constexpr UINT kMaxLfnEntries = (FF_MAX_LFN + LFN_CHARS - 1) / LFN_CHARS;

bool is_label(const BYTE* e) {
    BYTE a = e[DIR_Attr] & AM_MASK;
    return (a & AM_VOL) && a != AM_LFN;
}

bool is_dot_entry(const BYTE* e) {
    return e[0] == '.' && (e[1] == ' ' || (e[1] == '.' && e[2] == ' '));
}

// Zeroes every sector of a cluster through the window; the window ends
// holding the cluster's first sector, clean.
FRESULT zero_cluster(FATFS* fs, DWORD clst) {
    FRESULT res = sync_window(fs);
    if (res != FR_OK) return res;
    DWORD sect = clust2sect(fs, clst);
    if (!sect) return FR_INT_ERR;
    for (UINT k = fs->csize; k > 0; --k) {
        std::memset(fs->win, 0, FF_SECTOR_SIZE);
        fs->winsect = sect + k - 1;
        fs->wflag = 1;
        res = sync_window(fs);
        if (res != FR_OK) return res;
    }
    return FR_OK;
}

// True when the long-name entry e is the part of name it claims to be.
bool lfn_part_matches(const Name& nm, const BYTE* e) {
    UINT seq = e[LDIR_Ord] & ~LLE & 0xFF;
    if (seq == 0 || seq > kMaxLfnEntries) return false;
    UINT start = (seq - 1) * LFN_CHARS;
    if ((e[LDIR_Ord] & LLE) && !(nm.lfn_len > start && nm.lfn_len <= start + LFN_CHARS)) return false;
    if (nm.lfn_len < start + 1) return false;
    for (UINT k = 0; k < LFN_CHARS; ++k) {
        WCHAR uc = ld16(e + kLfnOffsets[k]);
        UINT pos = start + k;
        if (pos < nm.lfn_len) {
            if (uni_upper(uc) != uni_upper(nm.lfn[pos])) return false;
        } else {
            return pos > nm.lfn_len || uc == 0;  // the name ends with a NUL unless it fills the entry
        }
    }
    return true;
}

// Copies the units of long-name entry e into buf. For the last entry of a
// name (LLE) len becomes the name's length. False for an entry that cannot
// be part of a name of at most FF_MAX_LFN units.
bool lfn_part_pick(WCHAR* buf, const BYTE* e, UINT& len) {
    UINT seq = e[LDIR_Ord] & ~LLE & 0xFF;
    if (seq == 0 || seq > kMaxLfnEntries) return false;
    bool last = (e[LDIR_Ord] & LLE) != 0;
    UINT start = (seq - 1) * LFN_CHARS;
    UINT end = start + LFN_CHARS;
    for (UINT k = 0; k < LFN_CHARS; ++k) {
        WCHAR uc = ld16(e + kLfnOffsets[k]);
        if (uc == 0) {
            if (!last) return false;  // only the last entry may end the name early
            end = start + k;
            break;
        }
        if (start + k >= FF_MAX_LFN) return false;
        buf[start + k] = uc;
    }
    if (last) {
        if (end == 0) return false;
        len = end;
        buf[end] = 0;
    }
    return true;
}

// Fills the long-name entry for part seq (1-based) of name.
void lfn_part_put(BYTE* e, const Name& nm, UINT seq, bool last, BYTE sum) {
    std::memset(e, 0, SZ_DIRE);
    e[LDIR_Ord] = static_cast<BYTE>(seq | (last ? LLE : 0));
    e[LDIR_Attr] = AM_LFN;
    e[LDIR_Type] = 0;
    e[LDIR_Chksum] = sum;
    UINT start = (seq - 1) * LFN_CHARS;
    for (UINT k = 0; k < LFN_CHARS; ++k) {
        UINT pos = start + k;
        WCHAR uc = pos < nm.lfn_len ? nm.lfn[pos] : (pos == nm.lfn_len ? 0 : 0xFFFF);
        st16(e + kLfnOffsets[k], uc);
    }
    st16(e + LDIR_FstClusLO, 0);
}

// Directory entries a name takes: its long-name entries and its short one.
UINT entries_for(const Name& nm) {
    return (nm.flags & NS_LFN) ? (nm.lfn_len + LFN_CHARS - 1) / LFN_CHARS + 1 : 1;
}

// Looks for lk.name in folder lk.dir, from its first entry. FR_OK with
// lk.dir at the short entry; FR_NO_FILE when it is not there.
FRESULT dir_find(Lookup& lk) {
    Cursor& c = lk.dir;
    FRESULT res = cursor_seek(c, 0);
    if (res != FR_OK) return res;
    const Name& nm = lk.name;
    BYTE ord = 0xFF;   // long-name entry expected next, 0xFF for none
    BYTE sum = 0;      // checksum the current long-name entries carry
    bool same = false; // the current long name equals the wanted one so far
    DWORD first = NO_INDEX;
    // Room for the name, should it be registered: a run of deleted entries.
    UINT need = entries_for(nm);
    UINT run = 0;
    lk.free_index = NO_INDEX;
    for (;;) {
        BYTE* e;
        res = cursor_entry(c, &e);
        if (res != FR_OK) return res;
        if (e[0] == 0) {
            if (lk.free_index == NO_INDEX) lk.free_index = run ? c.index - run : c.index;
            return FR_NO_FILE;
        }
        if (e[0] == DDE) {
            if (++run == need && lk.free_index == NO_INDEX) lk.free_index = c.index + 1 - run;
        } else {
            run = 0;
        }
        BYTE a = e[DIR_Attr] & AM_MASK;
        if (e[0] == DDE || is_label(e)) {
            ord = 0xFF;
        } else if (a == AM_LFN) {
            if (e[LDIR_Ord] & LLE) {
                ord = e[LDIR_Ord] & ~LLE & 0xFF;
                sum = e[LDIR_Chksum];
                same = true;
                first = c.index;
            }
            if (ord != 0xFF && (e[LDIR_Ord] & ~LLE & 0xFF) == ord && e[LDIR_Chksum] == sum) {
                same = same && !(nm.flags & (NS_DOT | NS_RAW)) && lfn_part_matches(nm, e);
                --ord;
            } else {
                ord = 0xFF;
            }
        } else {
            bool chain = ord == 0 && sum == sfn_sum(e);
            lk.lfn_index = chain ? first : NO_INDEX;
            if (chain && same) return FR_OK;
            if (!(nm.flags & NS_LOSS) && std::memcmp(e, nm.sfn, 11) == 0) return FR_OK;
            ord = 0xFF;
        }
        res = cursor_next(c, false);
        if (res != FR_OK) return res;
    }
}

// dir_find for a name as the path spells it: a long name that ends in
// blanks or dots exactly as spelled first (such a name is listed as it is,
// and must be reachable under it), then the name the module makes of it.
FRESULT dir_find_spelled(Lookup& lk) {
    Name& nm = lk.name;
    if (nm.exact_len != nm.lfn_len && !(nm.flags & (NS_DOT | NS_RAW))) {
        const UINT made_len = nm.lfn_len;
        const BYTE made_flags = nm.flags;
        nm.lfn_len = nm.exact_len;
        nm.flags |= NS_LOSS;  // long names only: no short name ends in a blank or a dot
        FRESULT res = dir_find(lk);
        nm.lfn_len = made_len;
        nm.flags = made_flags;
        if (res != FR_NO_FILE) return res;
    }
    return dir_find(lk);
}

// Reads folder entries from c on up to the next entry that can be listed.
// FR_OK with c at its short entry and its long name in buf (len 0 for
// none); FR_NO_FILE at the end of the folder (c.sect becomes 0).
FRESULT dir_read(Cursor& c, WCHAR* buf, UINT& len) {
    BYTE ord = 0xFF;
    BYTE sum = 0;
    UINT name_len = 0;
    bool subdir = c.sclust != 0;
    for (;;) {
        BYTE* e;
        FRESULT res = cursor_entry(c, &e);
        if (res != FR_OK) return res;
        if (e[0] == 0) {
            c.sect = 0;
            return FR_NO_FILE;
        }
        BYTE a = e[DIR_Attr] & AM_MASK;
        if (e[0] == DDE || is_label(e)) {
            ord = 0xFF;
        } else if (a == AM_LFN) {
            if (e[LDIR_Ord] & LLE) {
                ord = e[LDIR_Ord] & ~LLE & 0xFF;
                sum = e[LDIR_Chksum];
            }
            if (ord != 0xFF && (e[LDIR_Ord] & ~LLE & 0xFF) == ord && e[LDIR_Chksum] == sum &&
                lfn_part_pick(buf, e, name_len))
                --ord;
            else
                ord = 0xFF;
        } else if (sfn_usable(e, subdir)) {
            bool named = ord == 0 && sum == sfn_sum(e) && lfn_usable(buf, name_len);
            len = named ? name_len : 0;
            return FR_OK;
        } else {
            ord = 0xFF;
        }
        res = cursor_next(c, false);
        if (res == FR_NO_FILE) c.sect = 0;
        if (res != FR_OK) return res;
    }
}

// Chooses the lowest numeric tail that no short name in the folder has
// taken and puts it into lk.name.sfn.
FRESULT pick_numeric_tail(Lookup& lk) {
    Cursor c = lk.dir;
    FRESULT res = cursor_seek(c, 0);
    if (res != FR_OK) return res;
    std::vector<bool> used(2, false);
    BYTE cand[11];
    for (;;) {
        BYTE* e;
        res = cursor_entry(c, &e);
        if (res != FR_OK) return res;
        if (e[0] == 0) break;
        BYTE a = e[DIR_Attr] & AM_MASK;
        if (e[0] != DDE && a != AM_LFN && !is_label(e) && std::memcmp(e + 8, lk.name.sfn + 8, 3) == 0) {
            // "BODY~n": the digits after the last '~' of the name part.
            UINT end = 8;
            while (end > 0 && e[end - 1] == ' ') --end;
            UINT tilde = end;
            while (tilde > 0 && e[tilde - 1] >= '0' && e[tilde - 1] <= '9') --tilde;
            if (tilde > 1 && tilde < end && e[tilde - 1] == '~') {
                DWORD n = 0;
                for (UINT k = tilde; k < end; ++k) n = n * 10 + (e[k] - '0');
                if (n > 0 && n <= MAX_DIR_ENTRIES + 1) {
                    numbered_sfn(lk.name.sfn, n, cand);
                    if (std::memcmp(cand, e, 11) == 0) {
                        if (used.size() <= n) used.resize(n + 1, false);
                        used[n] = true;
                    }
                }
            }
        }
        res = cursor_next(c, false);
        if (res == FR_NO_FILE) break;
        if (res != FR_OK) return res;
    }
    // A folder holds at most MAX_DIR_ENTRIES entries, so one of the first
    // MAX_DIR_ENTRIES + 1 tails is free.
    DWORD n = 1;
    while (n < used.size() && used[n]) ++n;
    numbered_sfn(lk.name.sfn, n, cand);
    std::memcpy(lk.name.sfn, cand, 11);
    return FR_OK;
}

// The parent folder of folder clst, from its ".." entry; 0 (the root) when
// it has none.
FRESULT parent_of(FATFS* fs, DWORD clst, DWORD& parent) {
    Cursor c{fs, clst, 0, 0, 0};
    parent = 0;
    FRESULT res = cursor_seek(c, 1);
    if (res != FR_OK) return res;
    BYTE* e;
    res = cursor_entry(c, &e);
    if (res != FR_OK) return res;
    if (e[0] == '.' && e[1] == '.' && e[2] == ' ') parent = entry_cluster(e);
    return FR_OK;
}

// The first cluster of the folder a folder entry leads into. Only ".." may
// lead into the root (cluster 0). Any other entry whose cluster is below 2
// or past the volume's last names no folder of the volume: FR_INT_ERR, and
// it is not followed. Taken as it stands, cluster 0 would lead into the root,
// and whatever a caller did to that folder's content (remove it, say) would
// be done to the root's.
FRESULT folder_cluster(const FATFS* fs, const BYTE* e, DWORD& clst) {
    clst = entry_cluster(e);
    const bool dotdot = e[0] == '.' && e[1] == '.' && e[2] == ' ';
    if (dotdot && clst == 0) return FR_OK;
    return clst >= 2 && clst < fs->n_fatent ? FR_OK : FR_INT_ERR;
}

// Makes the window hold the entry lk found; FR_INVALID_NAME when the path
// named a folder without an entry or a dot entry.
FRESULT found_entry(Lookup& lk, BYTE** e) {
    if (lk.origin || (lk.name.flags & NS_DOT)) return FR_INVALID_NAME;
    return cursor_entry(lk.dir, e);
}

// Mounts the volume of path for writing, follows the path and makes the
// window hold the entry it names: the start of every call that changes or
// removes one existing entry.
FRESULT follow_entry(PathCall& call, const TCHAR* path, BYTE** e) {
    FRESULT res = call.follow(path, true);
    if (res != FR_OK) return res;
    return found_entry(call.lk, e);
}

// Shared frame of the calls that change one existing entry: hands the entry
// to change, then writes the volume.
template <typename Change>
FRESULT change_entry(const TCHAR* path, Change change) {
    PathCall call;
    BYTE* e;
    FRESULT res = follow_entry(call, path, &e);
    if (res != FR_OK) return res;
    FATFS* fs = call.fs;
    change(e);
    fs->wflag = 1;
    return sync_fs(fs);
}

// True when folder clst holds nothing but its dot entries.
FRESULT folder_empty(FATFS* fs, DWORD clst, bool& empty) {
    Cursor c{fs, clst, 0, 0, 0};
    FRESULT res = cursor_seek(c, 0);
    empty = false;
    if (res != FR_OK) return res;
    for (;;) {
        BYTE* e;
        res = cursor_entry(c, &e);
        if (res != FR_OK) return res;
        if (e[0] == 0) break;
        BYTE a = e[DIR_Attr] & AM_MASK;
        if (e[0] != DDE && a != AM_LFN && !is_dot_entry(e)) return FR_OK;
        res = cursor_next(c, false);
        if (res == FR_NO_FILE) break;
        if (res != FR_OK) return res;
    }
    empty = true;
    return FR_OK;
}

// Whether clst is one of the clusters of the chain from first up to last,
// which the chain reaches.
FRESULT chain_passes(FATFS* fs, DWORD first, DWORD last, DWORD clst, bool& passes) {
    passes = false;
    DWORD at = first;
    for (DWORD n = 0; n < fs->n_fatent; ++n) {
        if (at == clst) {
            passes = true;
            return FR_OK;
        }
        if (at == last) return FR_OK;
        DWORD next;
        FRESULT res = next_cluster(fs, at, next);
        if (res != FR_OK) return res;
        if (next == 0) return FR_INT_ERR;
        at = next;
    }
    return FR_INT_ERR;
}

}  // namespace

FRESULT cursor_seek(Cursor& c, DWORD index) {
    FATFS* fs = c.fs;
    c.index = index;
    c.sect = 0;
    if (c.sclust == 0) {
        if (index >= fs->n_rootdir) return FR_INT_ERR;
        c.clust = 0;
        c.sect = fs->dirbase + index / DIRE_PER_SECTOR;
        return FR_OK;
    }
    if (index >= MAX_DIR_ENTRIES) return FR_INT_ERR;
    DWORD clst = c.sclust;
    for (DWORD n = index / (DIRE_PER_SECTOR * fs->csize); n > 0; --n) {
        DWORD next;
        FRESULT res = next_cluster(fs, clst, next);
        if (res != FR_OK) return res;
        if (next == 0) return FR_INT_ERR;
        clst = next;
    }
    DWORD sect = clust2sect(fs, clst);
    if (!sect) return FR_INT_ERR;
    c.clust = clst;
    c.sect = sect + (index / DIRE_PER_SECTOR) % fs->csize;
    return FR_OK;
}

FRESULT cursor_next(Cursor& c, bool stretch) {
    FATFS* fs = c.fs;
    if (c.sect == 0) return FR_NO_FILE;
    DWORD i = c.index + 1;
    if (i % DIRE_PER_SECTOR == 0) {
        if (c.sclust == 0) {
            if (i >= fs->n_rootdir) return stretch ? FR_DENIED : FR_NO_FILE;
            ++c.sect;
        } else if ((i / DIRE_PER_SECTOR) % fs->csize == 0) {
            if (i >= MAX_DIR_ENTRIES) return stretch ? FR_DENIED : FR_NO_FILE;
            DWORD next;
            FRESULT res = next_cluster(fs, c.clust, next);
            if (res != FR_OK) return res;
            bool loops = false;
            if (next != 0) {
                res = chain_passes(fs, c.sclust, c.clust, next, loops);
                if (res != FR_OK) return res;
            }
            // A chain that comes back to a cluster it has passed ends where
            // it loops; a damaged folder cannot grow there.
            if (loops) return stretch ? FR_DENIED : FR_NO_FILE;
            if (next == 0) {
                if (!stretch) return FR_NO_FILE;
                res = create_chain(fs, c.clust, next);
                if (res != FR_OK) return res;
                if (next == 0) return FR_DENIED;
                res = zero_cluster(fs, next);
                if (res != FR_OK) return res;
            }
            c.clust = next;
            c.sect = clust2sect(fs, next);
        } else {
            ++c.sect;
        }
    }
    c.index = i;
    return FR_OK;
}

FRESULT cursor_entry(Cursor& c, BYTE** entry) {
    FRESULT res = move_window(c.fs, c.sect);
    if (res != FR_OK) return res;
    *entry = c.fs->win + (c.index % DIRE_PER_SECTOR) * SZ_DIRE;
    return FR_OK;
}

FRESULT follow_path(FATFS* fs, const TCHAR* path, Lookup& lk, WCHAR* lfn_buf) {
    lk.name.lfn = lfn_buf;
    lk.name.lfn_len = 0;
    lk.name.exact_len = 0;
    lk.name.flags = 0;
    lk.dir = Cursor{fs, fs->cdir, 0, 0, 0};
    lk.lfn_index = NO_INDEX;
    lk.free_index = NO_INDEX;
    lk.origin = false;
    if (*path == '/') {
        while (*path == '/') ++path;
        lk.dir.sclust = 0;
    }
    if (*path == 0) {
        lk.origin = true;
        return cursor_seek(lk.dir, 0);
    }
    for (;;) {
        FRESULT res = create_name(lk.name, &path);
        if (res != FR_OK) return res;
        bool last = (lk.name.flags & NS_LAST) != 0;
        // The root has no dot entries ("." and ".." stay there), whatever a
        // hostile root may hold under those names.
        bool dot_at_root = (lk.name.flags & NS_DOT) && lk.dir.sclust == 0;
        res = dot_at_root ? FR_NO_FILE : dir_find_spelled(lk);
        if (res == FR_NO_FILE && (lk.name.flags & NS_DOT)) {
            // A folder without dot entries is taken for the root.
            lk.dir.sclust = 0;
            if (last) {
                lk.origin = true;
                return cursor_seek(lk.dir, 0);
            }
            continue;
        }
        if (res == FR_NO_FILE && !last) return FR_NO_PATH;
        if (res != FR_OK || last) return res;
        BYTE* e;
        res = cursor_entry(lk.dir, &e);
        if (res != FR_OK) return res;
        if (!(e[DIR_Attr] & AM_DIR)) return FR_NO_PATH;
        res = folder_cluster(fs, e, lk.dir.sclust);
        if (res != FR_OK) return res;
    }
}

FRESULT find_room(Lookup& lk, bool stretch, DWORD& start, bool& past_end, DWORD& grow) {
    // A run of free entries; everything after the end marker is free. The
    // search that found the name missing saw none before free_index.
    const UINT need = entries_for(lk.name);
    Cursor& c = lk.dir;
    start = 0;
    past_end = false;
    grow = 0;
    FRESULT res = cursor_seek(c, lk.free_index != NO_INDEX ? lk.free_index : 0);
    if (res != FR_OK) return res;
    UINT run = 0;
    for (;;) {
        BYTE* e;
        res = cursor_entry(c, &e);
        if (res != FR_OK) return res;
        if (e[0] == 0) past_end = true;
        if (past_end || e[0] == DDE) {
            if (run == 0) start = c.index;
            if (++run == need) return FR_OK;
        } else {
            run = 0;
        }
        res = cursor_next(c, stretch);
        if (res == FR_NO_FILE && !stretch) break;
        if (res != FR_OK) return res;
    }
    // The folder ends before the run does. It grows as cursor_next would
    // stretch it: the root never, a folder up to MAX_DIR_ENTRIES entries,
    // and not where its chain loops back.
    if (run == 0) start = c.index + 1;
    const DWORD missing = need - run;
    if (c.sclust == 0 || c.index + missing >= MAX_DIR_ENTRIES) return FR_DENIED;
    DWORD next;
    res = next_cluster(c.fs, c.clust, next);
    if (res != FR_OK) return res;
    if (next != 0) return FR_DENIED;
    const DWORD per_cluster = DIRE_PER_SECTOR * c.fs->csize;
    grow = (missing + per_cluster - 1) / per_cluster;
    return FR_OK;
}

FRESULT dir_register(Lookup& lk) {
    Name& nm = lk.name;
    if (!name_creatable(nm)) return FR_INVALID_NAME;
    FRESULT res;
    if (nm.flags & NS_LOSS) {
        res = pick_numeric_tail(lk);
        if (res != FR_OK) return res;
    }
    UINT need = entries_for(nm);
    UINT nlfn = need - 1;

    Cursor& c = lk.dir;
    DWORD start = 0;
    bool past_end = false;  // the run reaches over the end marker
    DWORD grown = 0;
    res = find_room(lk, true, start, past_end, grown);
    if (res != FR_OK) return res;

    res = cursor_seek(c, start);
    if (res != FR_OK) return res;
    BYTE sum = sfn_sum(nm.sfn);
    for (UINT k = nlfn; k > 0; --k) {
        BYTE* e;
        res = cursor_entry(c, &e);
        if (res != FR_OK) return res;
        lfn_part_put(e, nm, k, k == nlfn, sum);
        c.fs->wflag = 1;
        res = cursor_next(c, false);
        if (res != FR_OK) return res == FR_NO_FILE ? FR_INT_ERR : res;
    }
    BYTE* e;
    res = cursor_entry(c, &e);
    if (res != FR_OK) return res;
    std::memset(e, 0, SZ_DIRE);
    std::memcpy(e + DIR_Name, nm.sfn, 11);
    e[DIR_NTRes] = nm.flags & (NS_BODY | NS_EXT);
    c.fs->wflag = 1;
    lk.lfn_index = nlfn ? start : NO_INDEX;
    lk.origin = false;

    if (past_end) {
        // The entries took the end marker's place: the next entry becomes
        // the end, whatever an old folder left in it.
        Cursor after = c;
        res = cursor_next(after, false);
        if (res == FR_OK) {
            BYTE* n;
            res = cursor_entry(after, &n);
            if (res != FR_OK) return res;
            if (n[0] != 0) {
                n[0] = 0;
                c.fs->wflag = 1;
            }
            res = cursor_entry(c, &e);
        } else if (res == FR_NO_FILE) {
            res = FR_OK;
        }
    }
    return res;
}

FRESULT dir_remove(Lookup& lk) {
    DWORD last = lk.dir.index;
    Cursor c = lk.dir;
    FRESULT res = cursor_seek(c, lk.lfn_index != NO_INDEX ? lk.lfn_index : last);
    if (res != FR_OK) return res;
    for (;;) {
        BYTE* e;
        res = cursor_entry(c, &e);
        if (res != FR_OK) return res;
        e[0] = DDE;
        c.fs->wflag = 1;
        if (c.index >= last) return FR_OK;
        res = cursor_next(c, false);
        if (res != FR_OK) return res == FR_NO_FILE ? FR_INT_ERR : res;
    }
}

void get_fileinfo(const BYTE* e, const WCHAR* lfn, UINT lfn_len, FILINFO* fno) {
    sfn_to_text(e, fno->fname);
    fno->fattrib = e[DIR_Attr] & AM_MASK;
    fno->fsize = ld32(e + DIR_FileSize);
    fno->fdate = ld16(e + DIR_WrtDate);
    fno->ftime = ld16(e + DIR_WrtTime);
    if (fno->lfname && fno->lfsize) {
        if (lfn_len == 0 || !lfn_to_oem(lfn, lfn_len, fno->lfname, fno->lfsize)) fno->lfname[0] = 0;
    }
}

}  // namespace ff

using namespace ff;

extern "C" {

FRESULT f_opendir(DIR* dj, const TCHAR* path) {
    if (!dj) return FR_INVALID_OBJECT;
    dj->fs = nullptr;
    PathCall call;
    FRESULT res = call.follow(path, false);
    FATFS* fs = call.fs;
    Lookup& lk = call.lk;
    if (res == FR_NO_FILE) return FR_NO_PATH;
    if (res != FR_OK) return res;
    DWORD sclust = lk.dir.sclust;
    if (!lk.origin) {
        BYTE* e;
        res = cursor_entry(lk.dir, &e);
        if (res != FR_OK) return res;
        if (!(e[DIR_Attr] & AM_DIR)) return FR_NO_PATH;
        res = folder_cluster(fs, e, sclust);
        if (res != FR_OK) return res;
    }
    Cursor c{fs, sclust, 0, 0, 0};
    res = cursor_seek(c, 0);
    if (res != FR_OK) return res;
    dj->fs = fs;
    dj->id = fs->id;
    dj->index = c.index;
    dj->sclust = c.sclust;
    dj->clust = c.clust;
    dj->sect = c.sect;
    return FR_OK;
}

FRESULT f_readdir(DIR* dj, FILINFO* fno) {
    if (!dj) return FR_INVALID_OBJECT;
    FRESULT res = validate(dj->fs, dj->id);
    if (res != FR_OK) return res;
    Cursor c{dj->fs, dj->sclust, dj->clust, dj->sect, dj->index};
    if (!fno) {
        res = cursor_seek(c, 0);
    } else if (c.sect == 0) {
        fno->fname[0] = 0;
        if (fno->lfname && fno->lfsize) fno->lfname[0] = 0;
    } else {
        LfnBuffer buf;
        if (!buf.units) return FR_NOT_ENOUGH_CORE;
        UINT len = 0;
        res = dir_read(c, buf.units, len);
        if (res == FR_OK) {
            BYTE* e;
            res = cursor_entry(c, &e);
            if (res == FR_OK) {
                get_fileinfo(e, buf.units, len, fno);
                res = cursor_next(c, false);
                if (res == FR_NO_FILE) {
                    c.sect = 0;
                    res = FR_OK;
                }
            }
        } else if (res == FR_NO_FILE) {
            fno->fname[0] = 0;
            if (fno->lfname && fno->lfsize) fno->lfname[0] = 0;
            res = FR_OK;
        }
    }
    dj->index = c.index;
    dj->clust = c.clust;
    dj->sect = c.sect;
    return res;
}

FRESULT f_stat(const TCHAR* path, FILINFO* fno) {
    PathCall call;
    FRESULT res = call.follow(path, false);
    Lookup& lk = call.lk;
    if (res != FR_OK) return res;
    if (lk.origin) return FR_INVALID_NAME;
    if (!fno) return FR_OK;
    // The long name as the disk has it (the path may differ in case).
    Cursor c = lk.dir;
    UINT len = 0;
    res = cursor_seek(c, lk.lfn_index != NO_INDEX ? lk.lfn_index : lk.dir.index);
    if (res == FR_OK) res = dir_read(c, call.buf.units, len);
    if (res != FR_OK || c.index != lk.dir.index) len = 0;
    BYTE* e;
    res = cursor_entry(lk.dir, &e);
    if (res != FR_OK) return res;
    get_fileinfo(e, call.buf.units, len, fno);
    return FR_OK;
}

FRESULT f_unlink(const TCHAR* path) {
    PathCall call;
    BYTE* e;
    FRESULT res = follow_entry(call, path, &e);
    if (res != FR_OK) return res;
    FATFS* fs = call.fs;
    Lookup& lk = call.lk;
    BYTE attr = e[DIR_Attr];
    DWORD dclst = entry_cluster(e);
    if (attr & AM_RDO) return FR_DENIED;
    if (attr & AM_DIR) {
        res = folder_cluster(fs, e, dclst);
        if (res != FR_OK) return res;
        if (dclst == fs->cdir) return FR_DENIED;
        bool empty;
        res = folder_empty(fs, dclst, empty);
        if (res != FR_OK) return res;
        if (!empty) return FR_DENIED;
    }
    res = dir_remove(lk);
    if (res == FR_OK && dclst != 0) res = remove_chain(fs, dclst);
    FRESULT synced = sync_fs(fs);
    return res != FR_OK ? res : synced;
}

FRESULT f_newentry(const TCHAR* path, DWORD* nclst) {
    if (nclst) *nclst = 0;
    PathCall call;
    FRESULT res = call.follow(path, false);
    Lookup& lk = call.lk;
    if (res == FR_OK) return lk.origin ? FR_INVALID_NAME : FR_EXIST;
    if (res != FR_NO_FILE) return res;
    if (!name_creatable(lk.name)) return FR_INVALID_NAME;
    DWORD start, grow;
    bool past_end;
    res = find_room(lk, false, start, past_end, grow);
    if (res == FR_OK && nclst) *nclst = grow;
    return res;
}

FRESULT f_chainlen(const TCHAR* path, DWORD* nclst) {
    if (nclst) *nclst = 0;
    PathCall call;
    FRESULT res = call.follow(path, false);
    if (res != FR_OK) return res;
    BYTE* e;
    res = found_entry(call.lk, &e);
    if (res != FR_OK) return res;
    const DWORD first = entry_cluster(e);
    if (first == 0) return FR_OK;  // no data: nothing to give back
    DWORD n = 0;
    res = chain_length(call.fs, first, n);
    if (nclst) *nclst = n;
    return res;
}

FRESULT f_mkdir(const TCHAR* path) {
    PathCall call;
    FRESULT res = call.follow(path, true);
    FATFS* fs = call.fs;
    Lookup& lk = call.lk;
    if (res == FR_OK) return FR_EXIST;
    if (res != FR_NO_FILE) return res;
    if (!name_creatable(lk.name)) return FR_INVALID_NAME;
    DWORD tm = get_fattime();
    DWORD dcl;
    res = create_chain(fs, 0, dcl);
    if (res != FR_OK) return res;
    if (dcl == 0) return FR_DENIED;
    res = zero_cluster(fs, dcl);
    if (res == FR_OK) {
        // The window holds the new folder's first sector: its dot entries.
        BYTE* d = fs->win;
        for (UINT k = 0; k < 2; ++k, d += SZ_DIRE) {
            std::memset(d + DIR_Name, ' ', 11);
            d[0] = '.';
            if (k == 1) d[1] = '.';
            d[DIR_Attr] = AM_DIR;
            st32(d + DIR_CrtTime, tm);
            st32(d + DIR_WrtTime, tm);
            st16(d + DIR_LstAccDate, static_cast<WORD>(tm >> 16));
            set_entry_cluster(d, k == 0 ? dcl : lk.dir.sclust);
        }
        fs->wflag = 1;
        res = dir_register(lk);
    }
    if (res != FR_OK) {
        remove_chain(fs, dcl);
        sync_fs(fs);
        return res;
    }
    BYTE* e;
    res = cursor_entry(lk.dir, &e);
    if (res != FR_OK) return res;
    e[DIR_Attr] = AM_DIR;
    st32(e + DIR_CrtTime, tm);
    st32(e + DIR_WrtTime, tm);
    st16(e + DIR_LstAccDate, static_cast<WORD>(tm >> 16));
    set_entry_cluster(e, dcl);
    fs->wflag = 1;
    return sync_fs(fs);
}

FRESULT f_chmod(const TCHAR* path, BYTE value, BYTE mask) {
    mask &= AM_RDO | AM_HID | AM_SYS | AM_ARC;
    return change_entry(path, [&](BYTE* e) {
        e[DIR_Attr] = static_cast<BYTE>((value & mask) | (e[DIR_Attr] & ~mask));
    });
}

FRESULT f_utime(const TCHAR* path, const FILINFO* fno) {
    if (!fno) return FR_INVALID_PARAMETER;
    return change_entry(path, [&](BYTE* e) {
        st16(e + DIR_WrtTime, fno->ftime);
        st16(e + DIR_WrtDate, fno->fdate);
    });
}

FRESULT f_rename(const TCHAR* path_old, const TCHAR* path_new) {
    PathCall call;
    BYTE* e;
    FRESULT res = follow_entry(call, path_old, &e);
    if (res != FR_OK) return res;
    FATFS* fs = call.fs;
    Lookup& old_lk = call.lk;
    BYTE saved[SZ_DIRE];
    std::memcpy(saved, e, SZ_DIRE);

    // The new name lies on the same volume; a drive prefix is skipped.
    const TCHAR* p = path_new;
    while (*p >= '0' && *p <= '9') ++p;
    if (p != path_new && *p == ':') path_new = p + 1;
    Lookup lk;
    res = follow_path(fs, path_new, lk, call.buf.units);
    if (res == FR_OK) {
        bool same = !lk.origin && lk.dir.sclust == old_lk.dir.sclust && lk.dir.index == old_lk.dir.index;
        if (!same) return FR_EXIST;  // a change of case only keeps going
    } else if (res != FR_NO_FILE) {
        return res;
    }
    if (!name_creatable(lk.name)) return FR_INVALID_NAME;

    bool is_dir = (saved[DIR_Attr] & AM_DIR) != 0;
    DWORD moved = entry_cluster(saved);
    bool new_parent = lk.dir.sclust != old_lk.dir.sclust;
    if (is_dir && new_parent) {
        // A folder may not go into itself or below itself.
        DWORD cl = lk.dir.sclust;
        for (DWORD steps = 0; cl != 0; ++steps) {
            if (cl == moved || steps > fs->n_fatent) return FR_DENIED;
            res = parent_of(fs, cl, cl);
            if (res != FR_OK) return res;
        }
    }
    res = dir_register(lk);
    if (res != FR_OK) return res;
    res = cursor_entry(lk.dir, &e);
    if (res != FR_OK) return res;
    std::memcpy(e + DIR_CrtTimeTenth, saved + DIR_CrtTimeTenth, SZ_DIRE - DIR_CrtTimeTenth);
    e[DIR_Attr] = saved[DIR_Attr] | AM_ARC;
    fs->wflag = 1;
    if (is_dir && new_parent && moved >= 2) {
        Cursor d{fs, moved, 0, 0, 0};
        res = cursor_seek(d, 1);
        if (res == FR_OK) res = cursor_entry(d, &e);
        if (res != FR_OK) return res;
        if (e[0] == '.' && e[1] == '.' && e[2] == ' ') {
            set_entry_cluster(e, lk.dir.sclust);
            fs->wflag = 1;
        }
    }
    res = dir_remove(old_lk);
    if (res != FR_OK) return res;
    return sync_fs(fs);
}

FRESULT f_chdir(const TCHAR* path) {
    PathCall call;
    FRESULT res = call.follow(path, false);
    FATFS* fs = call.fs;
    Lookup& lk = call.lk;
    if (res == FR_NO_FILE) return FR_NO_PATH;
    if (res != FR_OK) return res;
    if (lk.origin) {
        fs->cdir = lk.dir.sclust;
        return FR_OK;
    }
    BYTE* e;
    res = cursor_entry(lk.dir, &e);
    if (res != FR_OK) return res;
    if (!(e[DIR_Attr] & AM_DIR)) return FR_NO_PATH;
    DWORD clst;
    res = folder_cluster(fs, e, clst);
    if (res != FR_OK) return res;
    fs->cdir = clst;
    return FR_OK;
}

FRESULT f_getcwd(TCHAR* buff, UINT len) {
    if (!buff || len == 0) return FR_NOT_ENOUGH_CORE;
    buff[0] = 0;
    const TCHAR* none = "";
    FATFS* fs;
    FRESULT res = find_volume(&none, &fs, false);
    if (res != FR_OK) return res;
    LfnBuffer buf;
    if (!buf.units) return FR_NOT_ENOUGH_CORE;
    std::string path;
    DWORD ccl = fs->cdir;
    for (DWORD steps = 0; ccl != 0; ++steps) {
        if (steps > fs->n_fatent || path.size() >= len) return path.size() >= len ? FR_NOT_ENOUGH_CORE : FR_INT_ERR;
        DWORD pcl;
        res = parent_of(fs, ccl, pcl);
        if (res != FR_OK) return res;
        // The parent's entry that names this folder.
        Cursor c{fs, pcl, 0, 0, 0};
        res = cursor_seek(c, 0);
        std::string name;
        while (res == FR_OK) {
            UINT n = 0;
            res = dir_read(c, buf.units, n);
            if (res != FR_OK) break;
            BYTE* e;
            res = cursor_entry(c, &e);
            if (res != FR_OK) break;
            if ((e[DIR_Attr] & AM_DIR) && !is_dot_entry(e) && entry_cluster(e) == ccl) {
                TCHAR text[FF_MAX_LFN * 2 + 1];
                if (n == 0 || !lfn_to_oem(buf.units, n, text, sizeof text)) sfn_to_text(e, text);
                name = text;
                break;
            }
            res = cursor_next(c, false);
        }
        if (res == FR_NO_FILE) return FR_INT_ERR;  // no entry names it: the tree is broken
        if (res != FR_OK) return res;
        path.insert(0, "/" + name);
        ccl = pcl;
    }
    if (path.empty()) path = "/";
    std::string out = std::to_string(fs->drv) + ":" + path;
    if (out.size() + 1 > len) return FR_NOT_ENOUGH_CORE;
    std::memcpy(buff, out.c_str(), out.size() + 1);
    return FR_OK;
}

}  // extern "C"
