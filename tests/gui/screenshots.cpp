// Not a test: takes the README's screenshots of the formatting tool's window
// and its set-active dialog (scripts/screenshots runs it under Xvfb).
// QUORIN_SHOTS names the folder the PNG files go to.
#include <cstdlib>

#include "DlgSetActive.h"
#include "formatting_tool.h"

namespace {

// Saves the top-level window with this title, frame included, as a PNG.
void shoot(const char* title, const std::string& file) {
    pump_events(std::chrono::milliseconds(700));
    std::string out;
    int rc = fixtures::run("id=$(xwininfo -name '" + std::string(title) +
                               "' | awk '/Window id:/{print $4}') && import -window \"$id\" -frame '" + file + "'",
                           &out);
    EXPECT_EQ(0, rc) << out;
}

}  // namespace

TEST_F(FormattingTool, DISABLED_TakeScreenshots) {
    const char* dir = std::getenv("QUORIN_SHOTS");
    ASSERT_NE(nullptr, dir) << "set QUORIN_SHOTS to the folder for the pictures";
    prepare("E.img", 100, 4);
    add_drive("F.img", 3);
    start();
    choose("E");
    frame->Raise();
    control<wxButton>("ID_BUTTON2")->SetFocus();  // no text cursor in the picture
    shoot("Quorin flash floppy formatter", std::string(dir) + "/gui-main-window.png");

    auto shoot_dialog = [&](DlgSetActive* dlg) {
        dlg->Show();
        shoot("Set active partition", std::string(dir) + "/gui-set-active.png");
        dlg->Hide();
        return wxID_CANCEL;
    };
    wxTEST_DIALOG(click("ID_BUTTON2"), ExpectDialog<DlgSetActive>(shoot_dialog));
}
