// The main window's search result pane: running a search, the rows of its
// matches, and the pane's popup commands.
#include <wx/dirdlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "DriveWriteLock.h"
#include "ListRows.h"
#include "LossQuestion.h"
#include "Quorin_explorerFrame.h"
#include "SearchDialogs.h"
#include "WxText.h"

void Quorin_explorerFrame::OnSearch(wxCommandEvent& event) {
    // With no drive open the table in memory is stale: nothing to search.
    if (!DriveTest()) return;
    SplitterWindow2->SplitHorizontally(SplitterWindow1, ListCtrl1, 0);
    ListCtrl1->Show(true);
    ListCtrl1->GetParent()->Layout();
    // The search thread is to be the only user of drive.
    ListContent->WaitListFill();
    DlgSearch* dialog = new DlgSearch(this, -1);
    dialog->Execute(&drive, &search_results);
    dialog->Destroy();
    RefreshSearchResults();
}

void Quorin_explorerFrame::RefreshSearchResults() {
    ListCtrl1->DeleteAllItems();
    for (size_t i = 0; i < search_results.size(); ++i) {
        const FILEINFO& entry = search_results[i];
        const long row = static_cast<long>(i);
        ListCtrl1->InsertItem(row, wx_from_system(U64ToStr(i, 10)), entry.is_directory ? 0 : 2);
        ListCtrl1->SetItem(row, 1, wx_from_system(entry.name));
    }
    give_current_row(ListCtrl1);
}

void Quorin_explorerFrame::GetSelectedResults(std::vector<int>& out) {
    out.clear();
    for (long row = ListCtrl1->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = ListCtrl1->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        if (static_cast<size_t>(row) < search_results.size()) out.push_back(static_cast<int>(row));
}

void Quorin_explorerFrame::DeleteSelectedResults() {
    std::vector<int> rows;
    GetSelectedResults(rows);
    if (rows.empty() || !drive.IsOpen()) return;
    DriveWriteLock lock(drive, this);
    if (!lock) return;
    // From the last row up, so that a removal moves no row still to go.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (!drive.Delete(search_results[*row].name)) {
            wxMessageBox("Could not delete file", "Error", wxICON_ERROR, this);
            return;
        }
        search_results.erase(search_results.begin() + *row);
    }
    RefreshSearchResults();
}

void Quorin_explorerFrame::OnSearchResultActivated(wxListEvent& event) {
    const long row = ListCtrl1->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0 || static_cast<size_t>(row) >= search_results.size()) return;
    const FILEINFO& entry = search_results[row];
    const std::string folder = entry.is_directory ? entry.name : FatFs::path_get_parent_dir(entry.name);
    ListContent->NavigatePath(folder);
}

// The menu comes from the context-menu event (OnSearchResultContextMenu):
// this toolkit sends both for a click on a row, and one click gets one menu.
void Quorin_explorerFrame::OnSearchResultRightClick(wxListEvent& event) { event.Skip(); }

void Quorin_explorerFrame::OnSearchResultContextMenu(wxContextMenuEvent& event) {
    const MenuClick::Turn turn(search_click, this);
    if (!turn.Mine()) return;
    // The menu is about the match the click lands on, which the click has
    // selected (the list has a current row from its fill on, and the toolkit
    // then selects the row a right click lands on). A menu key gives no
    // position: the menu is then about the selected match.
    long row;
    if (event.GetPosition() == wxDefaultPosition) {
        row = ListCtrl1->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    } else {
        row = list_row_at(ListCtrl1, event.GetPosition());
    }
    // Beside the rows the click points at no match: no menu, and nothing
    // said, with or without a drive.
    if (row < 0 || static_cast<size_t>(row) >= search_results.size()) return;
    if (!DriveTest()) return;
    wxMenu menu;
    menu.Append(idMenuCopyToDisk, _("Copy to disk"), wxEmptyString);
    menu.Append(ID_SEARCH_CUT, _("Cut"), wxEmptyString);
    menu.Append(ID_SEARCH_COPY, _("Copy"), wxEmptyString);
    menu.AppendSeparator();
    menu.Append(ID_SEARCH_DELETE, _("Delete"), wxEmptyString);
    // Handled here and not passed on: the main menu's "Copy to disk..." does not run too.
    menu.Connect(wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(Quorin_explorerFrame::OnSearchResultMenu),
                 nullptr, this);
    PopupMenu(&menu);
}

void Quorin_explorerFrame::OnSearchResultMenu(wxCommandEvent& event) {
    const int id = event.GetId();
    if (id != ID_SEARCH_DELETE && id != idMenuCopyToDisk && id != ID_SEARCH_CUT && id != ID_SEARCH_COPY) return;
    std::vector<int> rows;
    GetSelectedResults(rows);
    if (rows.empty()) {
        wxMessageBox("Select some files first", "Error", wxOK | wxCENTRE, this);
        return;
    }
    std::vector<FILEINFO> entries;
    for (int row : rows) entries.push_back(search_results[row]);
    if (id == ID_SEARCH_DELETE) {
        if (!ask_before_loss("Are you sure want to delete selected file(s)?", "Delete files", this)) return;
        ListContent->WaitListFill();
        DeleteSelectedResults();
    } else if (id == idMenuCopyToDisk) {
        wxDirDialog chooser(this, _("Save files to disk"), wxEmptyString, wxDD_DEFAULT_STYLE);
        if (chooser.ShowModal() != wxID_OK) return;
        ListContent->WaitListFill();
        // The PC folder as the host names it; the copies join names to it.
        const std::string folder = pc_from_wx(chooser.GetPath());
        if (folder.empty()) return;
        CopyToDisk(folder, entries);
    } else {
        ListContent->SetClipboard(entries, id == ID_SEARCH_CUT);
    }
}
