// The list browser's commands: clipboard, paste, delete, rename, new folder,
// format one floppy, copy the selection to the PC; the keys and the popup
// menus that reach them; the main window's "Copy to disk..." command.
#include <wx/msgdlg.h>

#include "Quorin_explorerFrame.h"
#include "wxListBrowser.h"

const long wxListBrowser::ID_POPUP_COPY_TO_DISK = wxNewId();
const long wxListBrowser::ID_POPUP_COPY_FILES_HERE = wxNewId();
const long wxListBrowser::ID_POPUP_DELETE = wxNewId();
const long wxListBrowser::ID_POPUP_RENAME = wxNewId();
const long wxListBrowser::ID_POPUP_CUT = wxNewId();
const long wxListBrowser::ID_POPUP_COPY = wxNewId();
const long wxListBrowser::ID_POPUP_PASTE = wxNewId();
const long wxListBrowser::ID_POPUP_NEW_FOLDER = wxNewId();
const long wxListBrowser::ID_POPUP_FORMAT_FLOPPY = wxNewId();

void wxListBrowser::SetClipboard(const std::vector<FILEINFO>& entries, bool cut) {
    clipboard_folder.clear();
    clipboard = entries;
    clipboard_cut = cut;
}

void wxListBrowser::GetSelectedEntries(std::vector<FILEINFO>& out) {
    out.clear();
    for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        if (row < static_cast<long>(listing.size())) out.push_back(listing[row]);
    }
}

void wxListBrowser::Paste() {}

void wxListBrowser::DeleteSelected() {}

void wxListBrowser::NewFolder() {}

void wxListBrowser::CopySelectedToDisk() {}

void wxListBrowser::OnEndLabelEdit(wxListEvent& event) {}

void wxListBrowser::OnItemRightClick(wxListEvent& event) { event.Skip(); }

void wxListBrowser::OnKeyDown(wxKeyEvent& event) { event.Skip(); }

void wxListBrowser::OnBackgroundRightClick(wxCommandEvent& event) { event.Skip(); }

void wxListBrowser::OnContextMenu(wxContextMenuEvent& event) { event.Skip(); }

void wxListBrowser::OnPopupMenu(wxCommandEvent& event) {}

void Quorin_explorerFrame::OnCopyToDisk(wxCommandEvent& event) {
    if (!DriveTest()) return;
}
