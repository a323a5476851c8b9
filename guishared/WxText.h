// Texts between the toolkit (Unicode) and the libraries (code page 932).
// Every library call converts its texts here, through the host layer's one
// converter; a text with no form in code page 932 is refused, never altered.
#pragma once

#include <wx/string.h>

#include <string>

#include "platform.h"

// A library text as a toolkit string. Bytes that are not code page 932 are
// shown as the replacement character rather than dropped.
inline wxString wx_from_system(const std::string& text) {
    std::string utf8;
    if (host::cp932_to_utf8(text, utf8)) return wxString::FromUTF8(utf8.data(), utf8.size());
    wxString shown;
    for (unsigned char c : text) shown += c < 0x80 ? wxUniChar(c) : wxUniChar(0xFFFD);
    return shown;
}

// A toolkit string as a library text; false when it has no form in code
// page 932.
inline bool system_from_wx(const wxString& text, std::string& out) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return host::utf8_to_cp932(std::string(utf8.data(), utf8.length()), out);
}
