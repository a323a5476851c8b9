// Entry of the explorer: the toolkit's main creates the application object
// through the factory that IMPLEMENT_APP registers (CreateApp).
#include "Quorin_explorerApp.h"

#include <wx/image.h>

#include "Quorin_explorerFrame.h"
#include "zonemap.h"

IMPLEMENT_APP(Quorin_explorerApp);

bool Quorin_explorerApp::OnInit() {
    // Formatting a floppy draws its volume serial number with rand.
    SeedSerialNumbers();
    wxInitAllImageHandlers();
    Quorin_explorerFrame* Frame = new Quorin_explorerFrame(0, -1);
    Frame->Show();
    SetTopWindow(Frame);
    return true;
}
