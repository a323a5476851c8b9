// Files: open, read, write, seek, truncate, sync and close.
#include <algorithm>
#include <string>

#include "ff_internal.h"

namespace ff {
namespace {

constexpr UINT kMaxRun = 128;  // sectors in one transfer at most (the count is 8-bit)

// Marks the file's hard error (every later transfer is refused) and gives res.
FRESULT fail(FIL* fp, FRESULT res) {
    fp->flag |= FIL_ERROR;
    return res;
}

// FR_OK when fp is an open file of a mounted volume without a hard error.
FRESULT check_file(FIL* fp) {
    if (!fp) return FR_INVALID_OBJECT;
    FRESULT res = validate(fp->fs, fp->id);
    if (res != FR_OK) return res;
    return (fp->flag & FIL_ERROR) ? FR_INT_ERR : FR_OK;
}

// Writes the file's sector buffer when it holds changes.
FRESULT flush_buffer(FIL* fp) {
    if (!(fp->flag & FIL_DIRTY)) return FR_OK;
    FATFS* fs = fp->fs;
    FRESULT res = write_sectors(fs, fp->buf, fp->dsect, 1);
    if (res != FR_OK) return res;
    if (fs->winsect == fp->dsect) {
        std::memcpy(fs->win, fp->buf, FF_SECTOR_SIZE);
        fs->wflag = 0;
    }
    fp->flag &= static_cast<BYTE>(~FIL_DIRTY);
    return FR_OK;
}

// Makes the file's buffer hold sect: read from the disk when fresh is false,
// zeroed when the sector holds no file data yet.
FRESULT load_buffer(FIL* fp, DWORD sect, bool fresh) {
    if (fp->dsect == sect) return FR_OK;
    FRESULT res = flush_buffer(fp);
    if (res != FR_OK) return res;
    FATFS* fs = fp->fs;
    fp->dsect = 0;
    if (fresh) {
        std::memset(fp->buf, 0, FF_SECTOR_SIZE);
    } else if (fs->wflag && fs->winsect == sect) {
        std::memcpy(fp->buf, fs->win, FF_SECTOR_SIZE);
    } else {
        res = read_sectors(fs, fp->buf, sect, 1);
        if (res != FR_OK) return res;
    }
    fp->dsect = sect;
    return FR_OK;
}

// The sector holding byte fptr, moving fp->clust on at a cluster boundary
// (allocating when writing). FR_OK with full set when writing found no free
// cluster. FR_INT_ERR for a chain that ends early, breaks, or is longer
// than the volume (it loops).
FRESULT locate(FIL* fp, bool write, DWORD& sect, bool& full) {
    FATFS* fs = fp->fs;
    full = false;
    DWORD bcs = cluster_bytes(fs);
    if (fp->fptr % bcs == 0) {
        DWORD clst;
        FRESULT res = FR_OK;
        if (fp->fptr / bcs >= fs->n_fatent - 2) {
            // The file holds as many clusters as the volume has: one that is
            // written has filled it, one that is read has a chain that loops.
            if (!write) return FR_INT_ERR;
            full = true;
            return FR_OK;
        }
        if (fp->fptr == 0) {
            clst = fp->sclust;
            if (clst == 0) {
                if (!write) return FR_INT_ERR;
                res = create_chain(fs, 0, clst);
            }
        } else if (write) {
            res = create_chain(fs, fp->clust, clst);
        } else {
            res = next_cluster(fs, fp->clust, clst);
            if (res == FR_OK && clst == 0) res = FR_INT_ERR;  // the chain ends before the file does
        }
        if (res != FR_OK) return res;
        if (clst == 0) {
            full = true;
            return FR_OK;
        }
        fp->clust = clst;
        if (fp->sclust == 0) fp->sclust = clst;
    }
    DWORD first = clust2sect(fs, fp->clust);
    if (!first) return FR_INT_ERR;
    sect = first + (fp->fptr / FF_SECTOR_SIZE) % fs->csize;
    return FR_OK;
}

// The sectors from the file position on (at most want) that lie one after
// the other on the disk: the rest of the current cluster and the clusters
// of the chain that follow it directly (allocated when writing). fp->clust
// moves to the last cluster the run reaches.
FRESULT contiguous_run(FIL* fp, bool write, UINT want, UINT& cc) {
    FATFS* fs = fp->fs;
    UINT csect = (fp->fptr / FF_SECTOR_SIZE) % fs->csize;
    cc = std::min<UINT>(want, fs->csize - csect);
    while (cc < want && cc + fs->csize <= kMaxRun) {
        DWORD next;
        FRESULT res = write ? create_chain(fs, fp->clust, next) : next_cluster(fs, fp->clust, next);
        // Whatever ends the run (the chain's end, a break, a full volume)
        // is the next transfer's to report.
        if (res != FR_OK || next != fp->clust + 1) return FR_OK;
        fp->clust = next;
        cc += std::min<UINT>(fs->csize, want - cc);
    }
    return FR_OK;
}

}  // namespace
}  // namespace ff

using namespace ff;

extern "C" {

FRESULT f_open(FIL* fp, const TCHAR* path, BYTE mode) {
    if (!fp) return FR_INVALID_OBJECT;
    fp->fs = nullptr;
    mode &= FA_READ | FA_WRITE | FA_CREATE_ALWAYS | FA_OPEN_ALWAYS | FA_CREATE_NEW;
    PathCall call;
    FRESULT res = call.follow(path, (mode & ~FA_READ) != 0);
    FATFS* fs = call.fs;
    Lookup& lk = call.lk;
    if (res == FR_OK && lk.origin) return FR_INVALID_NAME;
    BYTE* e;
    if (mode & (FA_CREATE_ALWAYS | FA_OPEN_ALWAYS | FA_CREATE_NEW)) {
        if (res == FR_NO_FILE) {
            res = dir_register(lk);
            mode |= FA_CREATE_ALWAYS;
            if (res != FR_OK) return res;
            res = cursor_entry(lk.dir, &e);
            if (res != FR_OK) return res;
        } else {
            if (res != FR_OK) return res;
            res = cursor_entry(lk.dir, &e);
            if (res != FR_OK) return res;
            if (e[DIR_Attr] & (AM_RDO | AM_DIR)) return FR_DENIED;
            if (mode & FA_CREATE_NEW) return FR_EXIST;
        }
        if (mode & FA_CREATE_ALWAYS) {
            // A new or truncated file: no data, attributes cleared, created now.
            DWORD cl = entry_cluster(e);
            st32(e + DIR_CrtTime, get_fattime());
            e[DIR_Attr] = 0;
            st32(e + DIR_FileSize, 0);
            set_entry_cluster(e, 0);
            fs->wflag = 1;
            if (cl != 0) {
                res = remove_chain(fs, cl);
                if (res != FR_OK) return res;
                fs->last_clust = cl - 1;
            }
            res = cursor_entry(lk.dir, &e);
            if (res != FR_OK) return res;
        }
    } else {
        if (res != FR_OK) return res;
        res = cursor_entry(lk.dir, &e);
        if (res != FR_OK) return res;
        if (e[DIR_Attr] & AM_DIR) return FR_NO_FILE;
        if ((mode & FA_WRITE) && (e[DIR_Attr] & AM_RDO)) return FR_DENIED;
    }
    fp->flag = static_cast<BYTE>((mode & (FA_READ | FA_WRITE)) | ((mode & FA_CREATE_ALWAYS) ? FIL_WRITTEN : 0));
    fp->pad1 = 0;
    fp->dir_sect = lk.dir.sect;
    fp->dir_ofs = (lk.dir.index % DIRE_PER_SECTOR) * SZ_DIRE;
    fp->sclust = entry_cluster(e);
    fp->fsize = ld32(e + DIR_FileSize);
    fp->fptr = 0;
    fp->clust = 0;
    fp->dsect = 0;
    fp->fs = fs;
    fp->id = fs->id;
    return FR_OK;
}

FRESULT f_read(FIL* fp, void* buff, UINT btr, UINT* br) {
    UINT done = 0;
    if (br) *br = 0;
    FRESULT res = check_file(fp);
    if (res != FR_OK) return res;
    if (!(fp->flag & FA_READ)) return FR_DENIED;
    FATFS* fs = fp->fs;
    DWORD remain = fp->fsize > fp->fptr ? fp->fsize - fp->fptr : 0;
    if (btr > remain) btr = remain;
    auto* out = static_cast<BYTE*>(buff);
    while (btr > 0) {
        DWORD sect;
        bool full;
        res = locate(fp, false, sect, full);
        if (res != FR_OK) return fail(fp, res);
        UINT in_sector = fp->fptr % FF_SECTOR_SIZE;
        UINT n;
        if (in_sector == 0 && btr >= FF_SECTOR_SIZE) {
            // Whole sectors go straight to the caller, through the clusters
            // that follow on the disk.
            UINT cc;
            res = contiguous_run(fp, false, btr / FF_SECTOR_SIZE, cc);
            if (res != FR_OK) return fail(fp, res);
            res = read_sectors(fs, out, sect, cc);
            if (res != FR_OK) return fail(fp, res);
            // Newer data of these sectors may wait in the file's buffer or the window.
            if ((fp->flag & FIL_DIRTY) && fp->dsect - sect < cc)
                std::memcpy(out + (fp->dsect - sect) * FF_SECTOR_SIZE, fp->buf, FF_SECTOR_SIZE);
            if (fs->wflag && fs->winsect - sect < cc)
                std::memcpy(out + (fs->winsect - sect) * FF_SECTOR_SIZE, fs->win, FF_SECTOR_SIZE);
            n = cc * FF_SECTOR_SIZE;
        } else {
            res = load_buffer(fp, sect, false);
            if (res != FR_OK) return fail(fp, res);
            n = std::min<UINT>(FF_SECTOR_SIZE - in_sector, btr);
            std::memcpy(out, fp->buf + in_sector, n);
        }
        out += n;
        fp->fptr += n;
        done += n;
        if (br) *br = done;
        btr -= n;
    }
    // Read to its end, a file's chain must end with its last cluster: one
    // that goes on (or loops back on itself) does not hold what the size
    // says. A file open for writing may hold clusters beyond its size.
    if (done > 0 && fp->fptr == fp->fsize && !(fp->flag & FA_WRITE)) {
        DWORD next;
        res = next_cluster(fs, fp->clust, next);
        if (res != FR_OK || next != 0) return fail(fp, FR_INT_ERR);
    }
    return FR_OK;
}

FRESULT f_write(FIL* fp, const void* buff, UINT btw, UINT* bw) {
    UINT done = 0;
    if (bw) *bw = 0;
    FRESULT res = check_file(fp);
    if (res != FR_OK) return res;
    if (!(fp->flag & FA_WRITE)) return FR_DENIED;
    FATFS* fs = fp->fs;
    if (btw > 0xFFFFFFFFu - fp->fptr) btw = 0xFFFFFFFFu - fp->fptr;  // a file stays below 4 GiB
    const auto* in = static_cast<const BYTE*>(buff);
    while (btw > 0) {
        DWORD sect;
        bool full;
        res = locate(fp, true, sect, full);
        if (res != FR_OK) break;
        if (full) break;
        UINT in_sector = fp->fptr % FF_SECTOR_SIZE;
        UINT n;
        if (in_sector == 0 && btw >= FF_SECTOR_SIZE) {
            UINT cc;
            res = contiguous_run(fp, true, btw / FF_SECTOR_SIZE, cc);
            if (res != FR_OK) break;
            res = write_sectors(fs, in, sect, cc);
            if (res != FR_OK) break;
            // Copies of these sectors in the file's buffer or the window are
            // superseded.
            if (fp->dsect - sect < cc) {
                std::memcpy(fp->buf, in + (fp->dsect - sect) * FF_SECTOR_SIZE, FF_SECTOR_SIZE);
                fp->flag &= static_cast<BYTE>(~FIL_DIRTY);
            }
            if (fs->winsect - sect < cc) {
                std::memcpy(fs->win, in + (fs->winsect - sect) * FF_SECTOR_SIZE, FF_SECTOR_SIZE);
                fs->wflag = 0;
            }
            n = cc * FF_SECTOR_SIZE;
        } else {
            bool fresh = fp->fptr - in_sector >= fp->fsize;  // nothing of the file lies in it yet
            res = load_buffer(fp, sect, fresh);
            if (res != FR_OK) break;
            n = std::min<UINT>(FF_SECTOR_SIZE - in_sector, btw);
            std::memcpy(fp->buf + in_sector, in, n);
            fp->flag |= FIL_DIRTY;
        }
        in += n;
        fp->fptr += n;
        done += n;
        if (bw) *bw = done;
        btw -= n;
    }
    // What went out before a failure counts: the size covers every byte
    // written into the file's clusters.
    if (fp->fptr > fp->fsize) fp->fsize = fp->fptr;
    fp->flag |= FIL_WRITTEN;
    return res == FR_OK ? FR_OK : fail(fp, res);
}

FRESULT f_lseek(FIL* fp, DWORD ofs) {
    FRESULT res = check_file(fp);
    if (res != FR_OK) return res;
    FATFS* fs = fp->fs;
    bool write = (fp->flag & FA_WRITE) != 0;
    if (ofs > fp->fsize && !write) ofs = fp->fsize;
    DWORD bcs = cluster_bytes(fs);
    DWORD ifptr = fp->fptr;
    fp->fptr = 0;
    if (ofs > 0) {
        DWORD clst;
        if (ifptr > 0 && (ofs - 1) / bcs >= (ifptr - 1) / bcs) {
            // Forward from the current cluster.
            fp->fptr = (ifptr - 1) & ~(bcs - 1);
            ofs -= fp->fptr;
            clst = fp->clust;
        } else {
            clst = fp->sclust;
            if (clst == 0 && write) {
                res = create_chain(fs, 0, clst);
                if (res != FR_OK) return fail(fp, res);
                fp->sclust = clst;
            }
            fp->clust = clst;
        }
        if (clst != 0) {
            while (ofs > bcs) {
                if (fp->fptr / bcs + 1 >= fs->n_fatent - 2) {
                    if (!write) return fail(fp, FR_INT_ERR);  // a chain longer than the volume loops
                    ofs = bcs;  // the file holds every cluster: the volume is full
                    break;
                }
                DWORD next;
                if (write) {
                    res = create_chain(fs, clst, next);
                    if (res != FR_OK) return fail(fp, res);
                    if (next == 0) {
                        ofs = bcs;  // the volume is full: stop at the end of the last cluster
                        break;
                    }
                } else {
                    res = next_cluster(fs, clst, next);
                    if (res == FR_OK && next == 0) res = FR_INT_ERR;
                    if (res != FR_OK) return fail(fp, res);
                }
                clst = next;
                fp->clust = clst;
                fp->fptr += bcs;
                ofs -= bcs;
            }
            fp->fptr += ofs;
        }
    }
    if (fp->fptr > fp->fsize) {
        fp->fsize = fp->fptr;
        fp->flag |= FIL_WRITTEN;
    }
    return FR_OK;
}

FRESULT f_truncate(FIL* fp) {
    FRESULT res = check_file(fp);
    if (res != FR_OK) return res;
    if (!(fp->flag & FA_WRITE)) return FR_DENIED;
    if (fp->fptr >= fp->fsize) return FR_OK;
    FATFS* fs = fp->fs;
    // What the buffer holds goes out before its cluster may be freed.
    res = flush_buffer(fp);
    if (res != FR_OK) return fail(fp, res);
    fp->dsect = 0;
    fp->fsize = fp->fptr;
    fp->flag |= FIL_WRITTEN;
    if (fp->fptr == 0) {
        if (fp->sclust != 0) res = remove_chain(fs, fp->sclust);
        fp->sclust = 0;
        fp->clust = 0;
    } else {
        DWORD next;
        res = next_cluster(fs, fp->clust, next);
        if (res == FR_OK && next != 0) {
            res = put_fat(fs, fp->clust, end_of_chain(fs));
            if (res == FR_OK) res = remove_chain(fs, next);
        }
    }
    if (res != FR_OK) return fail(fp, res);
    return FR_OK;
}

FRESULT f_sync(FIL* fp) {
    if (!fp) return FR_INVALID_OBJECT;
    FRESULT res = validate(fp->fs, fp->id);
    if (res != FR_OK) return res;
    if (!(fp->flag & FIL_WRITTEN)) return FR_OK;
    FATFS* fs = fp->fs;
    res = flush_buffer(fp);
    if (res != FR_OK) return res;
    res = move_window(fs, fp->dir_sect);
    if (res != FR_OK) return res;
    BYTE* e = fs->win + fp->dir_ofs;
    DWORD tm = get_fattime();
    e[DIR_Attr] |= AM_ARC;
    st32(e + DIR_FileSize, fp->fsize);
    set_entry_cluster(e, fp->sclust);
    st32(e + DIR_WrtTime, tm);
    st16(e + DIR_LstAccDate, static_cast<WORD>(tm >> 16));
    fs->wflag = 1;
    fp->flag &= static_cast<BYTE>(~FIL_WRITTEN);
    return sync_fs(fs);
}

FRESULT f_close(FIL* fp) {
    FRESULT res = f_sync(fp);
    if (res == FR_OK) fp->fs = nullptr;
    return res;
}

FRESULT f_reattach(FIL* fp) {
    if (!fp || !fp->fs) return FR_INVALID_OBJECT;
    if (fp->flag & (FIL_DIRTY | FIL_WRITTEN | FIL_ERROR)) return FR_INVALID_OBJECT;
    FATFS* fs = fp->fs;
    if (fs->fs_type && fp->id == fs->id) return FR_OK;
    UINT vol = 0;
    while (vol < FF_VOLUMES && f_registered(static_cast<BYTE>(vol)) != fs) ++vol;
    if (vol == FF_VOLUMES) return FR_INVALID_OBJECT;
    const std::string prefix = std::to_string(vol) + ":";
    const TCHAR* path = prefix.c_str();
    FATFS* mounted;
    FRESULT res = find_volume(&path, &mounted, (fp->flag & FA_WRITE) != 0);
    if (res != FR_OK) return res;
    // The entry must lie in a folder sector of the volume and still name
    // the file as it was: in use, a file, the same first cluster and size.
    if (fp->dir_sect < fs->dirbase || fp->dir_sect >= fs->volbase + fs->volsize ||
        fp->dir_ofs % SZ_DIRE != 0 || fp->dir_ofs >= FF_SECTOR_SIZE)
        return FR_INVALID_OBJECT;
    res = move_window(fs, fp->dir_sect);
    if (res != FR_OK) return res;
    const BYTE* e = fs->win + fp->dir_ofs;
    if (e[0] == 0 || e[0] == DDE || (e[DIR_Attr] & (AM_DIR | AM_VOL)) || entry_cluster(e) != fp->sclust ||
        ld32(e + DIR_FileSize) != fp->fsize)
        return FR_INVALID_OBJECT;
    fp->id = fs->id;
    fp->dsect = 0;  // the buffer is read again when next needed
    return FR_OK;
}

}  // extern "C"
