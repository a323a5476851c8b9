// The one converter between the system's code page (932) and UTF-8, and the
// PC-file helpers built on it.
#include <iconv.h>

#include <cerrno>

#include "platform.h"

namespace host {
namespace {

bool convert(const char* to, const char* from, const std::string& in, std::string& out) {
    out.clear();
    if (in.empty()) return true;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string result(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = &result[0];
    size_t dst_left = result.size();
    size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    bool ok = rc != static_cast<size_t>(-1) && src_left == 0;
    // A converter that substitutes instead of failing reports it in rc.
    if (ok && rc != 0) ok = false;
    iconv_close(cd);
    if (!ok) return false;
    result.resize(result.size() - dst_left);
    out.swap(result);
    return true;
}

}  // namespace

bool cp932_to_utf8(const std::string& in, std::string& out) { return convert("UTF-8", "CP932", in, out); }

bool utf8_to_cp932(const std::string& in, std::string& out) { return convert("CP932", "UTF-8", in, out); }

bool pc_path(const std::string& pc, std::string& out) {
    // Convert first: in code page 932 the byte of a backslash can also be the
    // second byte of a double-byte character, in UTF-8 it cannot.
    if (!cp932_to_utf8(pc, out)) return false;
    for (char& c : out)
        if (c == '\\') c = '/';
    return true;
}

FILE* pc_fopen(const std::string& pc, const char* mode) {
    std::string path;
    if (!pc_path(pc, path)) return nullptr;
    return std::fopen(path.c_str(), mode);
}

}  // namespace host
