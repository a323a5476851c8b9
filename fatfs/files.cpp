// Folders and files inside the floppies.
#include <algorithm>
#include <memory>

#include "fatfs.h"
#include "internal.h"

// Wraps the FAT module's file and folder calls for paths inside the floppies. Most public methods
// hand their path to in_floppy with a lambda that makes one module call and keeps its FRESULT in
// last_result. Listings turn module FILINFO records into FILEINFO through listed_entry. Whole
// transfers go through read_all and write_all, which treat a short count as an error. WriteAt and
// ResizeFile extend files with zeros through fill_to, and ResizeFile takes back an extension that
// stopped short. The last two functions convert between FAT date and time words and time_t in
// local time.
bool FatFs::IsDirectory(std::string path) {
    return in_floppy(path, [&](const std::string& p) {
        DIR dir;
        last_result = f_opendir(&dir, p.c_str());
        return last_result == FR_OK;
    });
}

// Both last_error_code and last_result get the open's result, and a file that opens is closed at
// once, so no handle is left behind.
bool FatFs::CheckFileExists(std::string path) {
    return in_floppy(path, [&](const std::string& p) {
        FIL file;
        FRESULT r = f_open(&file, p.c_str(), FA_READ);
        last_error_code = last_result = r;
        if (r != FR_OK) return false;
        f_close(&file);
        return true;
    });
}

bool FatFs::MakeDirectory(std::string path) {
    return in_floppy(path, [&](const std::string& p) {
        last_result = f_mkdir(p.c_str());
        if (last_result == FR_OK) return true;
        // The message names current_path, not the in-floppy path p handed to f_mkdir.
        console_line("MakeDirectory: f_mkdir error, path: " + current_path);
        return false;
    });
}

bool FatFs::OpenFile(std::string path, FIL& file, unsigned mode) {
    return in_floppy(path, [&](const std::string& p) {
        // Only the low byte of mode reaches f_open; higher bits are dropped.
        last_result = f_open(&file, p.c_str(), static_cast<BYTE>(mode & 0xFF));
        if (last_result == FR_OK) return true;
        console_line("OpenFile: f_open error, path: " + current_path);
        return false;
    });
}

bool FatFs::Rename(std::string from, std::string to) {
    // The new name is a path inside the same floppy, from its root.
    return in_floppy(from, [&](const std::string& p) {
        // Only from is resolved through in_floppy; to reaches f_rename as given.
        last_result = f_rename(p.c_str(), to.c_str());
        if (last_result == FR_OK) return true;
        console_line("Rename: f_rename error, path: " + current_path);
        return false;
    });
}

bool FatFs::Delete(std::string path) {
    return in_floppy(path, [&](const std::string& p) {
        last_result = f_unlink(p.c_str());
        if (last_result == FR_OK) return true;
        console_line("Delete: f_unlink error, path: " + current_path);
        return false;
    });
}

namespace {

// Room for a long name in code page 932 as listings take it: a longer one is
// listed by its short name.
constexpr UINT kListedNameBytes = 256;

// The name a listing gives an entry the module reported into info.
std::string listed_name(const FILINFO& info) {
    // A null or empty long name falls back to the short name in fname.
    return info.lfname && info.lfname[0] ? std::string(info.lfname) : std::string(info.fname);
}

// A module entry as a listing gives it.
FILEINFO listed_entry(const FILINFO& info) {
    const bool folder = (info.fattrib & AM_DIR) != 0;
    // Folders are listed with size 0 whatever fsize holds.
    return FILEINFO{listed_name(info), folder, folder ? 0u : static_cast<unsigned>(info.fsize), info.fdate, info.ftime};
}

}  // namespace

bool FatFs::GetListedEntry(std::string path, FILEINFO& entry) {
    return in_floppy(path, [&](const std::string& p) {
        // The long-name buffer goes to the module through lfname and lfsize and is freed when the
        // lambda returns.
        std::unique_ptr<char[]> lfn(new char[kListedNameBytes]);
        FILINFO info;
        info.lfname = lfn.get();
        info.lfsize = kListedNameBytes;
        last_result = f_stat(p.c_str(), &info);
        if (last_result != FR_OK) return false;
        entry = listed_entry(info);
        return true;
    });
}

bool FatFs::GetListedName(std::string path, std::string& name) {
    FILEINFO entry;
    if (!GetListedEntry(path, entry)) return false;
    name = entry.name;
    return true;
}

FatFs::Listing FatFs::list_folder(const std::string& p, std::vector<FILEINFO>& out, FolderSet* seen) {
    out.clear();
    DIR dir;
    FRESULT r = f_opendir(&dir, p.c_str());
    last_result = r;
    if (r != FR_OK) {
        console_line("ReadDirectory: Could not open directory : " + std::to_string(r));
        return Listing::failed;
    }
    // A folder is identified by its floppy and start cluster; a pair already in seen is not listed
    // again, and out stays empty.
    if (seen && !seen->insert({floppy_of(current_path), dir.sclust}).second) return Listing::seen_before;
    std::unique_ptr<char[]> lfn(new char[kListedNameBytes]);
    FILINFO info;
    info.lfname = lfn.get();
    info.lfsize = kListedNameBytes;
    // A read error ends the listing early; what was read stands.
    while (f_readdir(&dir, &info) == FR_OK && info.fname[0] != 0) {
        FILEINFO entry = listed_entry(info);
        // Only "." is skipped; ".." stays in the listing.
        if (entry.name == ".") continue;
        out.push_back(std::move(entry));
    }
    return Listing::listed;
}

bool FatFs::CurrentFolderId(FolderId& out) {
    DIR dir;
    if (f_opendir(&dir, GetInFloppyPath().c_str()) != FR_OK) return false;
    out = {floppy_of(current_path), dir.sclust};
    return true;
}

bool FatFs::ReadDirectory(std::string path, std::vector<FILEINFO>& out, bool keep) {
    out.clear();
    // Unless keep is set, push_path and pop_path put the current path back after parse_path
    // changes it.
    if (!keep) push_path();
    bool listed = true;
    // A path that parse_path rejects lists the floppies themselves, and that still counts as a
    // listing.
    if (!parse_path(path))
        dir_floppies(out);
    else
        listed = list_folder(GetInFloppyPath(), out, nullptr) == Listing::listed;
    if (!keep) pop_path();
    return listed;
}

int FatFs::read_all(FIL& file, void* buffer, unsigned bytes) {
    UINT read = 0;
    FRESULT r = f_read(&file, buffer, bytes, &read);
    // A read that succeeds but returns fewer bytes than asked maps to FR_INT_ERR.
    if (r == FR_OK && read == bytes) return FR_OK;
    if (r == FR_OK) {
        console_line("ReadFile: f_read error, could not reasd all bytes from file, bytes_to_read: " +
                     std::to_string(bytes) + ", bytes_read: " + std::to_string(read));
        return FR_INT_ERR;
    }
    console_line("ReadFile: f_read error, code: " + std::to_string(r) + ", path: " + current_path);
    return r;
}

bool FatFs::ReadFile(FIL& file, void* buffer, unsigned bytes) { return read_all(file, buffer, bytes) == FR_OK; }

int FatFs::write_all(FIL& file, void* buffer, unsigned bytes) {
    // Counts free sectors only: what the file already holds and whole-cluster
    // allocation are not considered.
    if (static_cast<unsigned long long>(GetFreeSpace()) * 512 < bytes) {
        return refuse_no_space();
    }
    UINT written = 0;
    FRESULT r = f_write(&file, buffer, bytes, &written);
    if (r == FR_OK && written == bytes) return FR_OK;
    if (r == FR_OK) {
        console_line("WriteFile: f_write error, could not write all bytes to file, bytes_to_write: " +
                     std::to_string(bytes) + ", bytes_written: " + std::to_string(written));
        return FR_DENIED;  // the floppy is full, as the module refuses a full folder
    }
    console_line("WriteFile: f_write error, code: " + std::to_string(r) + ", path: " + current_path);
    return r;
}

int FatFs::refuse_no_space() {
    // ERR_NO_SPACE is not an FRESULT, so callers comparing with FR_OK see it as failure.
    last_error_string = "Not enough space to write all data to floppy";
    last_error_code = ERR_NO_SPACE;
    return ERR_NO_SPACE;
}

bool FatFs::WriteFile(FIL& file, void* buffer, unsigned bytes) { return write_all(file, buffer, bytes) == FR_OK; }

unsigned FatFs::GetFileSize(FIL& file) { return f_size(&file); }

int FatFs::CloseFile(FIL& file) { return f_close(&file); }

unsigned FatFs::GetFreeSpace() {
    DWORD clusters = 0;
    FATFS* fs = nullptr;
    // Volume 0 is asked for by its "0:" prefix, and free clusters times sectors per cluster gives
    // the sector count.
    if (f_getfree("0:", &clusters, &fs) != FR_OK || fs == nullptr) return 0;
    return clusters * fs->csize;
}

namespace {

// How many zeros one write of a gap puts down at most.
constexpr UINT kZeroRun = 8192;

// Writes zeros from the end of the file up to size; the file's position is
// its end afterwards. FR_OK with the file short of size when the floppy
// filled up.
FRESULT fill_to(FIL& file, DWORD size) {
    // One static block of zeros serves every write, so filling allocates nothing.
    static const BYTE zeros[kZeroRun] = {};
    FRESULT r = f_lseek(&file, f_size(&file));
    while (r == FR_OK && f_size(&file) < size) {
        UINT written = 0;
        // Each write is capped at kZeroRun: growing from 0 to 20000 bytes writes 8192, 8192, then
        // 3616. A write of nothing ends the loop with r still FR_OK.
        r = f_write(&file, zeros, std::min<DWORD>(kZeroRun, size - f_size(&file)), &written);
        if (written == 0) break;
    }
    return r;
}

}  // namespace

int FatFs::ReadAt(FIL& file, DWORD offset, void* buffer, UINT bytes, UINT& done) {
    done = 0;
    // An offset at or past the end reads nothing and returns FR_OK with done 0.
    if (offset >= f_size(&file)) return FR_OK;
    FRESULT r = f_lseek(&file, offset);
    if (r != FR_OK) return r;
    return f_read(&file, buffer, bytes, &done);
}

int FatFs::WriteAt(FIL& file, DWORD offset, const void* buffer, UINT bytes, UINT& done) {
    done = 0;
    // Sizes are DWORD, so a range ending past 0xFFFFFFFF is rejected: offset 0xFFFFFFF0 with 32
    // bytes fails.
    if (static_cast<uint64_t>(offset) + bytes > 0xFFFFFFFFull) return FR_INVALID_PARAMETER;
    FRESULT r = FR_OK;
    if (offset > f_size(&file)) {
        r = fill_to(file, offset);
        // When the fill stops short, r is FR_OK and done stays 0.
        if (r != FR_OK || f_size(&file) < offset) return r;
    } else {
        r = f_lseek(&file, offset);
        if (r != FR_OK) return r;
    }
    return f_write(&file, buffer, bytes, &done);
}

int FatFs::ResizeFile(FIL& file, DWORD size) {
    const DWORD before = f_size(&file);
    if (size <= before) {
        FRESULT r = f_lseek(&file, size);
        // Shrinking seeks to the new size first, because f_truncate cuts the file at its current
        // position.
        return r != FR_OK ? r : f_truncate(&file);
    }
    FRESULT r = fill_to(file, size);
    if (r == FR_OK && f_size(&file) == size) return FR_OK;
    // What was added goes again: a file stays whole or as it was.
    if (f_lseek(&file, before) == FR_OK) f_truncate(&file);
    // A module error is passed on; a fill that only ran out of room reports ERR_NO_SPACE.
    return r != FR_OK ? r : refuse_no_space();
}

time_t time_of_fat_stamp(WORD date, WORD time) {
    struct tm t {};
    // The year field counts from 1980 and tm_year from 1900: field 45 gives tm_year 125. A month
    // or day field of 0 is raised to 1.
    t.tm_year = 80 + (date >> 9);
    t.tm_mon = std::max(1, (date >> 5) & 15) - 1;
    t.tm_mday = std::max(1, date & 31);
    t.tm_hour = time >> 11;
    t.tm_min = (time >> 5) & 63;
    t.tm_sec = (time & 31) * 2;
    // A negative tm_isdst lets mktime work out daylight saving itself.
    t.tm_isdst = -1;
    return mktime(&t);
}

void fat_stamp_of(time_t when, WORD& date, WORD& time) {
    struct tm t {};
    localtime_r(&when, &t);
    // Times before 1980 or beyond 2107 fall outside the 7-bit year field and are clamped to its
    // first or last stamp.
    if (t.tm_year < 80) {
        date = (1 << 5) | 1;  // 1980-01-01 00:00:00
        time = 0;
        return;
    }
    if (t.tm_year > 207) {
        date = static_cast<WORD>((127 << 9) | (12 << 5) | 31);  // 2107-12-31 23:59:58
        time = static_cast<WORD>((23 << 11) | (59 << 5) | 29);
        return;
    }
    date = static_cast<WORD>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    // Seconds are halved, so an odd second is stored as the even one before it.
    time = static_cast<WORD>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}
