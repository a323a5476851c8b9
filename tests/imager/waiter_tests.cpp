// DlgWaiting::StartThread and the waiter: the dialog ends exactly when the
// work has ended, and a work thread that cannot start is reported.
#include <atomic>

#include "DlgWaiting.h"
#include "gui_test.h"

namespace {

// Work that only counts its runs.
class CountingThread : public wxThread {
public:
    CountingThread() : wxThread(wxTHREAD_JOINABLE) {}
    std::atomic<int> runs{0};  // how often Entry ran

protected:
    ExitCode Entry() override {
        ++runs;
        return 0;
    }
};

}  // namespace

// Work that is over before the dialog's modal loop has begun still ends it.
TEST(StartThread, WorkDoneAtOnceStillEndsTheDialog) {
    CountingThread work;
    DlgWaiting* waiting = new DlgWaiting(nullptr, -1);
    EXPECT_EQ(wxID_CANCEL, waiting->StartThread(&work));
    EXPECT_EQ(1, work.runs.load());
    EXPECT_FALSE(waiting->IsModal());
    waiting->Destroy();
}

// A thread that has run once cannot be started again: the waiter says so,
// the work does not run, and the dialog ends.
TEST(StartThread, WorkThatCannotStartIsReported) {
    CountingThread work;
    ASSERT_EQ(wxTHREAD_NO_ERROR, work.Run());
    work.Wait();
    DlgWaiting* waiting = new DlgWaiting(nullptr, -1);
    wxTEST_DIALOG(waiting->StartThread(&work),
                  ExpectBox(wxOK, "Could not start the operation", "Error", wxOK | wxICON_ERROR | wxCENTRE));
    EXPECT_EQ(1, work.runs.load());
    waiting->Destroy();
}
