// Texts between the toolkit (Unicode) and the libraries, through the host
// layer's one converter.
//
// Two kinds of 8-bit text cross here. Library texts (floppy names, flash-drive
// paths, messages) are in code page 932: a text with no form there is
// refused, never altered. PC paths are the host's own bytes (UTF-8), kept as
// the file system names them and never converted to code page 932.
#pragma once

#include <wx/string.h>

#include <string>

#include "platform.h"

// A library text as a toolkit string. A byte that has no meaning in code
// page 932 (a name a Western PC wrote) shows as "%" and its hexadecimal
// digits, the form it also gets as a PC name.
inline wxString wx_from_system(const std::string& text) {
    std::string utf8;
    if (!host::cp932_to_utf8(text, utf8)) utf8 = host::pc_name_from_floppy(text);
    return wxString::FromUTF8(utf8.data(), utf8.size());
}

// A toolkit string as a library text; false when it has no form in code
// page 932.
inline bool system_from_wx(const wxString& text, std::string& out) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return host::utf8_to_cp932(std::string(utf8.data(), utf8.length()), out);
}

// A PC path from the toolkit (a file or folder chooser, a text box) as the
// host names it.
inline std::string pc_from_wx(const wxString& path) {
    const wxScopedCharBuffer utf8 = path.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

// A PC path as a toolkit string, to show it.
inline wxString wx_from_pc(const std::string& path) {
    wxString shown = wxString::FromUTF8(path.data(), path.size());
    // A name whose bytes are not UTF-8 still shows, byte by byte.
    return shown.empty() && !path.empty() ? wxString::From8BitData(path.data(), path.size()) : shown;
}
