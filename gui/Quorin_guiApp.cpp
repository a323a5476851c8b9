// Entry of the formatting tool: the toolkit's main creates the application.
#include "Quorin_guiApp.h"

#include <wx/image.h>

#include "Quorin_guiFrame.h"
#include "zonemap.h"

IMPLEMENT_APP(Quorin_guiApp);

bool Quorin_guiApp::OnInit() {
    // Volume serial numbers are drawn with rand while formatting.
    SeedSerialNumbers();
    wxInitAllImageHandlers();
    Quorin_guiFrame* Frame = new Quorin_guiFrame(0, -1);
    Frame->Show();
    SetTopWindow(Frame);
    return true;
}
