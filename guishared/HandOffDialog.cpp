#include "HandOffDialog.h"

#include <wx/weakref.h>

#include "GuiThread.h"

void HandOffDialog::RefuseCloseRequests() {
    // Escape would end the modal loop without a close request.
    SetEscapeId(wxID_NONE);
    Connect(wxEVT_CLOSE_WINDOW, wxCloseEventHandler(HandOffDialog::OnClose));
}

void HandOffDialog::OnClose(wxCloseEvent& event) {
    if (event.CanVeto()) {
        event.Veto();
        return;
    }
    event.Skip();
}

int HandOffDialog::ShowModal() {
    loop = Loop::in_show_modal;
    if (end_handed) {
        end_handed = false;
        EndWhenModal();
    }
    const int result = wxDialog::ShowModal();
    loop = Loop::over;
    return result;
}

void HandOffDialog::EndHandOff() {
    if (IsModal()) {
        EndModal(wxID_CANCEL);
        return;
    }
    switch (loop) {
    case Loop::not_started:
        end_handed = true;
        break;
    case Loop::in_show_modal:
        // Inside ShowModal, but the loop does not run yet: try again from it.
        EndWhenModal();
        break;
    case Loop::over:
        break;  // nothing left to end
    }
}

void HandOffDialog::EndWhenModal() {
    // Destroyed meanwhile, the dialog has no loop to end.
    wxWeakRef<HandOffDialog> self(this);
    gui_thread::post([self] {
        if (self) self->EndHandOff();
    });
}
