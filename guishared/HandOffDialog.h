// A modal dialog that a worker's hand-off ends, and nothing else: close
// requests from the keyboard or the system are refused while it is up, and an
// end handed over before its modal loop runs is kept and acted on as soon as
// the loop runs, so it is never lost.
//
// The waiting dialog (DlgWaiting) and the explorer's search progress box
// derive from it; the derived class creates the window (two-step creation)
// and then calls RefuseCloseRequests.
#pragma once

#include <wx/dialog.h>

class HandOffDialog : public wxDialog {
public:
    // On the GUI thread: ends the modal loop with wxID_CANCEL, as a
    // non-forced Close would. Handed over before the loop has started, it
    // waits for the loop and ends it then; once the loop is over it does
    // nothing.
    void EndHandOff();

    // Runs the dialog's one modal loop; a hand-off that came before it ends
    // it as soon as it runs.
    int ShowModal() override;

protected:
    HandOffDialog() = default;

    // Binds the refusal of close requests; Escape does nothing either.
    void RefuseCloseRequests();

private:
    void OnClose(wxCloseEvent& event);

    // Hands EndHandOff to the GUI thread's event loop again, for as long as
    // the dialog lives.
    void EndWhenModal();

    // Where the dialog stands with its modal loop.
    enum class Loop { not_started, in_show_modal, over };

    Loop loop = Loop::not_started;  // before, inside or after ShowModal
    bool end_handed = false;        // EndHandOff came before ShowModal; ShowModal takes it up
};
