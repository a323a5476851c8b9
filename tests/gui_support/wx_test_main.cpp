// main() of the GUI test programs: starts the toolkit (a display is needed;
// ctest runs them under xvfb-run), runs the tests inside it, and shuts it down.
// A dialog that no test expects fails its test and is answered at once
// (UnexpectedDialogHook), rather than waiting on the screen for a click.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>

#include "gui_test.h"

namespace {
class TestApp : public wxApp {
public:
    bool OnInit() override {
        wxInitAllImageHandlers();
        return true;
    }
    // A failed toolkit assertion fails the test that caused it.
    void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                         const wxChar* msg) override {
        ADD_FAILURE() << "toolkit assertion " << wxString(cond).utf8_string() << " (" << wxString(msg).utf8_string()
                      << ") at " << wxString(file).utf8_string() << ":" << line << " in "
                      << wxString(func).utf8_string();
    }
};
}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "cannot start the toolkit (no display?)\n");
        return 1;
    }
    if (!wxTheApp->CallOnInit()) return 1;
    // An active event loop, as a running program has.
    wxEventLoop loop;
    wxEventLoopBase::SetActive(&loop);
    // Before any test's own hooks, so that it comes after all of them.
    UnexpectedDialogHook unexpected;
    unexpected.Register();
    int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
