// The main window's search result pane: running a search, the rows of its
// matches, and the pane's popup commands.
#include <wx/msgdlg.h>

#include "Quorin_explorerFrame.h"

void Quorin_explorerFrame::OnSearch(wxCommandEvent& event) {}

void Quorin_explorerFrame::RefreshSearchResults() {}

void Quorin_explorerFrame::GetSelectedResults(std::vector<int>& out) { out.clear(); }

void Quorin_explorerFrame::DeleteSelectedResults() {}

void Quorin_explorerFrame::OnSearchResultActivated(wxListEvent& event) {}

void Quorin_explorerFrame::OnSearchResultRightClick(wxListEvent& event) {}

void Quorin_explorerFrame::OnSearchResultMenu(wxCommandEvent& event) {}
