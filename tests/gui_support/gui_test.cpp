#include "gui_test.h"

#include <wx/dirdlg.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "DlgWaiting.h"
#include "HandOffDialog.h"
#include "drive_folder.h"

// A dialog that only a worker's hand-off ends (the waiting dialog, the
// explorer's search progress box) runs its own loop: its worker ends it.
// So is a message box that a test answers on the screen.
namespace {
wxDialog* box_on_screen = nullptr;  // the box ExpectBox::TypedOnScreen shows, while it is up
}  // namespace

bool shown_for_real(wxDialog* dlg) { return dynamic_cast<HandOffDialog*>(dlg) != nullptr || dlg == box_on_screen; }

namespace {

// Shows the box (with this caption) for real and types keys on it through
// the X server, from a thread of its own while this one runs the box's loop;
// gives the box's answer. A box the keys do not end is ended with Escape
// after a while, and the test fails.
int answer_on_screen(wxMessageDialog* dlg, const wxString& caption, const std::string& keys) {
    const std::string box =
        "search --all --onlyvisible --pid " + std::to_string(getpid()) + " --name '^" + u8(caption) + "$'";
    const std::string find = "timeout 30 xdotool search --sync" + box.substr(std::string("search").size());
    std::atomic<bool> typed{false};
    std::thread typist([box, find, keys, &typed] {
        const struct Done {
            std::atomic<bool>& flag;
            ~Done() { flag = true; }
        } done{typed};
        std::string said;
        EXPECT_EQ(0, fixtures::run(find + " windowfocus --sync key " + keys, &said))
            << "the box did not come up or took no keys: " << said;
        // Still there after the keys: a wrong answer is better than a hang.
        for (int i = 0; i < 100; ++i) {
            if (fixtures::run("xdotool " + box + " >/dev/null") != 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "the box is still up after the keys " << keys;
        fixtures::run(find + " windowfocus --sync key Escape");
    });
    box_on_screen = dlg;
    const int id = dlg->ShowModal();
    box_on_screen = nullptr;
    // The box goes from the screen once this thread's requests reach the
    // server, from the event loop.
    pump_until([&] { return typed.load(); }, std::chrono::seconds(60));
    typist.join();
    return id;
}

// What the wxTEST_DIALOG blocks said about the dialog being entered: it is
// not the one they expected. Reported together with the dialog's answer.
struct Note {
    const char* file;
    int line;
    std::string text;
};
std::vector<Note> notes;

void report_notes(const std::string& then) {
    for (const Note& n : notes) ADD_FAILURE_AT(n.file, n.line) << n.text << then;
    notes.clear();
}

std::string describe(wxDialog* dlg) {
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dlg))
        return "A message box \"" + u8(box->GetMessage()) + "\" (caption \"" + u8(box->GetTitle()) + "\")";
    // The class as the source names it; the toolkit's own class records
    // call every dialog of a program's own class a wxDialog.
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*dlg).name(), nullptr, nullptr, &status);
    std::string type = status == 0 && name ? name : typeid(*dlg).name();
    std::free(name);
    // A chooser's message is its title on the screen.
    wxString title = dlg->GetTitle();
    if (auto* files = dynamic_cast<wxFileDialogBase*>(dlg)) title = files->GetMessage();
    if (auto* folders = dynamic_cast<wxDirDialogBase*>(dlg)) title = folders->GetMessage();
    return "A " + type + " titled \"" + u8(title) + "\"";
}

std::string answer_name(int id) {
    switch (id) {
    case wxID_CANCEL: return "Cancel";
    case wxID_NO: return "No";
    case wxID_OK: return "OK";
    case wxID_YES: return "Yes";
    default: return std::to_string(id);
    }
}

}  // namespace

int GuiTestHook::Enter(wxDialog* dlg) {
    if (shown_for_real(dlg)) return wxID_NONE;
    // An expectation's answer may itself bring up dialogs.
    const bool outer = entering_;
    entering_ = true;
    const int id = wxTestingModalHook::Enter(dlg);
    entering_ = outer;
    // An inner block did not expect the dialog, but this one answered it.
    if (id != wxID_NONE) report_notes("");
    return id;
}

wxString GuiTestHook::DescribeUnexpectedDialog(wxDialog* dlg) const { return wxString::FromUTF8(describe(dlg)); }

void GuiTestHook::ReportFailure(const wxString& msg) {
    if (entering_) {
        notes.push_back({file_, line_, u8(msg)});
        return;
    }
    ADD_FAILURE_AT(file_, line_) << u8(msg);
}

int UnexpectedDialogHook::Dismissal(wxDialog* dlg) {
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dlg)) {
        const long style = box->GetMessageDialogStyle();
        if (style & wxCANCEL) return wxID_CANCEL;
        if (style & wxNO) return wxID_NO;
        return wxID_OK;
    }
    return wxID_CANCEL;
}

int UnexpectedDialogHook::Enter(wxDialog* dlg) {
    if (shown_for_real(dlg)) return wxID_NONE;
    const int id = Dismissal(dlg);
    const std::string then = " It was answered with " + answer_name(id) + ".";
    if (notes.empty()) {
        ADD_FAILURE() << describe(dlg) << " was shown unexpectedly." << then;
    } else {
        report_notes(then);
    }
    return id;
}

int ExpectBox::OnInvoked(wxMessageDialog* dlg) const {
    EXPECT_EQ(u8(text_), u8(dlg->GetMessage())) << "text of " << u8(GetDescription());
    EXPECT_EQ(u8(caption_), u8(dlg->GetTitle())) << "caption of " << u8(GetDescription());
    long style = dlg->GetMessageDialogStyle();
    EXPECT_EQ(style_, style & style_) << "style of " << u8(GetDescription()) << ": has 0x" << std::hex << style;
    if (check_parent_) {
        EXPECT_EQ(parent_, dlg->GetParent()) << "parent of " << u8(GetDescription());
    }
    if (over_waiting_) {
        auto* waiting = dynamic_cast<DlgWaiting*>(dlg->GetParent());
        EXPECT_TRUE(waiting && waiting->IsModal()) << "parent of " << u8(GetDescription())
                                                   << " is not a running waiting dialog";
    }
    if (meanwhile_) meanwhile_();
    int id = answer_;
    switch (answer_) {
    case wxYES: id = wxID_YES; break;
    case wxNO: id = wxID_NO; break;
    case wxOK: id = wxID_OK; break;
    case wxCANCEL: id = wxID_CANCEL; break;
    default: break;
    }
    if (keys_.empty()) return id;
    const int given = answer_on_screen(dlg, caption_, keys_);
    EXPECT_EQ(answer_name(id), answer_name(given)) << "the answer that " << keys_ << " gave to " << u8(GetDescription());
    return given;
}

int ExpectFileDialog::OnInvoked(wxFileDialog* dlg) const {
    EXPECT_EQ(u8(title_), u8(dlg->GetMessage())) << "title of " << u8(GetDescription());
    long style = dlg->GetWindowStyle();
    EXPECT_EQ(style_, style & style_) << "style of " << u8(GetDescription()) << ": has 0x" << std::hex << style;
    EXPECT_EQ(parent_, dlg->GetParent()) << "parent of " << u8(GetDescription());
    EXPECT_EQ(u8(wildcard_), u8(dlg->GetWildcard())) << "wildcard of " << u8(GetDescription());
    if (path_.empty()) return wxID_CANCEL;
    dlg->SetPath(path_);
    // The native dialog takes up a path asynchronously.
    // A dialog that lets several files be chosen gives them as a list.
    auto chosen = [dlg] {
        if (!dlg->HasFlag(wxFD_MULTIPLE)) return dlg->GetPath();
        wxArrayString paths;
        dlg->GetPaths(paths);
        return paths.size() == 1 ? paths[0] : wxString();
    };
    EXPECT_TRUE(pump_until([&] { return chosen() == path_; }))
        << u8(GetDescription()) << " did not take the path " << u8(path_) << "; it has " << u8(chosen());
    return wxID_OK;
}

void ready_for_input(wxWindow* window) {
    wxGetTopLevelParent(window)->Raise();
    EXPECT_TRUE(pump_until([&] { return window->IsShownOnScreen(); })) << "the window is not shown";
    wxTheApp->ProcessIdle();
    using GetDefault = void* (*)();
    using Sync = void (*)(void*);
    static auto get_default = reinterpret_cast<GetDefault>(dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
    static auto sync = reinterpret_cast<Sync>(dlsym(RTLD_DEFAULT, "gdk_display_sync"));
    EXPECT_TRUE(get_default && sync) << "no display connection underneath the toolkit";
    if (get_default && sync) sync(get_default());
}

void pump_events(std::chrono::milliseconds how_long) {
    auto end = std::chrono::steady_clock::now() + how_long;
    do {
        wxTheApp->ProcessPendingEvents();
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        if (loop) {
            while (loop->Pending()) loop->Dispatch();
        } else {
            wxYield();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
}

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        pump_events(std::chrono::milliseconds(5));
    }
    return true;
}
