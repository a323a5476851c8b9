// The formatting tool's window: its look at start-up, the facts of the
// chosen drive, the drive list, Quit and Cancel, About and the stored texts.
#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <cstring>

#include "StoredTexts.h"
#include "formatting_tool.h"

using Facts = std::vector<std::string>;
using Enabled = std::vector<bool>;

namespace {
const char* const kTitle = "Quorin flash floppy formatter";
const char* const kAbout =
    "Quorin flash floppy formatter\n\n"
    "Partitions a USB flash drive into a row of floppy disks\n"
    "(720K, 1.20M or 1.44M each), formats them as FAT12 and\n"
    "chooses the active floppy, the one whose data lies at the\n"
    "start of the drive.";
}  // namespace

TEST_F(FormattingTool, StartsWithNoDriveChosenAndTheCommandsDisabled) {
    // No drive at all: an empty list.
    start();
    EXPECT_EQ(std::vector<std::string>{}, listed());
    EXPECT_EQ("", u8(drives()->GetValue()));
    EXPECT_EQ((Facts{"#n/a", "#n/a", "#n/a", "#n/a", "#n/a"}), facts());
    EXPECT_EQ((Enabled{false, false, false}), commands_enabled());
    EXPECT_TRUE(control<wxButton>("wxID_CANCEL")->IsEnabled());

    // The Format box's defaults.
    EXPECT_EQ(100, control<wxSpinCtrl>("ID_SPINCTRL1")->GetValue());
    EXPECT_EQ(1, control<wxSpinCtrl>("ID_SPINCTRL1")->GetMin());
    EXPECT_EQ(1000, control<wxSpinCtrl>("ID_SPINCTRL1")->GetMax());
    wxChoice* sizes = control<wxChoice>("ID_CHOICE1");
    EXPECT_EQ((std::vector<std::string>{"720K", "1.20M", "1.44M"}),
              (std::vector<std::string>{u8(sizes->GetString(0)), u8(sizes->GetString(1)), u8(sizes->GetString(2))}));
    EXPECT_EQ(2, sizes->GetSelection());
    // Each entry names the boot-sector template of its size.
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<intptr_t>(6 + i), reinterpret_cast<intptr_t>(sizes->GetClientData(i))) << i;
    EXPECT_FALSE(control<wxCheckBox>("ID_CHECKBOX1")->GetValue());

    EXPECT_EQ(kTitle, u8(frame->GetTitle()));
    EXPECT_EQ("wxID_ANY", u8(frame->GetName()));
    // A caption with a minimize box; no close box, no maximize box, no resizing.
    const long style = frame->GetWindowStyleFlag();
    EXPECT_EQ(wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX, style & (wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX));
    EXPECT_EQ(0, style & (wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER));
}

TEST_F(FormattingTool, ControlsCarryTheirIdentifiersAndNames) {
    start();
    struct Named {
        const char* name;
        long id;
    };
    const Named controls[] = {
        {"ID_STATICTEXT1", Quorin_guiFrame::ID_STATICTEXT1}, {"ID_COMBOBOX1", Quorin_guiFrame::ID_COMBOBOX1},
        {"ID_STATICTEXT2", Quorin_guiFrame::ID_STATICTEXT2}, {"ID_TEXTCTRL1", Quorin_guiFrame::ID_TEXTCTRL1},
        {"ID_STATICTEXT7", Quorin_guiFrame::ID_STATICTEXT7}, {"ID_TEXTCTRL2", Quorin_guiFrame::ID_TEXTCTRL2},
        {"ID_STATICTEXT8", Quorin_guiFrame::ID_STATICTEXT8}, {"ID_TEXTCTRL3", Quorin_guiFrame::ID_TEXTCTRL3},
        {"ID_STATICTEXT9", Quorin_guiFrame::ID_STATICTEXT9}, {"ID_TEXTCTRL4", Quorin_guiFrame::ID_TEXTCTRL4},
        {"ID_STATICTEXT10", Quorin_guiFrame::ID_STATICTEXT10}, {"ID_TEXTCTRL5", Quorin_guiFrame::ID_TEXTCTRL5},
        {"ID_BUTTON2", Quorin_guiFrame::ID_BUTTON2}, {"ID_STATICTEXT3", Quorin_guiFrame::ID_STATICTEXT3},
        {"ID_SPINCTRL1", Quorin_guiFrame::ID_SPINCTRL1}, {"ID_STATICTEXT4", Quorin_guiFrame::ID_STATICTEXT4},
        {"ID_CHOICE1", Quorin_guiFrame::ID_CHOICE1}, {"ID_STATICTEXT5", Quorin_guiFrame::ID_STATICTEXT5},
        {"ID_CHECKBOX1", Quorin_guiFrame::ID_CHECKBOX1}, {"ID_BUTTON1", Quorin_guiFrame::ID_BUTTON1},
        {"wxID_CANCEL", wxID_CANCEL},
    };
    for (const Named& c : controls) {
        wxWindow* w = wxWindow::FindWindowByName(c.name, frame);
        ASSERT_NE(nullptr, w) << c.name;
        EXPECT_EQ(c.id, w->GetId()) << c.name;
    }
    // The identifiers are drawn one after another, controls first, then the
    // menu items.
    const long menus[] = {Quorin_guiFrame::idMenuRefresh, Quorin_guiFrame::idMenuSetActive,
                          Quorin_guiFrame::idMenuQuit, Quorin_guiFrame::idMenuAbout};
    long previous = Quorin_guiFrame::ID_STATICTEXT1;
    for (size_t i = 1; i < sizeof controls / sizeof controls[0] - 1; ++i) {
        EXPECT_LT(previous, controls[i].id) << controls[i].name;
        previous = controls[i].id;
    }
    for (long id : menus) {
        EXPECT_LT(previous, id);
        previous = id;
    }

    // Menus with their accelerators and help texts.
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(nullptr, bar);
    struct Item {
        long id;
        const char* text;
        const char* help;
    };
    const Item items[] = {
        {Quorin_guiFrame::idMenuRefresh, "Refresh disk list", ""},
        {Quorin_guiFrame::idMenuSetActive, "Set active partition...", ""},
        {Quorin_guiFrame::idMenuQuit, "Quit\tAlt-F4", "Quit the application"},
        {Quorin_guiFrame::idMenuAbout, "About\tF1", "Show info about this application"},
    };
    for (const Item& i : items) {
        wxMenuItem* item = bar->FindItem(i.id);
        ASSERT_NE(nullptr, item) << i.text;
        EXPECT_EQ(i.text, u8(item->GetItemLabel()));
        EXPECT_EQ(i.help, u8(item->GetHelp())) << i.text;
    }
    EXPECT_EQ("&File", u8(bar->GetMenuLabel(0)));
    EXPECT_EQ("Help", u8(bar->GetMenuLabel(1)));
    EXPECT_EQ(nullptr, frame->GetStatusBar());
}

TEST_F(FormattingTool, ListsTheRemovableDrivesInLetterOrder) {
    add_drive("G.img", 1);
    add_drive("E.img", 1);
    folder.add("A.img", 1474560);  // a floppy drive is not a flash drive
    start();
    EXPECT_EQ((std::vector<std::string>{"E", "G"}), listed());
    EXPECT_EQ("", u8(drives()->GetValue()));
}

TEST_F(FormattingTool, ShowsTheFactsOfAPreparedDrive) {
    std::string image = prepare("E.img", 100, 4);
    start();
    choose("E");
    // 100 slots of 1.5 MiB and 1 MiB for the table: 151 MiB.
    EXPECT_EQ((Facts{"Yes", "151 MB", "100", "1.406 MB", "5"}), facts());
    EXPECT_EQ((Enabled{true, true, true}), commands_enabled());
}

TEST_F(FormattingTool, WarnsAboutADriveWithoutATable) {
    add_drive("E.img", 100);
    start();
    wxTEST_DIALOG(choose("E"), ExpectBox(wxOK, kNoTable, "Warning", wxOK | wxICON_EXCLAMATION).Parent(frame));
    EXPECT_EQ((Facts{"No", "151 MB", "#n/a", "#n/a", "#n/a"}), facts());
    EXPECT_EQ((Enabled{true, true, true}), commands_enabled());
}

TEST_F(FormattingTool, ReportsADriveThatDoesNotOpen) {
    // Each listed drive fails to open in its own way.
    struct Case {
        const char* why;
        const char* image;
        bool remove_after_listing;
    };
    const Case cases[] = {
        {"a device that reports sector size 0", "F.0.img", false},
        {"a drive that went away after the list was made", "G.img", true},
        {"a drive too small to hold the table", "H.img", false},
    };
    prepare("E.img", 3);
    add_drive("G.img", 3);
    folder.add("F.0.img", 1 << 20);
    folder.add("H.img", 4096);
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A good drive first, so that the failure has something to undo.
        choose("E");
        ASSERT_EQ((Enabled{true, true, true}), commands_enabled());
        if (c.remove_after_listing) folder.remove(c.image);
        wxTEST_DIALOG(choose(std::string(1, c.image[0])),
                      ExpectBox(wxOK, kOpenFailed, "Warning", wxOK | wxICON_ERROR).Parent(frame));
        EXPECT_EQ((Facts{"#n/a", "#n/a", "#n/a", "#n/a", "#n/a"}), facts());
        EXPECT_EQ((Enabled{false, false, false}), commands_enabled());
    }
}

TEST_F(FormattingTool, RefreshRebuildsTheListAndKeepsTheDriveOpen) {
    prepare("E.img", 3, 2);
    start();
    choose("E");
    const Facts shown = facts();
    add_drive("K.img", 1);
    menu("&File", "Refresh disk list");
    EXPECT_EQ((std::vector<std::string>{"E", "K"}), listed());
    EXPECT_EQ("", u8(drives()->GetValue()));
    EXPECT_EQ(shown, facts());
    EXPECT_EQ((Enabled{true, true, true}), commands_enabled());
}

TEST_F(FormattingTool, QuitAndCancelMakeFloppyZeroActiveAgain) {
    const char* const ways[] = {"Quit menu item", "Cancel button"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        std::string image = prepare("E.img", 6, 4);
        start();
        choose("E");  // the drive is still open from the choice
        if (std::strcmp(way, "Cancel button") == 0)
            click("wxID_CANCEL");
        else
            menu("&File", "Quit");
        EXPECT_EQ(0u, stored_active(image));
        for (unsigned k = 0; k < 6; ++k) EXPECT_EQ(marker(k), slot_marker(image, k)) << "slot " << k;
        EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame)) << "the window did not close";
        wxTheApp->ProcessIdle();
        frame = nullptr;
    }
}

TEST_F(FormattingTool, QuitWritesNothingWhenThereIsNothingToReset) {
    // Each case leaves the drives as they are and closes the window.
    struct Case {
        const char* why;
        const char* choose;  // drive chosen before Quit, or null
        bool warns;          // the choice shows the missing-table warning
    };
    const Case cases[] = {
        {"no drive chosen", nullptr, false},
        {"a drive without a table", "F", true},
        {"floppy 0 already active", "E", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        prepare("E.img", 3, 0);
        add_drive("F.img", 3);
        start();
        if (c.warns) {
            wxTEST_DIALOG(choose(c.choose), ExpectBox(wxOK, kNoTable, "Warning"));
        } else if (c.choose) {
            choose(c.choose);
        }
        diskio_test::log_transfers(true);
        menu("&File", "Quit");
        for (const diskio_test::Transfer& t : diskio_test::logged())
            EXPECT_NE(diskio_test::kWrite, t.op) << "wrote " << t.count << " bytes at " << t.offset;
        EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
        wxTheApp->ProcessIdle();
        frame = nullptr;
    }
}

TEST_F(FormattingTool, QuitAndCancelWithNoDriveChosenSayNothing) {
    // Worked through the X server. With no drive named by the list there is
    // nothing to open again, so nothing is tried, printed or written, and the
    // window closes.
    struct Case {
        const char* why;
        unsigned drives;           // drives in the folder: E (prepared, floppy 2 active), F
        bool choose_then_refresh;  // choose E, then rebuild the list: E stays open, unnamed
        const char* action;        // keys to press, or "Cancel" to click that button
    };
    const Case cases[] = {
        {"no drive listed, Alt-F4", 0, false, "alt+F4"},
        {"no drive listed, Cancel", 0, false, "Cancel"},
        {"drives listed, none chosen, Alt-F4", 2, false, "alt+F4"},
        {"drives listed, none chosen, Cancel", 2, false, "Cancel"},
        {"the list rebuilt after a choice, Alt-F4", 2, true, "alt+F4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.drives > 0) prepare("E.img", 3, 2);
        if (c.drives > 1) add_drive("F.img", 3);
        start();
        if (c.choose_then_refresh) {
            choose("E");
            menu("&File", "Refresh disk list");
            ASSERT_EQ("", u8(drives()->GetValue()));
        }
        diskio_test::log_transfers(true);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        if (std::strcmp(c.action, "Cancel") == 0)
            click_on_screen(control<wxButton>("wxID_CANCEL"));
        else
            press_keys(c.action);
        bool closed = pump_until([&] { return wxTheApp->IsScheduledForDestruction(frame); });
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(closed) << "the window did not close";
        EXPECT_EQ("", out);
        EXPECT_EQ("", err);
        for (const diskio_test::Transfer& t : diskio_test::logged())
            EXPECT_NE(diskio_test::kWrite, t.op) << "wrote " << t.count << " bytes at " << t.offset;
        if (c.drives > 0) {
            EXPECT_EQ(2u, stored_active(folder.file("E.img"))) << "the drive was reset";
        }
        diskio_test::log_transfers(false);
        if (!closed) frame->Destroy();
        wxTheApp->ProcessIdle();
        frame = nullptr;
        if (c.drives > 0) folder.remove("E.img");
        if (c.drives > 1) folder.remove("F.img");
    }
}

TEST_F(FormattingTool, AboutShowsTheStoredText) {
    // Given no parent, the box is owned by whatever the toolkit picks.
    start();
    wxTEST_DIALOG(menu("Help", "About"), ExpectBox(wxOK, kAbout, "About", wxOK | wxCENTRE));
}

TEST(StoredTexts, BlocksDecipherToTheTitleAndAboutTexts) {
    // Deciphered here with the library routine alone: what the program holds
    // is the texts' enciphered form, NUL-padded to the whole block.
    struct Case {
        const unsigned char* block;
        const char* text;
    };
    const Case cases[] = {{title_block, kTitle}, {about_block, kAbout}};
    for (const Case& c : cases) {
        unsigned char buffer[STORED_TEXT_BYTES];
        std::memcpy(buffer, c.block, sizeof buffer);
        EXPECT_EQ(nullptr, std::memchr(c.block, 0, 16)) << "the block is not enciphered";
        Decrypt(buffer, STORED_TEXT_BYTES, text_key);
        const size_t n = std::strlen(c.text);
        EXPECT_EQ(c.text, std::string(reinterpret_cast<char*>(buffer), n));
        for (size_t i = n; i < sizeof buffer; ++i) ASSERT_EQ(0, buffer[i]) << "byte " << i;
    }
}
