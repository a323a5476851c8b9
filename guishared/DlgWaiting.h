// The borderless "Please wait..." dialog that holds a program's window while
// a worker runs. Nothing but the worker's hand-off ends it: close requests
// from the keyboard or the system are refused.
//
// Each program that shows it adds its own start method: the formatting tool
// StartFormat (gui/), the imaging tool StartThread (imager/).
#pragma once

#include <wx/stattext.h>
#include <wx/thread.h>

#include "HandOffDialog.h"

class MyPartitionTable;

class DlgWaiting : public HandOffDialog {
public:
    DlgWaiting(wxWindow* parent, wxWindowID id = -1);
    virtual ~DlgWaiting();

    // Formatting tool: lays out and formats the drive on a worker thread and
    // returns the modal result once the outcome has been shown.
    int StartFormat(MyPartitionTable* drive, int count, uint32_t floppy_bytes, bool quick);
    // Imaging tool: creates and runs the work thread (constructed, not yet
    // created) behind the dialog and returns the modal result once it has ended.
    int StartThread(wxThread* work);

    // On the GUI thread: ends the modal loop (HandOffDialog::EndHandOff).
    void EndWaiting() { EndHandOff(); }

    // Lays out nothing: the dialog has no sizer, and its one text keeps the
    // place and size it was created with (left to the toolkit, a lone child
    // is stretched over the whole dialog and its text drawn in the corner).
    bool Layout() override;

    static const long ID_STATICTEXT1;

private:
    // Creates and runs a new detached thread (constructed, not yet created).
    // True when it runs; false, with the thread object gone, when it cannot
    // be started.
    static bool RunDetached(wxThread* thread);

    wxStaticText* StaticText1;  // the "Please wait..." text, owned as a child

    DECLARE_EVENT_TABLE()
};
