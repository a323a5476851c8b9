// Right clicks on a list control: which row lies under the pointer, a
// current row for a list just filled, and one menu per click. Both of the
// explorer's lists (the list browser and the search result list) open their
// menus for the row a right click lands on, whatever was selected before.
#pragma once

#include <wx/listctrl.h>

// The row under a point given in screen coordinates, or -1 when the point
// lies on no row (the background, the column titles, outside the list).
long list_row_at(wxListCtrl* list, const wxPoint& screen_position);

// A list filled anew has no current row, and while it has none this
// toolkit's list takes a right click on a row as one on the background: it
// selects nothing and sends the item's click as no item's. Every fill of a
// list ends here: a list with rows and no current row gets its first row
// as the current one (focused, not selected), as a click or a key would
// leave it.
void give_current_row(wxListCtrl* list);

// One right click can reach a list's context-menu handler twice on this
// toolkit: once from the list's own mouse handling and once from the
// window's, both while it handles the one button press. Only the first is
// to get a menu. A handler takes a Turn for each event it gets; the turn of
// the click's first event is Mine(), and the mark comes off once that press
// has been handled, after the handler (and any menu it showed) has returned.
class MenuClick {
public:
    class Turn {
    public:
        // owner: the window whose handler runs; it outlives the click.
        Turn(MenuClick& click, wxEvtHandler* owner) : click_(click), owner_(owner), mine_(!click.handled_) {
            click_.handled_ = true;
        }
        ~Turn() {
            if (!mine_) return;
            MenuClick* click = &click_;
            // Pending calls go with their window, and the mark with it.
            owner_->CallAfter([click] { click->handled_ = false; });
        }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        bool Mine() const { return mine_; }

    private:
        MenuClick& click_;
        wxEvtHandler* owner_;
        bool mine_;
    };

private:
    bool handled_ = false;  // a context-menu event of the click under way got its answer
};
