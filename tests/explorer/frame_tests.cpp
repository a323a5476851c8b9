// The explorer's window at start-up.
#include <wx/menu.h>
#include <wx/splitter.h>

#include "explorer_fixture.h"

using Lines = std::vector<std::string>;

TEST_F(ExplorerFixture, StartsWithNoDriveOpen) {
    prepare("E.img", 4);
    start();
    EXPECT_EQ(Lines{"E"}, drive_letters());
    EXPECT_EQ(wxNOT_FOUND, drive_choice()->GetSelection());
    EXPECT_EQ(Lines{"/|-1"}, tree_lines());
    EXPECT_EQ(Lines{}, rows());
    EXPECT_TRUE(browser()->IsReportView());
    EXPECT_EQ((Lines{"File", "Size"}), columns());
    EXPECT_FALSE(search_results()->IsShown());
    EXPECT_FALSE(bulk_copy_enabled());
    EXPECT_EQ("Quorin flash floppy explorer", u8(frame->GetTitle()));
    EXPECT_EQ("/", u8(path_box()->GetValue()));
}

TEST_F(ExplorerFixture, TreePaneStartsTenPixelsWideAndKeepsItsWidth) {
    start();
    pump_events(std::chrono::milliseconds(200));
    auto* inner = dynamic_cast<wxSplitterWindow*>(wxWindow::FindWindowByName("ID_SPLITTERWINDOW1", frame));
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ(10, inner->GetSashPosition());
    frame->SetSize(wxSize(1000, 700));
    pump_events(std::chrono::milliseconds(200));
    EXPECT_EQ(10, inner->GetSashPosition());
}
