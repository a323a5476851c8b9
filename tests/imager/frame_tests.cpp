// The imaging tool's main window: its controls, the flash-disk choice that
// bounds the floppy number, the Browse buttons and the menu commands.
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include <set>

#include "imager_fixture.h"

TEST_F(ImagerTest, WindowHasThePagesAndControls) {
    open_window();
    EXPECT_EQ("Quorin Imager", u8(frame->GetTitle()));
    EXPECT_EQ("wxID_ANY", u8(frame->GetName()));

    auto* notebook = find<wxNotebook>("ID_NOTEBOOK1");
    ASSERT_NE(nullptr, notebook);
    ASSERT_EQ(3u, notebook->GetPageCount());
    const char* titles[] = {"Create image", "Write image", "Write image (virtual floppy)"};
    const char* panels[] = {"ID_PANEL1", "ID_PANEL2", "ID_PANEL3"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(titles[i], u8(notebook->GetPageText(i)));
        EXPECT_EQ(panels[i], u8(notebook->GetPage(i)->GetName()));
    }
    EXPECT_EQ(0, notebook->GetSelection());

    // Every labelled control, by window name, on its page.
    struct Labelled {
        const char* name;   // window name
        const char* label;  // its text as shown
        int page;           // notebook page it sits on
    };
    const Labelled labelled[] = {
        {"ID_STATICTEXT1", "Source floppy", 0}, {"ID_STATICTEXT2", "Save image as", 0},
        {"ID_BUTTON1", "Browse...", 0},         {"ID_BUTTON3", "Create image", 0},
        {"ID_BUTTON4", "Cancel", 0},            {"ID_STATICTEXT3", "Source image", 1},
        {"ID_BUTTON2", "Browse...", 1},          {"ID_STATICTEXT4", "Destinatiion floppy", 1},
        {"ID_BUTTON5", "Write image", 1},       {"ID_CANCEL", "Cancel", 1},
        {"ID_STATICTEXT5", "Source image", 2},  {"ID_BUTTON6", "Browse...", 2},
        {"ID_STATICTEXT6", "Flash disk", 2},    {"ID_STATICTEXT7", "Partition", 2},
        {"ID_BUTTON7", "Write image", 2},       {"ID_BUTTON8", "Cancel", 2},
    };
    std::set<int> ids;
    for (const Labelled& l : labelled) {
        wxWindow* w = wxWindow::FindWindowByName(l.name, notebook->GetPage(l.page));
        ASSERT_NE(nullptr, w) << l.name << " on page " << l.page;
        EXPECT_EQ(l.label, u8(w->GetLabel())) << l.name;
        ids.insert(w->GetId());
    }
    EXPECT_NE(wxID_CANCEL, find<wxButton>("ID_CANCEL")->GetId()) << "not the stock Cancel button";

    // The two floppy choices offer A: and B: with nothing selected; the
    // flash-disk choice starts empty here (no drives in the folder).
    for (const char* name : {"ID_CHOICE1", "ID_CHOICE2"}) {
        wxChoice* choice = find<wxChoice>(name);
        ASSERT_EQ(2u, choice->GetCount()) << name;
        EXPECT_EQ("A:", u8(choice->GetString(0)));
        EXPECT_EQ("B:", u8(choice->GetString(1)));
        EXPECT_EQ(wxNOT_FOUND, choice->GetSelection()) << name;
        ids.insert(choice->GetId());
    }
    EXPECT_EQ(0u, find<wxChoice>("ID_CHOICE3")->GetCount());
    for (const char* name : {"ID_TEXTCTRL1", "ID_TEXTCTRL2", "ID_TEXTCTRL3"}) {
        EXPECT_EQ("", u8(find<wxTextCtrl>(name)->GetValue())) << name;
        ids.insert(find<wxTextCtrl>(name)->GetId());
    }
    auto* spin = find<wxSpinCtrl>("ID_SPINCTRL1");
    EXPECT_EQ(0, spin->GetMin());
    EXPECT_EQ(100, spin->GetMax());
    EXPECT_EQ(0, spin->GetValue());
    for (const char* name : {"ID_CHOICE3", "ID_SPINCTRL1", "ID_STATUSBAR1", "ID_NOTEBOOK1", "ID_PANEL1",
                             "ID_PANEL2", "ID_PANEL3"})
        ids.insert(find<wxWindow>(name)->GetId());
    EXPECT_EQ(28u, ids.size()) << "every window has an identifier of its own";

    wxMenuBar* menus = frame->GetMenuBar();
    ASSERT_NE(nullptr, menus);
    ASSERT_EQ(2u, menus->GetMenuCount());
    EXPECT_EQ("&File", u8(menus->GetMenuLabel(0)));
    EXPECT_EQ("Help", u8(menus->GetMenuLabel(1)));
    wxMenuItem* quit = menus->FindItem(Quorin_imagerFrame::idMenuQuit);
    wxMenuItem* about = menus->FindItem(Quorin_imagerFrame::idMenuAbout);
    ASSERT_TRUE(quit && about);
    EXPECT_EQ("Quit\tAlt-F4", u8(quit->GetItemLabel()));
    EXPECT_EQ("Quit the application", u8(quit->GetHelp()));
    EXPECT_EQ("About\tF1", u8(about->GetItemLabel()));
    EXPECT_EQ("Show info about this application", u8(about->GetHelp()));
    ASSERT_NE(nullptr, frame->GetStatusBar());
    EXPECT_EQ("ID_STATUSBAR1", u8(frame->GetStatusBar()->GetName()));
    EXPECT_EQ(1, frame->GetStatusBar()->GetFieldsCount());
}

// The partition field takes exactly the chosen drive's floppy numbers.
TEST_F(ImagerTest, FlashDiskChoiceBoundsThePartition) {
    flash_drive("E", 8);
    flash_drive("F", 3);
    drives.add("G.img", 16 << 20);  // never prepared
    open_window();
    wxChoice* disks = find<wxChoice>("ID_CHOICE3");
    ASSERT_EQ(3u, disks->GetCount());
    EXPECT_EQ("E", u8(disks->GetString(0)));
    EXPECT_EQ("G", u8(disks->GetString(2)));
    EXPECT_EQ(wxNOT_FOUND, disks->GetSelection());
    // Drives plugged in later do not appear.
    drives.add("H.img", 16 << 20);

    auto* spin = find<wxSpinCtrl>("ID_SPINCTRL1");
    select("ID_CHOICE3", "E");
    EXPECT_EQ(0, spin->GetMin());
    EXPECT_EQ(7, spin->GetMax());
    spin->SetValue("12");  // typed beyond the bound
    EXPECT_EQ(7, spin->GetValue());

    select("ID_CHOICE3", "F");
    EXPECT_EQ(2, spin->GetMax());

    // An unprepared drive and one that has gone leave the range as it was.
    wxTEST_DIALOG(select("ID_CHOICE3", "G"), error_box(kNoTable));
    EXPECT_EQ(2, spin->GetMax());
    drives.remove("E.img");
    wxTEST_DIALOG(select("ID_CHOICE3", "E"), error_box(kCannotOpenFloppy));
    EXPECT_EQ(2, spin->GetMax());
    EXPECT_EQ(3u, disks->GetCount());
}

// Each Browse button fills its page's text box, and cancelling leaves it.
TEST_F(ImagerTest, BrowseButtonsFillTheirTextBox) {
    struct Browse {
        const char* button;  // the Browse button
        const char* box;     // the text box it fills
        const char* title;   // the file dialog's title
        long style;          // style bits the dialog must have
    };
    const Browse buttons[] = {
        {"ID_BUTTON1", "ID_TEXTCTRL1", "Save image file as", wxFD_SAVE | wxFD_OVERWRITE_PROMPT},
        {"ID_BUTTON2", "ID_TEXTCTRL2", "Open floppy image", wxFD_OPEN},
        {"ID_BUTTON6", "ID_TEXTCTRL3", "Open floppy image", wxFD_OPEN},
    };
    open_window();
    const std::string chosen = drives.file("chosen.bin");
    fill("chosen.bin", 512, 1);
    for (const Browse& b : buttons) {
        SCOPED_TRACE(b.button);
        type(b.box, "as typed");
        wxTEST_DIALOG(click(b.button), ExpectFileDialog("", b.title, b.style, frame));
        EXPECT_EQ("as typed", u8(find<wxTextCtrl>(b.box)->GetValue()));
        wxTEST_DIALOG(click(b.button), ExpectFileDialog(wxString::FromUTF8(chosen), b.title, b.style, frame));
        EXPECT_EQ(chosen, u8(find<wxTextCtrl>(b.box)->GetValue()));
    }
}

TEST_F(ImagerTest, MenuCommands) {
    open_window();
    wxCommandEvent about(wxEVT_COMMAND_MENU_SELECTED, Quorin_imagerFrame::idMenuAbout);
    wxTEST_DIALOG(frame->GetEventHandler()->ProcessEvent(about),
                  ExpectBox(wxOK, "tada", "Welcome to...", wxOK | wxCENTRE));

    // The three Cancel buttons do nothing.
    for (const char* name : {"ID_BUTTON4", "ID_CANCEL", "ID_BUTTON8"}) click(name);
    EXPECT_TRUE(frame->IsShown());

    bool destroyed = false;
    frame->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == frame) destroyed = true;
        event.Skip();
    });
    wxCommandEvent quit(wxEVT_COMMAND_MENU_SELECTED, Quorin_imagerFrame::idMenuQuit);
    frame->GetEventHandler()->ProcessEvent(quit);
    // A closed frame is destroyed when the program is next idle.
    EXPECT_TRUE(pump_until([&] {
        wxTheApp->ProcessIdle();
        return destroyed;
    }));
    frame = nullptr;
}
