// The imaging tool's waiter: a detached thread that creates and starts an
// operation's image thread, waits for it to end and then has the waiting
// dialog closed on the GUI thread. That close is the only way the waiting
// dialog ends.
#pragma once

#include <wx/thread.h>

class DlgWaiting;

class WorkerThread : public wxThread {
public:
    WorkerThread(DlgWaiting* dialog, wxThread* work);
    virtual ~WorkerThread();

protected:
    ExitCode Entry() override;

private:
    wxThread* work;      // the operation's image thread (joinable), not owned
    DlgWaiting* dialog;  // the waiting dialog to close when the work is done, not owned
};
