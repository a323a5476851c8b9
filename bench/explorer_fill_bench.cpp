// Times the explorer's floppy list on drive E of the drive folder
// (QUORIN_DRIVES), with the real window under an X server:
//   explorer_fill_bench prepare COUNT  lays out COUNT 720K floppies, formats
//                                      them and writes five files (1 to 60 KB)
//                                      into the root of each
//   explorer_fill_bench run            builds the window and measures, in the
//                                      report view:
//     choose  picking drive E in the drive choice, until the last row of "/"
//             shows its free space
//     enter   Enter on "/" in the path box, until the same
// Prints one line per measure: name, seconds, and the longest time the GUI
// thread spent in one piece of work (one event or hand-off) in that span.
// run_explorer_fill_bench.sh sets the scene and compares with mtools.
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Quorin_explorerFrame.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

bool write_file(FatFs& fs, const std::string& path, size_t bytes) {
    FIL file;
    if (!fs.OpenFile(path, file, FA_WRITE | FA_CREATE_ALWAYS)) return false;
    std::vector<char> data(bytes, 'q');
    bool ok = fs.WriteFile(file, data.data(), static_cast<unsigned>(data.size()));
    return fs.CloseFile(file) == 0 && ok;
}

bool prepare(int count) {
    {
        MyPartitionTable pt;
        if (!pt.OpenDisk("E") || !pt.CreateTable(static_cast<unsigned>(count), 737280) || !pt.FormatAll(true))
            return false;
        pt.CloseDisk();
    }
    FatFs fs;
    if (!fs.OpenDisk("E")) return false;
    const size_t sizes[] = {1000, 5000, 12000, 30000, 60000};
    for (int n = 0; n < count; ++n)
        for (int f = 0; f < 5; ++f)
            if (!write_file(fs, "/" + std::to_string(n) + "/file" + std::to_string(f) + ".dat", sizes[f])) return false;
    fs.CloseDisk();
    return true;
}

class BenchApp : public wxApp {
public:
    bool OnInit() override {
        wxInitAllImageHandlers();
        return true;
    }
};

// Longest single piece of work the GUI thread did while pumping.
Clock::duration longest;

void pump_once() {
    Clock::time_point t = Clock::now();
    wxTheApp->ProcessPendingEvents();
    longest = std::max(longest, Clock::now() - t);
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop->Pending()) {
        t = Clock::now();
        loop->Dispatch();
        longest = std::max(longest, Clock::now() - t);
    }
}

// Runs act (one event handled on the GUI thread), then the event loop until
// the list browser shows count rows with the last one's free space; prints
// the time taken and the longest piece of GUI work, act itself included.
void measure(const char* name, wxListBrowser* list, int count, const std::function<void()>& act) {
    longest = Clock::duration::zero();
    Clock::time_point start = Clock::now();
    act();
    longest = Clock::now() - start;
    auto done = [&] { return list->GetItemCount() == count && !list->GetItemText(count - 1, 2).empty(); };
    while (!done()) pump_once();
    Clock::duration total = Clock::now() - start;
    std::printf("%s %.4f %.4f\n", name, seconds(total), seconds(longest));
    std::fflush(stdout);
}

int run() {
    Quorin_explorerFrame* frame = new Quorin_explorerFrame(nullptr, -1);
    frame->Show();
    for (int i = 0; i < 50; ++i) pump_once();
    auto* choice = dynamic_cast<wxChoice*>(wxWindow::FindWindowByName("ID_CHOICE1", frame));
    auto* list = dynamic_cast<wxListBrowser*>(wxWindow::FindWindowByName("ID_LIST_CONTENT", frame));
    auto* path = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("ID_TEXTCTRL1", frame));
    if (!choice || !list || !path || choice->FindString("E") == wxNOT_FOUND) {
        std::fprintf(stderr, "explorer_fill_bench: no window or no drive E\n");
        return 1;
    }
    FatFs probe;
    if (!probe.OpenDisk("E")) return 1;
    const int count = probe.CountEntries();
    probe.CloseDisk();

    measure("choose", list, count, [&] {
        choice->SetSelection(choice->FindString("E"));
        wxCommandEvent event(wxEVT_COMMAND_CHOICE_SELECTED, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(choice->GetSelection());
        event.SetString("E");
        choice->GetEventHandler()->ProcessEvent(event);
    });
    measure("enter", list, count, [&] {
        path->SetValue("/");
        wxCommandEvent event(wxEVT_COMMAND_TEXT_ENTER, path->GetId());
        event.SetEventObject(path);
        event.SetString("/");
        path->GetEventHandler()->ProcessEvent(event);
    });
    frame->Destroy();
    wxTheApp->ProcessIdle();
    return 0;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "prepare") return prepare(std::atoi(argv[2])) ? 0 : 1;
    if (argc != 2 || std::string(argv[1]) != "run") {
        std::fprintf(stderr, "usage: explorer_fill_bench prepare COUNT | run\n");
        return 2;
    }
    int one = 1;
    char* args[] = {argv[0], nullptr};
    if (!wxEntryStart(one, args)) {
        std::fprintf(stderr, "explorer_fill_bench: cannot start the toolkit (no display?)\n");
        return 1;
    }
    if (!wxTheApp->CallOnInit()) return 1;
    wxEventLoop loop;
    wxEventLoopBase::SetActive(&loop);
    int rc = run();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
