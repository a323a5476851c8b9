// The waiting dialog: its look, and that nothing but its worker's hand-off
// ends it.
#include <wx/stattext.h>

#include <atomic>
#include <thread>

#include "DlgWaiting.h"
#include "GuiThread.h"
#include "gui_test.h"

TEST(DlgWaiting, BorderlessWithItsOneText) {
    DlgWaiting* dlg = new DlgWaiting(nullptr, -1);
    EXPECT_EQ(wxSize(271, 68), dlg->GetClientSize());
    EXPECT_EQ("id", u8(dlg->GetName()));
    EXPECT_EQ(0, dlg->GetWindowStyleFlag() & (wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER));
    auto* text = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName("ID_STATICTEXT1", dlg));
    ASSERT_NE(nullptr, text);
    EXPECT_EQ("Please wait...", u8(text->GetLabel()));
    EXPECT_EQ(DlgWaiting::ID_STATICTEXT1, text->GetId());
    EXPECT_EQ(wxPoint(104, 32), text->GetPosition());
    // Shown and laid out, the text keeps its place and its own size: the
    // toolkit would otherwise stretch a lone child over the whole dialog.
    dlg->Show();
    dlg->Layout();
    ready_for_input(dlg);
    EXPECT_EQ(wxPoint(104, 32), text->GetPosition());
    EXPECT_EQ(text->GetBestSize(), text->GetSize());
    dlg->Destroy();
}

TEST(DlgWaiting, RefusesCloseRequestsUntilTheHandOff) {
    DlgWaiting* dlg = new DlgWaiting(nullptr, -1);
    std::atomic<bool> modal_at_close{false};
    std::atomic<bool> still_open{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // What Alt+F4 or the system sends: a close request that can be
        // refused. Nothing handles work for the GUI thread before the
        // dialog's own loop does.
        gui_thread::ask([&] {
            modal_at_close = dlg->IsModal();
            dlg->Close();
        });
        gui_thread::ask([&] {
            wxKeyEvent escape(wxEVT_CHAR_HOOK);
            escape.m_keyCode = WXK_ESCAPE;
            escape.SetEventObject(dlg);
            dlg->GetEventHandler()->ProcessEvent(escape);
        });
        gui_thread::ask([&] { still_open = dlg->IsModal(); });
        gui_thread::post([dlg] {
            if (dlg->IsModal()) dlg->EndWaiting();
        });
        done = true;
    });
    EXPECT_EQ(wxID_CANCEL, dlg->ShowModal());
    // Should the dialog have ended early, the worker still needs the GUI thread.
    EXPECT_TRUE(pump_until([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(modal_at_close) << "the close request came before the dialog's loop ran";
    EXPECT_TRUE(still_open) << "a close request or Escape ended the waiting dialog";
    dlg->Destroy();
}

TEST(DlgWaiting, AHandOffBeforeTheModalLoopIsNotLost) {
    DlgWaiting* dlg = new DlgWaiting(nullptr, -1);
    // The worker is done before the dialog is even shown.
    std::thread worker([dlg] { gui_thread::post([dlg] { dlg->EndWaiting(); }); });
    worker.join();
    EXPECT_EQ(wxID_CANCEL, dlg->ShowModal());
    dlg->Destroy();
}

TEST(DlgWaiting, AHandOffOnTheGuiThreadBeforeTheLoopEndsItOnceItRuns) {
    DlgWaiting* dlg = new DlgWaiting(nullptr, -1);
    dlg->EndWaiting();
    EXPECT_EQ(wxID_CANCEL, dlg->ShowModal());
    delete dlg;
}

// A hand-off with no loop left to end (the loop is over, or the dialog is
// deleted without having run one) leaves no work queued for the GUI thread:
// queued, it would keep coming back and then touch a deleted dialog.
TEST(DlgWaiting, AHandOffWithNoLoopToEndLeavesNothingQueued) {
    DlgWaiting* dlg = new DlgWaiting(nullptr, -1);
    gui_thread::post([dlg] { dlg->EndWaiting(); });
    EXPECT_EQ(wxID_CANCEL, dlg->ShowModal());
    pump_events(std::chrono::milliseconds(20));
    ASSERT_FALSE(wxTheApp->HasPendingEvents()) << "work left from the run itself";
    dlg->EndWaiting();
    // Kept alive on failure: the queued work would otherwise use it deleted.
    ASSERT_FALSE(wxTheApp->HasPendingEvents()) << "a hand-off after the loop was queued";
    delete dlg;

    dlg = new DlgWaiting(nullptr, -1);
    dlg->EndWaiting();
    ASSERT_FALSE(wxTheApp->HasPendingEvents()) << "a hand-off before the loop was queued";
    delete dlg;
}
