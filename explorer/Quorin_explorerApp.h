// The explorer's application object.
#pragma once

#include <wx/app.h>

class Quorin_explorerApp : public wxApp {
public:
    // Registers the image handlers and shows the main window as the top
    // window; true.
    virtual bool OnInit();
};
