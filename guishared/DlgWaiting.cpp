/*
 * Sets up the shared "Please wait..." dialog with a 271 by 68 client area, its one text placed by
 * hand at 104, 32, and close requests refused. RunDetached creates the detached worker, then runs
 * it; if either step fails, the thread object is disposed of before false is returned.
 */
#include "DlgWaiting.h"

#include <wx/intl.h>

const long DlgWaiting::ID_STATICTEXT1 = wxNewId();

BEGIN_EVENT_TABLE(DlgWaiting, wxDialog)
END_EVENT_TABLE()

DlgWaiting::DlgWaiting(wxWindow* parent, wxWindowID id) {
    Create(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, _T("id"));
    SetClientSize(wxSize(271, 68));
    StaticText1 = new wxStaticText(this, ID_STATICTEXT1, _("Please wait..."), wxPoint(104, 32), wxDefaultSize, 0,
                                   _T("ID_STATICTEXT1"));
    Center(wxBOTH);
    RefuseCloseRequests();
}

DlgWaiting::~DlgWaiting() {}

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
