// The path model: resolving paths against the current path, the saved-path
// stack, and the listing of the floppies at "/".
#include "internal.h"
#include "fatfs.h"

namespace {

// An empty token counts as all digits, since the loop has nothing to reject.
bool all_digits(const std::string& token) {
    for (char c : token)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

// A trace of "/3//a/": the leading "/" becomes its own token, the doubled slash is skipped, and
// the final slash leaves an empty token, giving "/", "3", "a", "".
std::vector<std::string> tokens_of(std::string path) {
    std::vector<std::string> tokens;
    if (!path.empty() && path[0] == '/') {
        tokens.emplace_back("/");
        path.erase(0, 1);
    }
    size_t at = 0;
    while (at < path.size()) {
        while (at < path.size() && path[at] == '/') ++at;
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        tokens.push_back(path.substr(at, end - at));
        at = end;
    }
    return tokens;
}

std::string pc_slashes(std::string path) {
    for (size_t i = 0; i < path.size(); ++i) {
        // A lead byte that is the text's last byte has no trail byte to skip, so it falls to the
        // backslash test, which leaves it as it is.
        if (is_lead_byte(static_cast<unsigned char>(path[i])) && i + 1 < path.size())
            ++i;  // the trail byte is part of the character, never a separator
        else if (path[i] == '\\')
            path[i] = '/';
    }
    return path;
}

bool FatFs::parse_path(std::string path) { return resolve(path, false); }

int floppy_of(const std::string& resolved) {
    size_t end = resolved.find('/', 1);
    // A trace of "/03/a": the next "/" is at 3, so the token is "03" and the result is 3; with no
    // second "/", the rest of the text after the first byte is the token.
    std::string token = resolved.substr(1, end == std::string::npos ? end : end - 1);
    return static_cast<int>(static_cast<uint32_t>(StrToU64(token, 10)));
}

// The walk changes current_path as it goes, even when it fails part-way, which is why in_floppy
// brackets it with SavedPath; *unselected is set only for a number inside the floppy count.
bool FatFs::resolve(const std::string& path, bool quiet, int* unselected) {
    if (unselected) *unselected = -1;
    std::vector<std::string> tokens = tokens_of(path);
    if (!tokens.empty() && tokens[0] == "/") current_path = "/";
    for (const std::string& token : tokens) {
        if (current_path == "/") {
            // The floppy level: a token names a floppy by its number.
            if (token == "/" || token == "." || token == "..") continue;
            if (!all_digits(token)) return false;
            int n = static_cast<int>(static_cast<uint32_t>(StrToU64(token, 10)));
            if (!SetActivePartition(n)) {
                if (!quiet) console_line("SetActivePartition error");
                if (unselected && n >= 0 && n < floppy_count()) *unselected = n;
                return false;
            }
            current_path += token;
        } else if (token == "..") {
            // Inside a floppy: ".." never climbs out of the floppy's root.
            while (current_path.size() > 1 && current_path.back() == '/') current_path.pop_back();
            size_t last = current_path.rfind('/');
            if (last == std::string::npos || last == 0) return false;
            current_path.erase(last);
        } else if (token != ".") {
            current_path += "/" + token;
        }
    }
    // Ending at the floppy level is not a place inside a floppy, so it fails.
    return current_path != "/";
}

bool FatFs::ChangeDirectory(std::string path) { return parse_path(path); }

void FatFs::push_path() { path_stack.push(current_path); }

void FatFs::pop_path() {
    if (path_stack.empty()) return;
    current_path = path_stack.top();
    path_stack.pop();
}

std::string FatFs::GetPath() { return current_path; }

std::string FatFs::GetInFloppyPath() {
    // A trace: "/03/a" gives "/a", while "/03" and "/" both give the floppy root "/".
    size_t second = current_path.size() > 1 ? current_path.find('/', 1) : std::string::npos;
    if (second == std::string::npos) return "/";
    return current_path.substr(second);
}

std::string FatFs::path_get_filename(std::string path) {
    path = pc_slashes(path);
    size_t last = path.rfind('/');
    return last == std::string::npos ? path : path.substr(last + 1);
}

std::string FatFs::path_get_parent_dir(std::string path) {
    path = pc_slashes(path);
    size_t last = path.rfind('/');
    // A text without a separator has no parent folder to name.
    return last == std::string::npos ? std::string() : path.substr(0, last);
}

void FatFs::dir_floppies(std::vector<FILEINFO>& out) {
    int count = floppy_count();
    // Each floppy is listed as a folder named by its decimal number, 0 to count - 1.
    for (int i = 0; i < count; ++i) out.push_back(FILEINFO{U64ToStr(static_cast<unsigned long long>(i), 10), true});
    current_path = "/";
}
