// The one converter between the system's code page (932) and UTF-8, and the
// PC-file helpers built on it.
#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "platform.h"

namespace host {
namespace {

// One converter per direction and thread, opened at its first use and kept:
// opening one loads the code page's tables, which costs more than the
// conversions of a whole folder's names. A converter is used by one thread
// only, and starts each conversion from its initial state.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (open()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Convert(const std::string& in, std::string& out) {
        // The 128 ASCII codes mean the same in both encodings, and most names
        // are made of nothing else.
        if (std::all_of(in.begin(), in.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            out = in;
            return true;
        }
        out.clear();
        if (!open()) return false;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string result(in.size() * 4 + 8, '\0');
        char* src = const_cast<char*>(in.data());
        size_t src_left = in.size();
        char* dst = &result[0];
        size_t dst_left = result.size();
        size_t rc = iconv(cd_, &src, &src_left, &dst, &dst_left);
        bool ok = rc != static_cast<size_t>(-1) && src_left == 0;
        // A converter that substitutes instead of failing reports it in rc.
        if (ok && rc != 0) ok = false;
        if (!ok) return false;
        result.resize(result.size() - dst_left);
        out.swap(result);
        return true;
    }

private:
    bool open() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t cd_;  // the converter, or (iconv_t)-1 when it did not open
};

}  // namespace

bool cp932_to_utf8(const std::string& in, std::string& out) {
    thread_local Converter to_utf8("UTF-8", "CP932");
    return to_utf8.Convert(in, out);
}

bool utf8_to_cp932(const std::string& in, std::string& out) {
    thread_local Converter to_cp932("CP932", "UTF-8");
    return to_cp932.Convert(in, out);
}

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
