#include "DlgWaiting.h"

#include <wx/intl.h>
#include <wx/weakref.h>

#include "GuiThread.h"

const long DlgWaiting::ID_STATICTEXT1 = wxNewId();

BEGIN_EVENT_TABLE(DlgWaiting, wxDialog)
END_EVENT_TABLE()

DlgWaiting::DlgWaiting(wxWindow* parent, wxWindowID id) {
    Create(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, _T("id"));
    SetClientSize(wxSize(271, 68));
    StaticText1 = new wxStaticText(this, ID_STATICTEXT1, _("Please wait..."), wxPoint(104, 32), wxDefaultSize, 0,
                                   _T("ID_STATICTEXT1"));
    Center(wxBOTH);
    // Escape would end the modal loop without a close request; it does nothing here.
    SetEscapeId(wxID_NONE);
    Connect(wxEVT_CLOSE_WINDOW, wxCloseEventHandler(DlgWaiting::OnClose));
}

DlgWaiting::~DlgWaiting() {}

void DlgWaiting::OnClose(wxCloseEvent& event) {
    if (event.CanVeto()) {
        event.Veto();
        return;
    }
    event.Skip();
}

bool DlgWaiting::Layout() { return true; }

bool DlgWaiting::RunDetached(wxThread* thread) {
    if (thread->Create() != wxTHREAD_NO_ERROR) {
        delete thread;  // never became a thread
        return false;
    }
    if (thread->Run() != wxTHREAD_NO_ERROR) {
        thread->Delete();  // a created detached thread that never ran deletes itself on Delete
        return false;
    }
    return true;
}

int DlgWaiting::ShowModal() {
    loop = Loop::in_show_modal;
    if (end_handed) {
        end_handed = false;
        EndWhenModal();
    }
    const int result = wxDialog::ShowModal();
    loop = Loop::over;
    return result;
}

void DlgWaiting::EndWaiting() {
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

void DlgWaiting::EndWhenModal() {
    // Destroyed meanwhile, the dialog has no loop to end.
    wxWeakRef<DlgWaiting> self(this);
    gui_thread::post([self] {
        if (self) self->EndWaiting();
    });
}
