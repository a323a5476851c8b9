// The imaging tool's application object.
#pragma once

#include <wx/app.h>

class Quorin_imagerApp : public wxApp {
public:
    // Builds and shows the main window.
    virtual bool OnInit();
};
