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

std::string pc_file_name(const std::string& pc_path) {
    size_t last = pc_path.rfind('/');
    return last == std::string::npos ? pc_path : pc_path.substr(last + 1);
}

std::string pc_join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string pc_name_from_floppy(const std::string& floppy_name) {
    std::string out, piece;
    auto meaningless = [&out](unsigned char c) {
        static const char digits[] = "0123456789ABCDEF";
        out += '%';
        out += digits[c >> 4];
        out += digits[c & 0xF];
    };
    for (size_t i = 0; i < floppy_name.size();) {
        const unsigned char c = static_cast<unsigned char>(floppy_name[i]);
        // A character of code page 932 is one byte, or a lead byte and a
        // trail byte; whichever converts is taken, else the byte alone has
        // no meaning.
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        size_t width = lead && i + 1 < floppy_name.size() ? 2 : 1;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (cp932_to_utf8(floppy_name.substr(i, width), piece) && !piece.empty()) {
            out += piece;
        } else {
            meaningless(c);
            width = 1;
        }
        i += width;
    }
    return out;
}

}  // namespace host
