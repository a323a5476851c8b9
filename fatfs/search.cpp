// Finding files and folders by name across floppies or below a folder.

#include "fatfs.h"
#include "internal.h"

namespace {

// Lowers the single-byte letters A to Z whatever the locale; double-byte characters of code page
// 932 stay whole, their second bytes included, which may look like letters.
std::string lowered(std::string text) {
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (is_lead_byte(c) && i + 1 < text.size())
            ++i;
        else
            text[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return text;
}

}  // namespace

bool FatFs::search_match(std::string needle, std::string text, bool substring, bool case_sensitive) {
    if (!case_sensitive) {
        needle = lowered(needle);
        text = lowered(text);
    }
    if (substring) return text.find(needle) != std::string::npos;
    return text == needle;
}

void FatFs::PrepareSearch() { stop_requested = false; }

void FatFs::RequestStop() { stop_requested = true; }

bool FatFs::search_in_floppy(std::vector<FILEINFO>& results, const std::string& pattern, bool recursive, bool exact,
                             bool case_sensitive, const std::string& dir) {
    // The caller has resolved dir, which selected its floppy; every folder
    // below is listed by its path inside that floppy, so the floppy is
    // mounted once for the whole walk. The walk keeps its folders on a stack
    // of its own: a floppy may nest folders as deep as it has clusters, and
    // searches run on worker threads with small stacks.
    struct Folder {
        std::string path;    // as results name it
        std::string inside;  // the path inside the floppy
        std::vector<FILEINFO> entries;
        size_t next;
    };
    const std::string root_inside = GetInFloppyPath();
    std::vector<Folder> stack(1, Folder{dir, root_inside == "/" ? "" : root_inside, {}, 0});
    FolderSet seen;
    if (list_folder(root_inside, stack.back().entries, &seen) == Listing::failed) {
        if (root_inside == "/") {
            const char* why = last_result == FR_NO_FILESYSTEM ? "the floppy holds no FAT file system that can be read"
                              : last_result == FR_DISK_ERR    ? "the floppy could not be read from the drive"
                                                              : "the floppy's root folder could not be read";
            note_unread(floppy_of(current_path), why);
        }
        return false;
    }
    // A stop request ends the walk before the next entry: one made before
    // the search started ends it right after the first listing.
    while (!stack.empty() && !stop_requested) {
        Folder& here = stack.back();
        if (here.next == here.entries.size()) {
            stack.pop_back();
            continue;
        }
        const FILEINFO& entry = here.entries[here.next++];
        if (entry.name == "." || entry.name == "..") continue;
        std::string path = here.path + "/" + entry.name;
        if (search_match(pattern, entry.name, !exact, case_sensitive)) {
            FILEINFO found = entry;
            found.name = path;
            results.push_back(std::move(found));
        }
        if (!entry.is_directory || !recursive) continue;
        // A folder already searched (a damaged floppy can reach one folder by
        // several paths, or through itself) is not searched again; one that
        // cannot be opened is left out after its console line.
        Folder inner{path, here.inside + "/" + entry.name, {}, 0};
        if (list_folder(inner.inside, inner.entries, &seen) == Listing::listed) stack.push_back(std::move(inner));
    }
    return true;
}

void FatFs::note_unread(int n, const std::string& why) {
    for (const UnreadFloppy& unread : search_unread)
        if (unread.floppy == n) return;
    search_unread.push_back(UnreadFloppy{n, why});
}

namespace {

const char* const kSlotOutside = "the drive's table places the floppy over the table or past the drive's end";

}  // namespace

bool FatFs::search_path(std::vector<FILEINFO>& results, const std::string& pattern, bool recursive, bool exact,
                        bool case_sensitive, const std::string& dir) {
    SavedPath saved(*this);
    std::vector<FILEINFO> floppies;
    int unselected = -1;
    if (!resolve(dir, false, &unselected)) {
        // A floppy of the table that cannot be selected is not read: it is
        // no path to the floppies.
        if (unselected >= 0) {
            note_unread(unselected, kSlotOutside);
            return false;
        }
        // "/" or a path that does not resolve: the floppies, each a search of
        // its own when searching subfolders; a floppy is never a result itself.
        dir_floppies(floppies);
        if (!recursive) return true;
        for (const FILEINFO& floppy : floppies) {
            if (stop_requested) break;
            if (resolve("/" + floppy.name, false, &unselected))
                search_in_floppy(results, pattern, recursive, exact, case_sensitive, current_path);
            else if (unselected >= 0)
                note_unread(unselected, kSlotOutside);
        }
        return true;
    }
    return search_in_floppy(results, pattern, recursive, exact, case_sensitive, current_path);
}

bool FatFs::Search(std::vector<FILEINFO>& results, std::string pattern, bool recursive, bool exact,
                   bool case_sensitive, std::string dir) {
    search_unread.clear();
    return search_path(results, pattern, recursive, exact, case_sensitive, dir);
}

bool FatFs::Search(std::vector<FILEINFO>& results, std::string pattern, bool recursive, bool exact,
                   bool case_sensitive, int first, int last) {
    SavedPath saved(*this);
    search_unread.clear();
    if (last < 0) last = floppy_count();
    for (int i = first; i < last && !stop_requested; ++i) {
        // Each floppy of the range is a search of its own; a negative number
        // names no floppy, and answers like "/".
        search_path(results, pattern, recursive, exact, case_sensitive,
                    "/" + U64ToStr(static_cast<unsigned long long>(static_cast<long long>(i)), 10));
    }
    return true;
}
