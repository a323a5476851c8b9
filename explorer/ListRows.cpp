#include "ListRows.h"

namespace {

// The window that shows a list's rows. In the report view it lies below the
// column titles, and the list's HitTest takes positions in its coordinates.
// The toolkit keeps it in a protected member of a type it only declares; a
// pointer to that member is all that is needed to find it among the list's
// children.
struct RowsWindow : wxListCtrl {
    static wxWindow* of(wxListCtrl* list) {
        const void* rows = list->*(&RowsWindow::m_mainWin);
        for (wxWindow* child : list->GetChildren())
            if (static_cast<const void*>(child) == rows) return child;
        return list;
    }
};

}  // namespace

long list_row_at(wxListCtrl* list, const wxPoint& screen_position) {
    wxWindow* rows = RowsWindow::of(list);
    const wxPoint at = rows->ScreenToClient(screen_position);
    if (!wxRect(rows->GetClientSize()).Contains(at)) return -1;
    int flags = 0;
    const long row = list->HitTest(at, flags);
    return (flags & wxLIST_HITTEST_ONITEM) != 0 ? row : -1;
}

void give_current_row(wxListCtrl* list) {
    if (list->GetItemCount() == 0 || list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED) != -1) return;
    list->SetItemState(0, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
}
