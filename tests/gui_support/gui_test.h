// Support for tests of the windowed programs, run under Xvfb: a modal-dialog
// hook that answers and checks every message box and fails the test on any
// unexpected one, and helpers to let the event loop run.
//
// Use wxTEST_DIALOG(code, ExpectBox(...), ...) from wx/testing.h; the hook
// below replaces the toolkit's default one. Dialogs that only a worker's
// hand-off ends (HandOffDialog: the waiting dialog, the search progress box)
// are shown for real, since their worker is what ends them.
//
// A dialog no wxTEST_DIALOG expects, inside one or outside any, is never
// shown: the test program's own hook (UnexpectedDialogHook, installed by its
// main) fails the running test and answers the dialog at once as Cancel
// would, so the test goes on instead of waiting for a click that never comes.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/modalhook.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>

class GuiTestHook;
#define wxTEST_DIALOG_HOOK_CLASS GuiTestHook
#include <wx/testing.h>

// Dialogs that tests let run their own modal loop.
bool shown_for_real(wxDialog* dlg);

// The hook of one wxTEST_DIALOG: answers the dialogs it expects, in order.
// One it does not expect is left to the program's hook (it returns
// wxID_NONE), which fails the test with what this block expected instead.
class GuiTestHook : public wxTestingModalHook {
public:
    GuiTestHook(const char* file, int line, const char* func)
        : wxTestingModalHook(file, line, func), file_(file), line_(line) {}

protected:
    int Enter(wxDialog* dlg) override;
    wxString DescribeUnexpectedDialog(wxDialog* dlg) const override;
    void ReportFailure(const wxString& msg) override;

private:
    const char* file_;      // where the wxTEST_DIALOG stands
    int line_;
    bool entering_ = false;  // inside Enter: a failure there is about an unexpected dialog
};

// The test program's hook for every dialog that no wxTEST_DIALOG answers:
// it fails the running test, naming the dialog, and answers it with
// Dismissal (dialogs shown_for_real still run). Registered once, before any
// test runs, so that every wxTEST_DIALOG's hook comes before it.
class UnexpectedDialogHook : public wxModalDialogHook {
public:
    // The answer nearest to Cancel that dlg offers: wxID_CANCEL, or for a
    // message box without Cancel wxID_NO, or wxID_OK when OK is all it has.
    static int Dismissal(wxDialog* dlg);

protected:
    int Enter(wxDialog* dlg) override;
};

// Expects a message box with this text and caption, whose style has all the
// given bits, and answers it with answer (wxYES, wxNO, wxOK, ...). With a
// parent given, the box must be owned by that window.
class ExpectBox : public wxExpectModalBase<wxMessageDialog, ExpectBox> {
public:
    ExpectBox(int answer, const wxString& text, const wxString& caption, long style = 0,
              const wxWindow* parent = nullptr, bool check_parent = false)
        : answer_(answer), text_(text), caption_(caption), style_(style), parent_(parent),
          check_parent_(check_parent) {}

    // The same expectation, also requiring the box to have no parent window
    // at all (or the given one).
    ExpectBox Parent(const wxWindow* parent) const {
        ExpectBox e(*this);
        e.parent_ = parent;
        e.check_parent_ = true;
        return e;
    }

    // The same expectation, running action while the box is up, before it
    // is answered (for checking what else holds while a question waits).
    ExpectBox Meanwhile(std::function<void()> action) const {
        ExpectBox e(*this);
        e.meanwhile_ = std::move(action);
        return e;
    }

    // The same expectation, also requiring the box to be owned by a waiting
    // dialog (DlgWaiting) whose modal loop is still running.
    ExpectBox OverWaitingDialog() const {
        ExpectBox e(*this);
        e.over_waiting_ = true;
        return e;
    }

    // The same expectation, with the box shown on the screen for real and
    // answered as a user answers it: once it is up, keys (xdotool's names,
    // such as "Return") are typed on it through the X server. The answer the
    // keys gave must be the expected one, and is what the box returns.
    ExpectBox TypedOnScreen(const std::string& keys) const {
        ExpectBox e(*this);
        e.keys_ = keys;
        return e;
    }

protected:
    int OnInvoked(wxMessageDialog* dlg) const override;
    wxString GetDefaultDescription() const override {
        return "message box \"" + text_ + "\" (caption \"" + caption_ + "\")";
    }

private:
    int answer_;
    wxString text_;
    wxString caption_;
    long style_;
    const wxWindow* parent_;
    bool check_parent_;
    std::function<void()> meanwhile_;  // runs before the answer, if set
    bool over_waiting_ = false;        // the owner must be a running waiting dialog
    std::string keys_;                 // typed on the box shown for real; empty: answered by the hook
};

// Expects a file dialog with this title, whose style has all the given bits,
// with the given parent, and answers it: with path chosen and wxID_OK, or
// with wxID_CANCEL when path is empty.
class ExpectFileDialog : public wxExpectModalBase<wxFileDialog, ExpectFileDialog> {
public:
    ExpectFileDialog(const wxString& path, const wxString& title, long style, const wxWindow* parent,
                     const wxString& wildcard = "All files (*.*)|*")
        : path_(path), title_(title), style_(style), parent_(parent), wildcard_(wildcard) {}

protected:
    int OnInvoked(wxFileDialog* dlg) const override;
    wxString GetDefaultDescription() const override { return "file dialog \"" + title_ + "\""; }

private:
    wxString path_;      // the path to choose; empty to cancel
    wxString title_;     // the dialog's expected title
    long style_;         // style bits the dialog must have
    const wxWindow* parent_;  // the dialog's expected parent
    wxString wildcard_;  // the dialog's expected wildcard
};

// Expects a modal dialog of class T and lets act work it as a user would
// (set its controls, send their events); the dialog's modal loop does not
// run, and act's result is the answer ShowModal returns.
template <class T>
class ExpectDialog : public wxExpectModalBase<T, ExpectDialog<T>> {
public:
    explicit ExpectDialog(std::function<int(T*)> act) : act_(std::move(act)) {}

protected:
    int OnInvoked(T* dlg) const override { return act_(dlg); }

private:
    std::function<int(T*)> act_;
};

// Makes a window ready for input that comes through the X server (xdotool),
// as it is by the time a user acts: raised and shown on the screen, its
// idle-time work done (a list lays out the rows it was given only then, and
// takes no click before), and every request of this program so far (the
// raise, a map, a grab's end) carried out by the server.
void ready_for_input(wxWindow* window);

// Lets the GUI thread's event loop run for the given time.
void pump_events(std::chrono::milliseconds how_long);

// Runs the event loop until done() is true or the timeout passes; returns done().
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// A wxString as UTF-8 for failure messages.
inline std::string u8(const wxString& s) { return s.utf8_string(); }
