#include "DlgWaiting.h"

#include <wx/intl.h>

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

void DlgWaiting::EndWaiting() {
    if (!IsModal()) {
        // The modal loop has not started yet: try again from inside it.
        gui_thread::post([this] { EndWaiting(); });
        return;
    }
    EndModal(wxID_CANCEL);
}
