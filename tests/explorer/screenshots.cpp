// Takes the README's pictures of the explorer: the floppy list in the report
// view with the tree beside it, and a floppy's folder in the icon view, on a
// drive whose files mtools wrote (Japanese long names among them), captured
// with the window frame by ImageMagick's import. scripts/screenshots runs it
// under Xvfb (explorer_screenshots OUTDIR); it makes a drive folder of its own.
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "FloppyCheck.h"
#include "Quorin_explorerFrame.h"
#include "drive_folder.h"
#include "screenshot_support.h"

namespace {

constexpr unsigned kFloppies = 24;
constexpr unsigned long long kFloppy144 = 1474560;
constexpr unsigned long long kSlot144 = 1572864;

using screenshots::find;

// Rounds of drawing before each picture.
constexpr int kSettleRounds = 40;

class ScreenshotApp : public wxApp {
public:
    bool OnInit() override {
        wxInitAllImageHandlers();
        if (argc < 2) {
            std::fprintf(stderr, "usage: explorer_screenshots OUTDIR\n");
            return false;
        }
        out_ = std::string(argv[1].utf8_str());
        if (!Prepare()) return false;
        frame_ = new Quorin_explorerFrame(nullptr, -1);
        frame_->Show();
        CallAfter([this] { Shoot(); });
        return true;
    }

    int OnExit() override { return failed_ ? 1 : 0; }

private:
    // Lays out the drive through the library and fills three floppies with
    // mtools.
    bool Prepare() {
        const std::string image = drives_.add("E.img", kFloppies * kSlot144 + (1 << 20));
        MyPartitionTable table;
        if (!table.OpenDisk("E") || !table.CreateTable(kFloppies, kFloppy144) || !table.FormatAll(true)) return false;
        table.CloseDisk();
        const std::string pc = drives_.file("content");
        auto pc_file = [&](size_t bytes) {
            std::ofstream(pc, std::ios::binary) << std::string(bytes, 'q');
            return pc;
        };
        auto m = [&](const char* command, int floppy, const std::string& args) {
            std::string said;
            std::string line =
                std::string(command) + " -i '" + image + "@@" + std::to_string(floppy * kSlot144) + "' " + args;
            if (fixtures::mtools(line, &said) != 0) {
                std::fprintf(stderr, "%s: %s", line.c_str(), said.c_str());
                failed_ = true;
            }
        };
        m("mmd", 0, "::letters ::letters/old '::empty folder'");
        m("mcopy", 0, "'" + pc_file(2400) + "' ::README.TXT");
        m("mcopy", 0, "'" + pc_file(15000) + "' '::letters/Dear friend.txt'");
        m("mmd", 1, "'::写真' '::ドキュメント'");
        m("mcopy", 1, "'" + pc_file(9800) + "' '::日本語のメモ.txt'");
        m("mcopy", 1, "'" + pc_file(48000) + "' '::写真/富士山.jpg'");
        m("mcopy", 1, "'" + pc_file(36000) + "' '::写真/桜の季節.jpg'");
        m("mcopy", 1, "'" + pc_file(5200) + "' '::A rather long file name for a floppy disk.txt'");
        m("mcopy", 1, "'" + pc_file(20000) + "' '::議事録 2024年.txt'");
        m("mmd", 2, "::GAMES");
        m("mcopy", 2, "'" + pc_file(98000) + "' ::GAMES/SETUP.EXE");
        m("mcopy", 2, "'" + pc_file(215000) + "' ::GAMES/LEVELS.DAT");
        m("mcopy", 3, "'" + pc_file(1300000) + "' ::backup.bin");
        m("mcopy", 3, "'" + pc_file(3000) + "' ::notes.txt");
        // Floppy 3 damaged for the check's picture: notes.txt made to start
        // on backup.bin's first cluster (the root folder follows the boot
        // sector and two FATs of 9 sectors).
        const uint64_t root = 3 * kSlot144 + 19 * 512;
        const std::vector<uint8_t> entries = fixtures::read_bytes(image, root, 14 * 512);
        const size_t backup = fixtures::entry_offset(entries, "BACKUP  BIN");
        const size_t notes = fixtures::entry_offset(entries, "NOTES   TXT");
        if (backup == std::string::npos || notes == std::string::npos) return false;
        fixtures::write_bytes(image, root + notes + 26, {entries[backup + 26], entries[backup + 27]});
        return !failed_;
    }

    void Capture(const char* name) {
        screenshots::settle(kSettleRounds);
        if (!screenshots::capture("Quorin flash floppy explorer", out_ + "/" + name)) failed_ = true;
    }

    void Shoot() {
        // Under a window manager the window is laid out once it is mapped
        // (the tool bar spans it then); then it is made taller than it
        // opens, as a user would, and as wide: narrower, its tool bar would
        // hide its last tools.
        auto laid_out = [this] {
            for (int round = 0; round < 500; ++round) {
                if (frame_->GetToolBar()->GetSize().GetWidth() == frame_->GetClientSize().GetWidth()) return;
                screenshots::settle(1);
            }
        };
        laid_out();
        frame_->SetSize(wxSize(wxDefaultCoord, 560));
        laid_out();
        // Pick drive E as the user does, and drag the sash so that the tree
        // shows its names.
        wxChoice* choice = find<wxChoice>(frame_, "ID_CHOICE1");
        choice->SetSelection(choice->FindString("E"));
        wxCommandEvent picked(wxEVT_COMMAND_CHOICE_SELECTED, choice->GetId());
        picked.SetEventObject(choice);
        picked.SetString("E");
        choice->GetEventHandler()->ProcessEvent(picked);
        find<wxSplitterWindow>(frame_, "ID_SPLITTERWINDOW1")->SetSashPosition(190);
        // Open floppy 1 in the tree, as a double click does, then show the
        // floppy list in the list again.
        wxTreeCtrl* tree = find<wxTreeCtrl>(frame_, "ID_TREECTRL1");
        wxTreeItemIdValue cookie;
        wxTreeItemId floppy = tree->GetFirstChild(tree->GetRootItem(), cookie);
        floppy = tree->GetNextChild(tree->GetRootItem(), cookie);
        tree->SelectItem(floppy);
        wxTreeEvent activated(wxEVT_COMMAND_TREE_ITEM_ACTIVATED, tree, floppy);
        tree->GetEventHandler()->ProcessEvent(activated);
        wxListBrowser* list = find<wxListBrowser>(frame_, "ID_LIST_CONTENT");
        list->Navigate("/");
        list->WaitListFill();
        list->SetFocus();
        Capture("explorer-floppies.png");

        // A floppy's root in the icon view.
        wxCommandEvent icons(wxEVT_COMMAND_MENU_SELECTED, Quorin_explorerFrame::idMenuViewIcons);
        frame_->GetEventHandler()->ProcessEvent(icons);
        list->Navigate("/1");
        list->WaitListFill();
        Capture("explorer-icons.png");

        // The findings of a check of the first six floppies, floppy 3 damaged.
        FatFs drive;
        if (!drive.OpenDisk("E")) {
            failed_ = true;
        } else {
            std::vector<FloppyFindings> checked;
            for (int n = 0; n < 6; ++n) checked.push_back({n, fat_check::check_floppy(drive, n)});
            DlgCheckFindings* findings =
                new DlgCheckFindings(frame_, std::move(checked), 6, [](const std::string&, const std::string&) {});
            findings->Show();
            findings->Findings->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            screenshots::settle(kSettleRounds);
            if (!screenshots::capture("Check floppy", out_ + "/explorer-check-findings.png")) failed_ = true;
            findings->Destroy();
            drive.CloseDisk();
        }
        frame_->Close();
    }

    fixtures::DriveFolder drives_;  // flash drive E: for the pictures
    Quorin_explorerFrame* frame_ = nullptr;
    std::string out_;               // folder the pictures go to
    bool failed_ = false;           // an mtools call or an import did not succeed
};

}  // namespace

wxIMPLEMENT_APP(ScreenshotApp);
