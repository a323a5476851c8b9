// Which row of a list control lies under the pointer. Both of the explorer's
// lists (the list browser and the search result list) open their menus for
// the row a right click lands on, whatever was selected before.
#pragma once

#include <wx/listctrl.h>

// The row under a point given in screen coordinates, or -1 when the point
// lies on no row (the background, the column titles, outside the list).
long list_row_at(wxListCtrl* list, const wxPoint& screen_position);
