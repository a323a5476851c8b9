// Finding files and folders by name across floppies or below a folder.

#include "fatfs.h"
#include "internal.h"

namespace {

// As deep as folders can nest below a floppy's root (see the folder copy).
constexpr int kMaxSearchDepth = 130;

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

void FatFs::search_folder(std::vector<FILEINFO>& results, const std::string& pattern, bool recursive, bool exact,
                          bool case_sensitive, const std::string& dir, int depth, FolderSet& seen, bool& opened) {
    // A folder already searched is not searched again, and a stop request ends
    // the walk before the next folder is read.
    if (stop_requested || visited(dir, seen)) {
        opened = true;
        return;
    }
    SavedPath saved(*this);
    std::vector<FILEINFO> entries;
    opened = ReadDirectory(dir, entries, true);
    if (!opened) return;
    // At "/" the entries are the floppies, which are never results themselves.
    const std::string here = current_path;
    const bool floppies = here == "/";
    for (const FILEINFO& entry : entries) {
        if (stop_requested) return;
        if (entry.name == "." || entry.name == "..") continue;
        std::string path = (floppies ? "/" : here + "/") + entry.name;
        if (!floppies && search_match(pattern, entry.name, !exact, case_sensitive))
            results.push_back(FILEINFO{path, entry.is_directory});
        if (entry.is_directory && recursive && depth < kMaxSearchDepth) {
            bool nested_opened;
            search_folder(results, pattern, recursive, exact, case_sensitive, path, depth + 1, seen, nested_opened);
        }
    }
}

bool FatFs::Search(std::vector<FILEINFO>& results, std::string pattern, bool recursive, bool exact,
                   bool case_sensitive, std::string dir) {
    FolderSet seen;
    bool opened = false;
    search_folder(results, pattern, recursive, exact, case_sensitive, dir, 0, seen, opened);
    return opened;
}

bool FatFs::Search(std::vector<FILEINFO>& results, std::string pattern, bool recursive, bool exact,
                   bool case_sensitive, int first, int last) {
    SavedPath saved(*this);
    if (last < 0) last = floppy_count();
    for (int i = first; i < last && !stop_requested; ++i) {
        // Each floppy of the range is a search of its own.
        FolderSet seen;
        bool opened;
        search_folder(results, pattern, recursive, exact, case_sensitive,
                      "/" + U64ToStr(static_cast<unsigned long long>(static_cast<long long>(i)), 10), 0, seen, opened);
    }
    return true;
}
