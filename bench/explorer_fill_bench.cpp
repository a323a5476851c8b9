// Times the explorer's floppy list on drive E of the drive folder
// (QUORIN_DRIVES), with the real window under an X server:
//   explorer_fill_bench prepare COUNT  lays out COUNT 720K floppies, formats
//                                      them and writes five files (1 to 60 KB)
//                                      into the root of each
//   explorer_fill_bench layout COUNT BYTES
//                                      lays out COUNT floppies of BYTES and
//                                      formats them (quick), nothing on them;
//                                      prints each floppy's byte offset in
//                                      the image, one a line
//   explorer_fill_bench run            builds the window and measures, in the
//                                      report view:
//     choose  picking drive E in the drive choice, until the last row of "/"
//             shows its free space
//     enter   Enter on "/" in the path box, until the same
//   explorer_fill_bench folders PATH...
//                                      builds the window, picks drive E and
//                                      measures for each folder:
//     folder PATH  Enter on PATH in the path box, until every row shows and
//                  the last one its size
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

bool layout(int count, unsigned long long floppy_bytes) {
    MyPartitionTable pt;
    if (!pt.OpenDisk("E") || !pt.CreateTable(static_cast<unsigned>(count), floppy_bytes) || !pt.FormatAll(true))
        return false;
    const unsigned long long sector = pt.GetDiskGeometry()->bytes_per_sector;
    for (int n = 0; n < count; ++n) std::printf("%llu\n", pt.GetEntry(n)->start_sector * sector);
    pt.CloseDisk();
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
// the list browser shows count rows and the last one's text in column; prints
// the time taken and the longest piece of GUI work, act itself included.
void measure(const std::string& name, wxListBrowser* list, int count, int column, const std::function<void()>& act) {
    longest = Clock::duration::zero();
    Clock::time_point start = Clock::now();
    act();
    longest = Clock::now() - start;
    auto done = [&] { return list->GetItemCount() == count && !list->GetItemText(count - 1, column).empty(); };
    while (!done()) pump_once();
    Clock::duration total = Clock::now() - start;
    std::printf("%s %.4f %.4f\n", name.c_str(), seconds(total), seconds(longest));
    std::fflush(stdout);
}

void pick_drive(wxChoice* choice) {
    choice->SetSelection(choice->FindString("E"));
    wxCommandEvent event(wxEVT_COMMAND_CHOICE_SELECTED, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(choice->GetSelection());
    event.SetString("E");
    choice->GetEventHandler()->ProcessEvent(event);
}

void press_enter(wxTextCtrl* path, const wxString& text) {
    path->SetValue(text);
    wxCommandEvent event(wxEVT_COMMAND_TEXT_ENTER, path->GetId());
    event.SetEventObject(path);
    event.SetString(text);
    path->GetEventHandler()->ProcessEvent(event);
}

// folders empty: the floppy list, picked and entered; else each folder, entered.
int run(const std::vector<std::string>& folders) {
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
    std::vector<int> rows;
    for (const std::string& folder : folders) {
        std::vector<FILEINFO> listing;
        if (!probe.ReadDirectory(folder, listing, false) || listing.empty() || listing.back().is_directory) {
            std::fprintf(stderr, "explorer_fill_bench: %s is no folder ending in a file\n", folder.c_str());
            return 1;
        }
        rows.push_back(static_cast<int>(listing.size()));
    }
    probe.CloseDisk();

    if (folders.empty()) {
        measure("choose", list, count, 2, [&] { pick_drive(choice); });
        measure("enter", list, count, 2, [&] { press_enter(path, "/"); });
    } else {
        pick_drive(choice);
        for (size_t i = 0; i < folders.size(); ++i)
            measure("folder " + folders[i], list, rows[i], 1, [&] { press_enter(path, folders[i]); });
    }
    frame->Destroy();
    wxTheApp->ProcessIdle();
    return 0;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "prepare") return prepare(std::atoi(argv[2])) ? 0 : 1;
    if (argc == 4 && std::string(argv[1]) == "layout")
        return layout(std::atoi(argv[2]), std::strtoull(argv[3], nullptr, 10)) ? 0 : 1;
    std::vector<std::string> folders(argv + std::min(argc, 2), argv + argc);
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (!((mode == "run" && argc == 2) || (mode == "folders" && argc > 2))) {
        std::fprintf(stderr, "usage: explorer_fill_bench prepare COUNT | layout COUNT BYTES | run | folders PATH...\n");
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
    int rc = run(folders);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
