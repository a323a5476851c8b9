// Takes the README's pictures of the imaging tool: each page of the main
// window, filled in as a user would, captured with its window frame by
// ImageMagick's import. scripts/screenshots runs it under Xvfb
// (imager_screenshots OUTDIR); it makes a drive folder of its own with floppy
// drive A: and a prepared flash drive E:.
#include <wx/app.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <string>

#include "Quorin_imagerFrame.h"
#include "drive_folder.h"
#include "screenshot_support.h"
#include "zonemap.h"

namespace {

using screenshots::find;

// Rounds of drawing before each picture.
constexpr int kSettleRounds = 30;

class ScreenshotApp : public wxApp {
public:
    bool OnInit() override {
        if (argc < 2) {
            std::fprintf(stderr, "usage: imager_screenshots OUTDIR\n");
            return false;
        }
        out_ = std::string(argv[1].utf8_str());
        drives_.add("A.img", 1474560);
        drives_.add("E.img", 64 << 20);
        MyPartitionTable table;
        if (!table.OpenDisk("E") || !table.CreateTable(40, 1474560)) return false;
        table.CloseDisk();

        frame_ = new Quorin_imagerFrame(nullptr, wxID_ANY);
        frame_->Show();
        CallAfter([this] { Shoot(); });
        return true;
    }

    int OnExit() override { return failed_ ? 1 : 0; }

private:
    void Shoot() {
        find<wxChoice>(frame_, "ID_CHOICE1")->SetSelection(0);
        find<wxTextCtrl>(frame_, "ID_TEXTCTRL1")->SetValue("/home/user/images/dos-boot.img");
        find<wxTextCtrl>(frame_, "ID_TEXTCTRL2")->SetValue("/home/user/images/dos-boot.img");
        find<wxChoice>(frame_, "ID_CHOICE2")->SetSelection(0);
        find<wxTextCtrl>(frame_, "ID_TEXTCTRL3")->SetValue("/home/user/images/dos-boot.img");
        find<wxChoice>(frame_, "ID_CHOICE3")->SetSelection(0);
        find<wxSpinCtrl>(frame_, "ID_SPINCTRL1")->SetValue(3);
        wxNotebook* pages = find<wxNotebook>(frame_, "ID_NOTEBOOK1");
        const char* buttons[] = {"ID_BUTTON3", "ID_BUTTON5", "ID_BUTTON7"};
        for (size_t i = 0; i < pages->GetPageCount(); ++i) {
            pages->SetSelection(i);
            find<wxWindow>(frame_, buttons[i])->SetFocus();
            for (const char* box : {"ID_TEXTCTRL1", "ID_TEXTCTRL2", "ID_TEXTCTRL3"})
                find<wxTextCtrl>(frame_, box)->SelectNone();
            screenshots::settle(kSettleRounds);
            const std::string file = out_ + "/imager-page" + std::to_string(i + 1) + ".png";
            if (!screenshots::capture("Quorin Imager", file)) failed_ = true;
        }
        frame_->Close();
    }

    fixtures::DriveFolder drives_;  // floppy A: and flash drive E: for the pictures
    Quorin_imagerFrame* frame_ = nullptr;
    std::string out_;               // folder the pictures go to
    bool failed_ = false;           // an import did not succeed
};

}  // namespace

wxIMPLEMENT_APP(ScreenshotApp);
