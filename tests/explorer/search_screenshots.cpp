// Not a test: takes the README's pictures of the search dialog, its progress
// box, the result pane, the bulk copy dialog and its summary
// (scripts/screenshots runs it under Xvfb). QUORIN_SHOTS names the folder the
// PNG files go to.
#include <cstdlib>

#include "BulkCopy.h"
#include "SearchDialogs.h"
#include "explorer_fixture.h"
#include "seam.h"

namespace {

// Saves the top-level window with this title, frame included, as a PNG.
void shoot(const wxString& title, const std::string& file) {
    pump_events(std::chrono::milliseconds(700));
    std::string out;
    int rc = fixtures::run("id=$(xwininfo -name '" + u8(title) +
                               "' | awk '/Window id:/{print $4}') && import -window \"$id\" -frame '" + file + "'",
                           &out);
    EXPECT_EQ(0, rc) << out;
}

void click(wxButton* button) {
    wxCommandEvent event(wxEVT_COMMAND_BUTTON_CLICKED, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

class SearchScreenshots : public ExplorerFixture {};

TEST_F(SearchScreenshots, DISABLED_TakeScreenshots) {
    const char* dir = std::getenv("QUORIN_SHOTS");
    ASSERT_NE(nullptr, dir) << "set QUORIN_SHOTS to the folder for the pictures";
    const std::string shots(dir);
    prepare("E.img", 12, kFloppy144);
    mtools("E.img", "mmd", 3, "::LETTERS");
    for (const char* name : {"LETTERS/OLD.TXT", "LETTERS/NEW.TXT", "LETTER.DOC"})
        mtools("E.img", "mcopy", 3, "'" + pc_file("L.TXT", "letter") + "' ::" + name);
    mtools("E.img", "mcopy", 7, "'" + pc_file("L.TXT", "letter") + "' ::LETTER2.DOC");
    start();
    // Taller than it opens, as wide: narrower, its tool bar would hide its
    // last tools.
    frame->SetSize(wxSize(wxDefaultCoord, 560));
    choose("E");
    finish_fill();

    // The search dialog as a new search finds it, then the box while it runs.
    wxTEST_DIALOG(
        tool("Search files"), ExpectDialog<DlgSearch>([&](DlgSearch* dlg) {
            dlg->TextCtrl1->SetValue("letter");
            // Alone on the screen: the window manager keeps it below the frame
            // while it is not modal.
            frame->Hide();
            dlg->Show();
            shoot(dlg->GetTitle(), shots + "/explorer-search-dialog.png");
            frame->Show();
            diskio_test::hold_transfers(true);
            wxTheApp->CallAfter([&] {
                for (wxWindow* w : wxTopLevelWindows) {
                    auto* box = dynamic_cast<DlgSearchProgress*>(w);
                    if (!box || !box->IsModal()) continue;
                    box->SetTitle("search progress");  // a name for xwininfo; the box has no title bar
                    shoot("search progress", shots + "/explorer-search-progress.png");
                }
                diskio_test::hold_transfers(false);
            });
            click(dlg->Button1);
            return wxID_CANCEL;
        }));
    diskio_test::hold_transfers(false);
    finish_fill();
    frame->Raise();
    shoot(frame->GetTitle(), shots + "/explorer-search-pane.png");

    // The bulk copy dialog with its files, and the summary of the run.
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i) files.push_back(pc_file("REPORT" + std::to_string(i) + ".TXT", "report"));
    files.push_back(pc_file("IMAGE.BIN", std::string(kFloppy144 + 1, 'x')));
    mtools("E.img", "mcopy", 0, "'" + files[2] + "' ::REPORT2.TXT");
    wxTEST_DIALOG(menu("Bulk copy", "Bulk copy..."), ExpectDialog<DlgBulkCopy>([&](DlgBulkCopy* dlg) {
                      for (const std::string& f : files) dlg->items.push_back(BulkCopyItem{f, 0});
                      dlg->RefreshList();
                      dlg->Show();
                      dlg->Raise();
                      shoot(dlg->GetTitle(), shots + "/explorer-bulk-copy.png");
                      wxTEST_DIALOG(click(dlg->Button3),
                                    ExpectDialog<DlgBulkCopySummary>([&](DlgBulkCopySummary* summary) {
                                        summary->Show();
                                        summary->Raise();
                                        shoot(summary->GetTitle(), shots + "/explorer-bulk-summary.png");
                                        summary->Hide();
                                        return wxID_CANCEL;
                                    }));
                      dlg->Hide();
                      return wxID_CANCEL;
                  }));
}
