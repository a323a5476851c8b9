// Times the explorer's bulk copy on drive E of the drive folder (QUORIN_DRIVES),
// through the dialog's own run with its progress window and summary:
//   bulk_copy_bench prepare COUNT   lays out COUNT 1.44M floppies and formats them
//   bulk_copy_bench run FOLDER      bulk-copies every file of FOLDER (in name
//                                   order) from floppy 0 on, overwriting off
// "run" prints the seconds from OK to the summary, then one line per file:
// its name and the floppy it went to (-1 for none). Needs an X display
// (run_bulk_copy_bench.sh starts one).
#include <wx/app.h>
#include <wx/init.h>
#include <wx/modalhook.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BulkCopy.h"
#include "FatAccess.h"

namespace {

// Answers the summary at once, as a user closing it would.
class CloseSummary : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        if (dynamic_cast<DlgBulkCopySummary*>(dialog)) {
            shown = std::chrono::steady_clock::now();
            return wxID_CANCEL;
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

public:
    std::chrono::steady_clock::time_point shown;
};

bool prepare(int count) {
    MyPartitionTable pt;
    if (!pt.OpenDisk("E") || !pt.CreateTable(static_cast<unsigned>(count), 1474560) || !pt.FormatAll(true))
        return false;
    pt.CloseDisk();
    return true;
}

std::vector<std::string> files_of(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int run(const std::string& folder) {
    FatFs fs;
    if (!fs.OpenDisk("E")) return 1;
    const std::vector<std::string> names = files_of(folder);
    DlgBulkCopy* dialog = new DlgBulkCopy(nullptr, -1);
    dialog->fs = &fs;
    for (const std::string& n : names) dialog->items.push_back(BulkCopyItem{folder + "/" + n, 0});
    dialog->RefreshList();
    dialog->Show();
    wxTheApp->Yield();
    CloseSummary hook;
    hook.Register();
    const auto start = std::chrono::steady_clock::now();
    wxCommandEvent ok(wxEVT_COMMAND_BUTTON_CLICKED, DlgBulkCopy::ID_BUTTON3);
    ok.SetEventObject(dialog->Button3);
    dialog->Button3->GetEventHandler()->ProcessEvent(ok);
    hook.Unregister();
    std::printf("%.4f\n", std::chrono::duration<double>(hook.shown - start).count());
    // Where each file went, from the library's own listing of every floppy.
    std::vector<int> where(names.size(), -1);
    for (int i = 0; i < fs.CountEntries(); ++i) {
        std::vector<FILEINFO> list;
        if (!fs.ReadDirectory("/" + std::to_string(i), list, false)) continue;
        for (const FILEINFO& f : list)
            for (size_t k = 0; k < names.size(); ++k)
                if (f.name == names[k]) where[k] = i;
    }
    for (size_t k = 0; k < names.size(); ++k)
        std::printf("%s %d %d\n", names[k].c_str(), where[k], dialog->items[k].status);
    dialog->Destroy();
    fs.CloseDisk();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "prepare") return prepare(std::atoi(argv[2])) ? 0 : 1;
    if (argc != 3 || std::string(argv[1]) != "run") {
        std::fprintf(stderr, "usage: bulk_copy_bench prepare COUNT | run FOLDER\n");
        return 2;
    }
    wxApp::SetInstance(new wxApp());
    int wx_argc = 1;
    if (!wxEntryStart(wx_argc, argv) || !wxTheApp->CallOnInit()) return 1;
    int rc = run(argv[2]);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
