// The box a window shows after opening a drive on which an earlier job left
// a change of the active floppy unfinished: what the opening did about it
// (finished or undid it from the copies kept on this PC), or why it could
// not, and so did not open the drive.
#pragma once

#include <wx/msgdlg.h>
#include <wx/window.h>

#include "WxText.h"
#include "zonemap.h"

// Shows the line the last opening of a drive on this thread said, if it
// said one. True when a box was shown.
inline bool show_exchange_note(wxWindow* parent) {
    const std::string note = ExchangeRepairNote();
    if (note.empty()) return false;
    // The line names the recovery folder, a PC path.
    wxMessageBox(wx_from_pc(note), "Warning", wxOK | wxICON_EXCLAMATION, parent);
    return true;
}
