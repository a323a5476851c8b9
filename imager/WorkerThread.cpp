// Running an image thread behind the waiting dialog.
//
// The waiter, not the handler, creates the image thread: a joinable thread
// that has been created but never run can be neither destroyed nor deleted
// safely, so the image thread comes into being only where it is run at once.
#include "WorkerThread.h"

#include <wx/msgdlg.h>

#include "DlgWaiting.h"
#include "GuiThread.h"
#include "ImagerTexts.h"

using imager_text::kCannotStart;

WorkerThread::WorkerThread(DlgWaiting* dialog, wxThread* work)
    : wxThread(wxTHREAD_DETACHED), work(work), dialog(dialog) {}

WorkerThread::~WorkerThread() {}

wxThread::ExitCode WorkerThread::Entry() {
    if (work->Create() == wxTHREAD_NO_ERROR && work->Run() == wxTHREAD_NO_ERROR) {
        work->Wait();
    } else {
        // Nothing was transferred, and the success flag stays false.
        gui_thread::ask([] { wxMessageBox(kCannotStart, "Error", wxOK | wxICON_ERROR | wxCENTRE); });
    }
    // From here on neither the work thread nor the dialog is touched: the
    // GUI thread may destroy both as soon as the close has been performed.
    DlgWaiting* const waiting = dialog;
    gui_thread::post([waiting] { waiting->EndWaiting(); });
    return 0;
}

// Result: the dialog's modal result once the work thread has ended. When the
// waiter cannot be started, the work never runs, the dialog is not shown and
// the result is wxID_CANCEL.
int DlgWaiting::StartThread(wxThread* work) {
    if (!RunDetached(new WorkerThread(this, work))) {
        wxMessageBox(kCannotStart, "Error", wxOK | wxICON_ERROR | wxCENTRE, GetParent());
        return wxID_CANCEL;
    }
    return ShowModal();
}
