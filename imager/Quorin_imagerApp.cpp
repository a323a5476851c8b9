// Start-up of the imaging tool: the toolkit's entry creates the application
// object, whose OnInit shows the main window; then only the event loop runs.
#include "Quorin_imagerApp.h"

#include <wx/image.h>

#include "Quorin_imagerFrame.h"

IMPLEMENT_APP(Quorin_imagerApp);

bool Quorin_imagerApp::OnInit() {
    wxInitAllImageHandlers();
    Quorin_imagerFrame* Frame = new Quorin_imagerFrame(0, wxID_ANY);
    Frame->Show(true);
    SetTopWindow(Frame);
    return true;
}
