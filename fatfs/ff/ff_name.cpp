// Names: code page 932 and UTF-16, short names with their case rules and
// numeric tails, and the checks on names read from the disk.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ff_internal.h"
#include "platform.h"

namespace ff {
namespace {

// The code page in both directions, built once from the system's converter.
struct CodeTable {
    std::vector<WCHAR> to_uni;  // by code page 932 code (single bytes below 0x100); 0 = none
    std::vector<WORD> to_oem;   // by UTF-16 unit; 0 = none
};

// The one code point of a UTF-8 text of a single character in the basic
// plane, or 0.
WCHAR single_unit(const std::string& utf8) {
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    if (utf8.size() == 1 && s[0] < 0x80) return s[0];
    if (utf8.size() == 2 && (s[0] & 0xE0) == 0xC0) return static_cast<WCHAR>(((s[0] & 0x1F) << 6) | (s[1] & 0x3F));
    if (utf8.size() == 3 && (s[0] & 0xF0) == 0xE0)
        return static_cast<WCHAR>(((s[0] & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
    return 0;
}

std::string oem_text(WORD code) {
    std::string s;
    if (code > 0xFF) s += static_cast<char>(code >> 8);
    s += static_cast<char>(code & 0xFF);
    return s;
}

CodeTable build_table() {
    CodeTable t;
    t.to_uni.assign(0x10000, 0);
    t.to_oem.assign(0x10000, 0);
    std::vector<WORD> codes;
    for (WORD b = 0x01; b < 0x80; ++b) t.to_uni[b] = b;
    for (WORD b = 0x80; b <= 0xFF; ++b)
        if (!is_lead(static_cast<BYTE>(b))) codes.push_back(b);
    for (WORD lead = 0x81; lead <= 0xFC; ++lead) {
        if (!is_lead(static_cast<BYTE>(lead))) continue;
        for (WORD trail = 0x40; trail <= 0xFC; ++trail)
            if (is_trail(static_cast<BYTE>(trail))) codes.push_back(static_cast<WORD>(lead << 8 | trail));
    }
    std::string utf8;
    for (WORD code : codes)
        if (host::cp932_to_utf8(oem_text(code), utf8)) t.to_uni[code] = single_unit(utf8);
    // The way back is the converter's own choice among the codes that share
    // a character, and only for characters that come back unchanged.
    for (WORD b = 0x01; b < 0x80; ++b) t.to_oem[b] = b;
    std::string oem;
    for (WORD code : codes) {
        WCHAR u = t.to_uni[code];
        if (u < 0x80 || t.to_oem[u]) continue;
        t.to_oem[u] = code;
        if (host::cp932_to_utf8(oem_text(code), utf8) && host::utf8_to_cp932(utf8, oem) && !oem.empty() &&
            oem.size() <= 2) {
            WORD pick = oem.size() == 1 ? static_cast<BYTE>(oem[0])
                                        : static_cast<WORD>(static_cast<BYTE>(oem[0]) << 8 | static_cast<BYTE>(oem[1]));
            if (t.to_uni[pick] == u) t.to_oem[u] = pick;
        }
    }
    return t;
}

const CodeTable& table() {
    static const CodeTable t = build_table();
    return t;
}

// Characters a long name may not hold (besides control characters).
bool forbidden_in_lfn(WCHAR w) {
    return w < 0x20 || w == 0x7F || w == '"' || w == '*' || w == '/' || w == ':' || w == '<' || w == '>' ||
           w == '?' || w == '\\' || w == '|';
}

// Characters a long name may hold but a short name may not.
bool short_name_only_forbidden(WORD c) {
    return c == '+' || c == ',' || c == ';' || c == '=' || c == '[' || c == ']';
}

// Bytes a short name may not hold: those a long name may not hold either,
// those only a long name may, and lower-case letters.
bool short_name_refuses(BYTE c) {
    return forbidden_in_lfn(c) || short_name_only_forbidden(c) || (c >= 'a' && c <= 'z');
}

}  // namespace

WCHAR oem_to_uni(WORD oem) { return table().to_uni[oem]; }

WORD uni_to_oem(WCHAR uni) { return table().to_oem[uni]; }

WCHAR uni_upper(WCHAR c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? static_cast<WCHAR>(c - 0x20) : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<WCHAR>(c - 0x20);   // Latin-1
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {                                                  // Latin Extended-A
        // Pairs of upper and lower case; in two runs the lower one is even.
        bool even_lower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (even_lower ? (c & 1) == 0 : (c & 1) == 1) return static_cast<WCHAR>(c - 1);
        return c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<WCHAR>(c - 0x20);  // Greek
    if (c >= 0x430 && c <= 0x44F) return static_cast<WCHAR>(c - 0x20);                // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return static_cast<WCHAR>(c - 0x50);
    if (c >= 0x2170 && c <= 0x217F) return static_cast<WCHAR>(c - 0x10);              // small Roman numerals
    if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<WCHAR>(c - 0x20);              // full-width a-z
    return c;
}

BYTE sfn_sum(const BYTE* sfn) {
    BYTE sum = 0;
    for (UINT i = 0; i < 11; ++i) sum = static_cast<BYTE>(((sum & 1) << 7) + (sum >> 1) + sfn[i]);
    return sum;
}

FRESULT create_name(Name& nm, const TCHAR** path) {
    const auto* p = reinterpret_cast<const BYTE*>(*path);
    WCHAR* lfn = nm.lfn;
    // Each unit's code page 932 code as the path spells it: the short name
    // keeps these bytes, even where two codes stand for one character.
    WORD codes[FF_MAX_LFN + 1];
    UINT len = 0;
    UINT i = 0;
    bool raw = false;    // the name holds a byte that forms no character
    bool unfit = false;  // such a pair ends in a byte no short name may hold
    while (p[i] != 0 && p[i] != '/') {
        if (len >= FF_MAX_LFN) return FR_INVALID_NAME;
        BYTE c = p[i++];
        WCHAR w;
        WORD code = c;
        if (c < 0x80) {
            w = c;
        } else if (is_lead(c) && is_trail(p[i])) {
            code = static_cast<WORD>(c << 8 | p[i]);
            w = oem_to_uni(code);
            if (w == 0) {
                // A pair without a character: both bytes stand for themselves.
                lfn[len] = raw_unit(c);
                codes[len++] = c;
                if (len >= FF_MAX_LFN) return FR_INVALID_NAME;
                c = p[i++];
                w = raw_unit(c);
                code = c;
                raw = true;
                // The second byte goes into the short name as it is, and
                // nothing there may stand for "|" or a lower-case letter.
                if (short_name_refuses(c)) unfit = true;
            } else {
                ++i;
            }
        } else {
            w = oem_to_uni(c);
            if (w == 0) {
                // A lead byte without its second byte, or a byte that is no character.
                w = raw_unit(c);
                raw = true;
            }
        }
        if (forbidden_in_lfn(w)) return FR_INVALID_NAME;
        lfn[len] = w;
        codes[len++] = code;
    }
    while (p[i] == '/') ++i;
    *path = reinterpret_cast<const TCHAR*>(p + i);
    BYTE cf = p[i] == 0 ? NS_LAST : 0;

    BYTE* sfn = nm.sfn;
    std::memset(sfn, ' ', 11);
    lfn[len] = 0;
    nm.exact_len = len;
    if ((len == 1 && lfn[0] == '.') || (len == 2 && lfn[0] == '.' && lfn[1] == '.')) {
        sfn[0] = '.';
        if (len == 2) sfn[1] = '.';
        nm.lfn_len = len;
        nm.flags = cf | NS_DOT;
        return FR_OK;
    }
    // Trailing blanks and dots are not part of a name the module makes; the
    // units stay behind lfn_len for the exact lookup.
    while (len > 0 && (lfn[len - 1] == ' ' || lfn[len - 1] == '.')) --len;
    nm.lfn_len = len;
    if (len == 0) return FR_INVALID_NAME;

    // The short name: leading blanks and dots dropped, the extension after
    // the last dot, blanks and other dots dropped, letters in upper case,
    // characters a short name cannot hold as '_'.
    UINT si = 0;
    while (si < len && (lfn[si] == ' ' || lfn[si] == '.')) ++si;
    if (si > 0) cf |= NS_LOSS | NS_LFN;
    UINT dot = len;
    for (UINT k = len; k > si; --k) {
        if (lfn[k - 1] == '.') {
            dot = k - 1;
            break;
        }
    }
    // Per part: bit 0 = a lower-case letter seen, bit 1 = an upper-case one.
    BYTE body_case = 0;
    BYTE ext_case = 0;
    auto put_part = [&](UINT from, UINT to, UINT pos, UINT limit, BYTE& seen) {
        for (UINT k = from; k < to; ++k) {
            WCHAR w = lfn[k];
            if (w == ' ' || w == '.') {
                cf |= NS_LOSS | NS_LFN;
                continue;
            }
            WORD oem = codes[k];
            if (is_raw_unit(w)) {
                // The byte as it is: no case, no replacement.
                if (pos >= limit) {
                    cf |= NS_LOSS | NS_LFN;
                    return;
                }
                sfn[pos++] = static_cast<BYTE>(oem);
                continue;
            }
            // The long name keeps the character exactly; a name with a byte
            // that forms no character has no long name to keep it in.
            if (w >= 0x80 && !raw) cf |= NS_LFN;
            if (oem > 0xFF) {
                if (pos + 2 > limit) {
                    cf |= NS_LOSS | NS_LFN;
                    return;
                }
                sfn[pos++] = static_cast<BYTE>(oem >> 8);
                sfn[pos++] = static_cast<BYTE>(oem);
                continue;
            }
            if (short_name_only_forbidden(oem)) {
                oem = '_';
                cf |= NS_LOSS | NS_LFN;
            } else if (oem >= 'a' && oem <= 'z') {
                seen |= 1;
                oem = static_cast<WORD>(oem - 0x20);
            } else if (oem >= 'A' && oem <= 'Z') {
                seen |= 2;
            }
            if (pos >= limit) {
                cf |= NS_LOSS | NS_LFN;
                return;
            }
            sfn[pos++] = static_cast<BYTE>(oem);
        }
    };
    put_part(si, dot, 0, 8, body_case);
    if (dot < len) put_part(dot + 1, len, 8, 11, ext_case);
    if (sfn[0] == ' ') return FR_INVALID_NAME;
    if (sfn[0] == DDE) sfn[0] = NDDE;
    if (body_case == 3 || ext_case == 3) cf |= NS_LFN;
    // Such a name is a short name exactly as spelled, or none at all.
    if (raw && (cf & (NS_LFN | NS_LOSS))) return FR_INVALID_NAME;
    if (raw) {
        // Its other bytes are letters of another code page, which readers
        // of that code page show in the case of their part. A part without
        // a letter of ours takes the case of the other part, and a name
        // without any is lower case, as the PCs that write such names keep
        // them.
        if (body_case == 0) body_case = ext_case ? ext_case : 1;
        if (ext_case == 0 && dot < len) ext_case = body_case;
    }
    if (!(cf & NS_LFN)) {
        if (body_case & 1) cf |= NS_BODY;
        if (ext_case & 1) cf |= NS_EXT;
    }
    if (raw) cf |= NS_RAW;
    if (unfit) cf |= NS_UNFIT;
    nm.flags = cf;
    return FR_OK;
}

bool sfn_usable(const BYTE* e, bool subdir) {
    if (e[0] == '.') {
        static const BYTE dot[11] = {'.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        static const BYTE dotdot[11] = {'.', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        return subdir && (std::memcmp(e, dot, 11) == 0 || std::memcmp(e, dotdot, 11) == 0);
    }
    if (e[0] == ' ') return false;
    // The name (8 bytes) and the extension (3) are shown apart, with a dot
    // between: a double-byte character never spans the two.
    for (UINT part : {0u, 8u}) {
        const UINT end = part == 0 ? 8 : 11;
        for (UINT k = part; k < end; ++k) {
            BYTE c = (k == 0 && e[0] == NDDE) ? DDE : e[k];
            if (is_lead(c) && k + 1 < end && is_trail(e[k + 1])) {
                ++k;
                continue;
            }
            if (c < 0x20 || c == '/' || c == '\\' || c == ':') return false;
        }
    }
    return true;
}

bool lfn_usable(const WCHAR* lfn, UINT len) {
    if (len == 0) return false;
    if (lfn[0] == '.' && (len == 1 || (len == 2 && lfn[1] == '.'))) return false;
    for (UINT k = 0; k < len; ++k)
        if (forbidden_in_lfn(lfn[k])) return false;
    return true;
}

void numbered_sfn(const BYTE* sfn, DWORD n, BYTE* out) {
    char tail[12];
    int nd = std::snprintf(tail, sizeof tail, "~%u", static_cast<unsigned>(n));
    std::memcpy(out, sfn, 11);
    UINT body = 8;
    while (body > 0 && sfn[body - 1] == ' ') --body;
    UINT room = 8 - static_cast<UINT>(nd);
    UINT keep = 0;
    while (keep < body && keep < room) {
        BYTE c = (keep == 0 && sfn[0] == NDDE) ? DDE : sfn[keep];
        UINT w = is_lead(c) ? 2 : 1;
        if (keep + w > room) break;  // a double-byte character is not split
        keep += w;
    }
    for (UINT k = keep; k < 8; ++k) out[k] = ' ';
    std::memcpy(out + keep, tail, static_cast<size_t>(nd));
}

bool lfn_to_oem(const WCHAR* lfn, UINT len, TCHAR* out, UINT size) {
    UINT j = 0;
    for (UINT k = 0; k < len; ++k) {
        WORD oem = uni_to_oem(lfn[k]);
        if (oem == 0) return false;
        UINT w = oem > 0xFF ? 2 : 1;
        if (j + w >= size) return false;
        if (w == 2) out[j++] = static_cast<TCHAR>(oem >> 8);
        out[j++] = static_cast<TCHAR>(oem & 0xFF);
    }
    if (size == 0) return false;
    out[j] = 0;
    return true;
}

void sfn_to_text(const BYTE* e, TCHAR* out) {
    BYTE nt = e[DIR_NTRes];
    UINT j = 0;
    auto put = [&](UINT from, UINT count, bool lower) {
        for (UINT k = from; k < from + count; ++k) {
            BYTE c = (k == 0 && e[0] == NDDE) ? DDE : e[k];
            if (is_lead(c) && k + 1 < from + count) {
                out[j++] = static_cast<TCHAR>(c);
                out[j++] = static_cast<TCHAR>(e[++k]);
                continue;
            }
            if (lower && c >= 'A' && c <= 'Z') c = static_cast<BYTE>(c + 0x20);
            out[j++] = static_cast<TCHAR>(c);
        }
    };
    UINT body = 8;
    while (body > 0 && e[body - 1] == ' ') --body;
    put(0, body, (nt & NTRES_BODY_LOWER) != 0);
    UINT ext = 3;
    while (ext > 0 && e[8 + ext - 1] == ' ') --ext;
    if (ext > 0) {
        out[j++] = '.';
        put(8, ext, (nt & NTRES_EXT_LOWER) != 0);
    }
    out[j] = 0;
}

}  // namespace ff
