// The formatting tool's application object.
#pragma once

#include <wx/app.h>

class Quorin_guiApp : public wxApp {
public:
    // Seeds the random generator, registers the image handlers and shows the
    // main window as the top window; true.
    virtual bool OnInit();
};
