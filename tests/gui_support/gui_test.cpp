#include "gui_test.h"

#include <wx/evtloop.h>
#include <wx/utils.h>

#include <thread>

#include "DlgWaiting.h"
#include "HandOffDialog.h"

// A dialog that only a worker's hand-off ends (the waiting dialog, the
// explorer's search progress box) runs its own loop: its worker ends it.
bool shown_for_real(wxDialog* dlg) { return dynamic_cast<HandOffDialog*>(dlg) != nullptr; }

int ExpectBox::OnInvoked(wxMessageDialog* dlg) const {
    EXPECT_EQ(u8(text_), u8(dlg->GetMessage())) << "text of " << u8(GetDescription());
    EXPECT_EQ(u8(caption_), u8(dlg->GetTitle())) << "caption of " << u8(GetDescription());
    long style = dlg->GetMessageDialogStyle();
    EXPECT_EQ(style_, style & style_) << "style of " << u8(GetDescription()) << ": has 0x" << std::hex << style;
    if (check_parent_) {
        EXPECT_EQ(parent_, dlg->GetParent()) << "parent of " << u8(GetDescription());
    }
    if (over_waiting_) {
        auto* waiting = dynamic_cast<DlgWaiting*>(dlg->GetParent());
        EXPECT_TRUE(waiting && waiting->IsModal()) << "parent of " << u8(GetDescription())
                                                   << " is not a running waiting dialog";
    }
    if (meanwhile_) meanwhile_();
    int id = answer_;
    switch (answer_) {
    case wxYES: id = wxID_YES; break;
    case wxNO: id = wxID_NO; break;
    case wxOK: id = wxID_OK; break;
    case wxCANCEL: id = wxID_CANCEL; break;
    default: break;
    }
    return id;
}

int ExpectFileDialog::OnInvoked(wxFileDialog* dlg) const {
    EXPECT_EQ(u8(title_), u8(dlg->GetMessage())) << "title of " << u8(GetDescription());
    long style = dlg->GetWindowStyle();
    EXPECT_EQ(style_, style & style_) << "style of " << u8(GetDescription()) << ": has 0x" << std::hex << style;
    EXPECT_EQ(parent_, dlg->GetParent()) << "parent of " << u8(GetDescription());
    EXPECT_EQ(u8(wildcard_), u8(dlg->GetWildcard())) << "wildcard of " << u8(GetDescription());
    if (path_.empty()) return wxID_CANCEL;
    dlg->SetPath(path_);
    // The native dialog takes up a path asynchronously.
    // A dialog that lets several files be chosen gives them as a list.
    auto chosen = [dlg] {
        if (!dlg->HasFlag(wxFD_MULTIPLE)) return dlg->GetPath();
        wxArrayString paths;
        dlg->GetPaths(paths);
        return paths.size() == 1 ? paths[0] : wxString();
    };
    EXPECT_TRUE(pump_until([&] { return chosen() == path_; }, std::chrono::seconds(5)))
        << u8(GetDescription()) << " did not take the path " << u8(path_) << "; it has " << u8(chosen());
    return wxID_OK;
}

void pump_events(std::chrono::milliseconds how_long) {
    auto end = std::chrono::steady_clock::now() + how_long;
    do {
        wxTheApp->ProcessPendingEvents();
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        if (loop) {
            while (loop->Pending()) loop->Dispatch();
        } else {
            wxYield();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
}

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        pump_events(std::chrono::milliseconds(5));
    }
    return true;
}
