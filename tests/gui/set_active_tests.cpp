// The Set active partition command and its dialog.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include "DlgSetActive.h"
#include "formatting_tool.h"

namespace {
const char* const kSetFailed = "Could not set active partition";
}

// The tool starts the real `explorer` helper built beside the test program;
// the desktop's file manager (xdg-open) is a stand-in on PATH that notes what
// it is asked to show. A decoy `explorer` earlier on PATH notes any start of
// itself: the tool must never run it.
class SetActive : public FormattingTool {
protected:
    SetActive() {
        shown_log_ = folder.path() + "/xdg-open.log";
        decoy_log_ = folder.path() + "/decoy.log";
        const std::string bin = folder.path() + "/bin";
        fixtures::run("mkdir -p '" + bin + "'");
        std::ofstream(bin + "/xdg-open") << "#!/bin/sh\necho \"$*\" >> '" << shown_log_ << "'\n";
        std::ofstream(bin + "/explorer") << "#!/bin/sh\necho \"$*\" >> '" << decoy_log_ << "'\n";
        fixtures::run("chmod +x '" + bin + "/xdg-open' '" + bin + "/explorer'");
        old_path_ = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", (bin + ":" + old_path_).c_str(), 1);
    }
    ~SetActive() override { setenv("PATH", old_path_.c_str(), 1); }

    // What the file manager was asked to show so far, one line a start.
    std::string file_manager_shows() { return fixtures::slurp(shown_log_); }
    // The starts of the decoy on PATH.
    std::string decoy_starts() { return fixtures::slurp(decoy_log_); }

    // Shows the dialog (modeless: the test hook stands in for its modal
    // loop) and notes when it is asked to close.
    static void show(DlgSetActive* dlg, bool& closed) {
        closed = false;
        dlg->Bind(wxEVT_CLOSE_WINDOW, [&closed](wxCloseEvent& e) {
            closed = true;
            e.Skip();
        });
        dlg->Show();
    }

    // A user's turn in the dialog: checks the offered range, picks number,
    // sets the file-manager box and clicks OK; expects the dialog to close.
    ExpectDialog<DlgSetActive> pick(int number, bool open_explorer, int count) {
        return ExpectDialog<DlgSetActive>([=](DlgSetActive* dlg) {
            bool closed;
            show(dlg, closed);
            wxSpinCtrl* spin = control<wxSpinCtrl>("ID_SPINCTRL1", dlg);
            EXPECT_EQ(1, spin->GetMin());
            EXPECT_EQ(count, spin->GetMax());
            EXPECT_EQ(1, spin->GetValue()) << "the dialog opens at floppy 1";
            EXPECT_TRUE(control<wxCheckBox>("ID_CHECKBOX1", dlg)->GetValue()) << "the box starts ticked";
            spin->SetValue(number);
            control<wxCheckBox>("ID_CHECKBOX1", dlg)->SetValue(open_explorer);
            click("ID_BUTTON1", dlg);
            EXPECT_TRUE(closed) << "the dialog did not close";
            return wxID_CANCEL;
        });
    }

    std::string shown_log_;
    std::string decoy_log_;
    std::string old_path_;
};

TEST_F(SetActive, DialogLayout) {
    start();
    DlgSetActive* dlg = new DlgSetActive(frame, -1);
    EXPECT_EQ("Set active partition", u8(dlg->GetTitle()));
    EXPECT_EQ("id", u8(dlg->GetName()));
    EXPECT_EQ(frame, dlg->GetParent());
    const std::pair<const char*, long> named[] = {
        {"ID_STATICTEXT1", DlgSetActive::ID_STATICTEXT1}, {"ID_SPINCTRL1", DlgSetActive::ID_SPINCTRL1},
        {"ID_BUTTON1", DlgSetActive::ID_BUTTON1}, {"ID_STATICTEXT2", DlgSetActive::ID_STATICTEXT2},
        {"ID_CHECKBOX1", DlgSetActive::ID_CHECKBOX1}};
    for (const auto& n : named) {
        wxWindow* w = wxWindow::FindWindowByName(n.first, dlg);
        ASSERT_NE(nullptr, w) << n.first;
        EXPECT_EQ(n.second, w->GetId()) << n.first;
    }
    EXPECT_EQ("Partition number", u8(control<wxStaticText>("ID_STATICTEXT1", dlg)->GetLabel()));
    EXPECT_EQ("Open in Windows explorer", u8(control<wxStaticText>("ID_STATICTEXT2", dlg)->GetLabel()));
    EXPECT_EQ("OK", u8(control<wxButton>("ID_BUTTON1", dlg)->GetLabel()));
    EXPECT_EQ(0, control<wxSpinCtrl>("ID_SPINCTRL1", dlg)->GetValue());
    EXPECT_EQ(100, control<wxSpinCtrl>("ID_SPINCTRL1", dlg)->GetMax());
    delete dlg;
}

TEST_F(SetActive, FromOneToFiveAndBack) {
    const std::string image = prepare("E.img", 6, 0);
    start();
    choose("E");

    // Floppy 5 (table entry 4) into slot 0, and the file manager on E:,
    // with the tool working from another folder than its own.
    char* here = getcwd(nullptr, 0);
    ASSERT_EQ(0, chdir("/"));
    wxTEST_DIALOG(click("ID_BUTTON2"), pick(5, true, 6));
    ASSERT_EQ(0, chdir(here));
    free(here);
    EXPECT_EQ("5", facts()[4]);
    EXPECT_EQ(4u, stored_active(image));
    EXPECT_EQ(marker(4), slot_marker(image, 0));
    EXPECT_EQ(marker(0), slot_marker(image, 4));
    for (unsigned k : {1u, 2u, 3u, 5u}) EXPECT_EQ(marker(k), slot_marker(image, k)) << "slot " << k;
    // An image drive's volume is shown as the folder that holds it.
    EXPECT_TRUE(pump_until([&] { return !file_manager_shows().empty(); }));
    EXPECT_EQ(folder.path() + "\n", file_manager_shows());
    EXPECT_EQ("", decoy_starts()) << "the explorer on PATH was started";

    // Back to floppy 1 through the menu item, without the file manager.
    wxTEST_DIALOG(menu("&File", "Set active partition..."), pick(1, false, 6));
    EXPECT_EQ("1", facts()[4]);
    EXPECT_EQ(0u, stored_active(image));
    for (unsigned k = 0; k < 6; ++k) EXPECT_EQ(marker(k), slot_marker(image, k)) << "slot " << k;
    // No second start is to come, so there is no event to wait for: one
    // started now would get a while to show.
    pump_events(std::chrono::milliseconds(300));
    EXPECT_EQ(folder.path() + "\n", file_manager_shows()) << "the file manager was started again";
    EXPECT_EQ("", decoy_starts()) << "the explorer on PATH was started";
}

TEST_F(SetActive, AFailedSwapIsReportedAndTheDialogStaysOpen) {
    const std::string image = prepare("E.img", 6, 1);
    start();
    choose("E");
    auto retry = [&](DlgSetActive* dlg) {
        bool closed;
        show(dlg, closed);
        control<wxCheckBox>("ID_CHECKBOX1", dlg)->SetValue(false);
        control<wxSpinCtrl>("ID_SPINCTRL1", dlg)->SetValue(4);
        diskio_test::fail_nth(3);  // a transfer in the middle of the swap
        wxTEST_DIALOG(click("ID_BUTTON1", dlg),
                      ExpectBox(wxOK, kSetFailed, "Error", wxOK | wxICON_ERROR).Parent(dlg));
        diskio_test::fail_nth(0);
        EXPECT_FALSE(closed) << "the dialog closed after the failure";
        // The drive is as its stored table says; the user tries again.
        EXPECT_EQ(1u, stored_active(image));
        EXPECT_EQ(marker(1), slot_marker(image, 0));
        click("ID_BUTTON1", dlg);
        EXPECT_TRUE(closed);
        return wxID_CANCEL;
    };
    wxTEST_DIALOG(click("ID_BUTTON2"), ExpectDialog<DlgSetActive>(retry));
    EXPECT_EQ(3u, stored_active(image));
    EXPECT_EQ(marker(3), slot_marker(image, 0));
    EXPECT_EQ(marker(0), slot_marker(image, 3));
    EXPECT_EQ(marker(1), slot_marker(image, 1));
    EXPECT_EQ("4", facts()[4]);
}

TEST_F(SetActive, ClosingWithoutOkChangesNothing) {
    const std::string image = prepare("E.img", 3, 2);
    start();
    choose("E");
    diskio_test::log_transfers(true);
    wxTEST_DIALOG(click("ID_BUTTON2"), ExpectDialog<DlgSetActive>([](DlgSetActive* dlg) {
                      return dlg->Close() ? wxID_CANCEL : wxID_NONE;
                  }));
    for (const diskio_test::Transfer& t : diskio_test::logged())
        EXPECT_NE(diskio_test::kWrite, t.op) << "wrote " << t.count << " bytes at " << t.offset;
    EXPECT_EQ(2u, stored_active(image));
    EXPECT_EQ("3", facts()[4]);
}

TEST_F(SetActive, NoDialogForADriveWithoutATableOrThatDoesNotOpen) {
    add_drive("E.img", 3);
    prepare("F.img", 3, 0);
    start();
    wxTEST_DIALOG(choose("E"), ExpectBox(wxOK, kNoTable, "Warning"));
    // The table warning again, no dialog, and the facts refreshed.
    wxTEST_DIALOG(click("ID_BUTTON2"), ExpectBox(wxOK, kNoTable, "Warning", wxOK | wxICON_EXCLAMATION).Parent(frame));
    EXPECT_EQ((std::vector<std::string>{"No", "5.5 MB", "#n/a", "#n/a", "#n/a"}), facts());

    choose("F");
    const std::vector<std::string> shown = facts();
    folder.remove("F.img");
    wxTEST_DIALOG(click("ID_BUTTON2"), ExpectBox(wxOK, kOpenFailed, "Warning", wxOK | wxICON_ERROR).Parent(frame));
    EXPECT_EQ(shown, facts()) << "the facts were refreshed";
}

TEST_F(SetActive, ATableOfNoFloppiesOffersNothingToSet) {
    // A table this tool would not write, read from a drive: valid magic,
    // no entries.
    const std::string image = add_drive("E.img", 3);
    {
        MyPartitionTable pt;
        ASSERT_TRUE(pt.OpenDisk("E"));
        ASSERT_TRUE(pt.CreateTable(0, kFloppy144));
        pt.CloseDisk();
    }
    start();
    choose("E");
    EXPECT_EQ((std::vector<std::string>{"Yes", "5.5 MB", "0", "0 KB", "1"}), facts());
    auto try_ok = [&](DlgSetActive* dlg) {
        bool closed;
        show(dlg, closed);
        wxTEST_DIALOG(click("ID_BUTTON1", dlg), ExpectBox(wxOK, kSetFailed, "Error", wxOK | wxICON_ERROR).Parent(dlg));
        EXPECT_FALSE(closed);
        return wxID_CANCEL;
    };
    diskio_test::log_transfers(true);
    wxTEST_DIALOG(click("ID_BUTTON2"), ExpectDialog<DlgSetActive>(try_ok));
    for (const diskio_test::Transfer& t : diskio_test::logged())
        EXPECT_NE(diskio_test::kWrite, t.op) << "wrote " << t.count << " bytes at " << t.offset;
}

// Another program of the suite at work on the drive: while it holds the
// drive's lock, or once it has swapped floppies since the tool read the
// drive, the swap is not made; the box says why and the dialog stays open.
TEST_F(SetActive, AnotherProgramsWorkOnTheDriveKeepsTheSwapBack) {
    const std::string image = prepare("E.img", 6, 0);
    start();
    choose("E");
    const int holder = open(image.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    auto refused = [&](DlgSetActive* dlg) {
        bool closed;
        show(dlg, closed);
        control<wxCheckBox>("ID_CHECKBOX1", dlg)->SetValue(false);
        control<wxSpinCtrl>("ID_SPINCTRL1", dlg)->SetValue(4);
        EXPECT_EQ(0, flock(holder, LOCK_EX));
        wxTEST_DIALOG(click("ID_BUTTON1", dlg),
                      ExpectBox(wxOK, "E: is in use by another program", "Error", wxOK | wxICON_ERROR).Parent(dlg));
        EXPECT_EQ(0, flock(holder, LOCK_UN));
        EXPECT_FALSE(closed);
        EXPECT_EQ(0u, stored_active(image));
        // Another program makes floppy 3 active meanwhile.
        {
            MyPartitionTable other;
            EXPECT_TRUE(other.OpenDisk("E"));
            EXPECT_TRUE(other.SetActiveEntry(2));
        }
        wxTEST_DIALOG(click("ID_BUTTON1", dlg),
                      ExpectBox(wxOK, "E: was changed by another program since it was opened; open it again first",
                                "Error", wxOK | wxICON_ERROR)
                          .Parent(dlg));
        EXPECT_FALSE(closed);
        dlg->Close();
        return wxID_CANCEL;
    };
    wxTEST_DIALOG(click("ID_BUTTON2"), ExpectDialog<DlgSetActive>(refused));
    close(holder);
    EXPECT_EQ(2u, stored_active(image));
    EXPECT_EQ(marker(2), slot_marker(image, 0));
    EXPECT_EQ(marker(0), slot_marker(image, 2));
    EXPECT_EQ(marker(3), slot_marker(image, 3));
}

// A change that could be neither finished nor undone (the drive failing from
// its third write on) leaves its copies and record; choosing the drive puts
// it right, and a box says what was done.
TEST_F(SetActive, AChangeLeftUnfinishedIsPutRightWhenTheDriveIsChosen) {
    const std::string image = prepare("E.img", 6, 1);
    {
        MyPartitionTable pt;
        ASSERT_TRUE(pt.OpenDisk("E"));
        diskio_test::Faults failing;
        failing.ops = diskio_test::kWrite;
        failing.from = 3;
        diskio_test::fail(failing);
        EXPECT_FALSE(pt.SetActiveEntry(3));
        diskio_test::reset();
        pt.CloseDisk();
    }
    ASSERT_EQ(marker(0), slot_marker(image, 0)) << "floppy 1 went home, floppy 4 never came";
    start();
    wxTEST_DIALOG(choose("E"),
                  ExpectBox(wxOK,
                            "E: a change of the active floppy from floppy 1 to floppy 3 was left unfinished; it was "
                            "undone from the copies kept on this PC (floppy 1 is active)",
                            "Warning", wxOK | wxICON_EXCLAMATION)
                      .Parent(frame));
    EXPECT_EQ(1u, stored_active(image));
    EXPECT_EQ(marker(1), slot_marker(image, 0));
    EXPECT_EQ(marker(0), slot_marker(image, 1));
    for (unsigned k : {2u, 3u, 4u, 5u}) EXPECT_EQ(marker(k), slot_marker(image, k)) << "slot " << k;
    EXPECT_EQ("2", facts()[4]);
    // Put right once: the next choice says nothing.
    choose("E");
}
