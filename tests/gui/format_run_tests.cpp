// The Start format command: confirmation, the run behind the waiting dialog,
// its outcome and what lands on the drive.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <wx/choice.h>

#include <atomic>
#include <sstream>

#include "DlgWaiting.h"
#include "GuiThread.h"
#include "formatting_tool.h"

namespace {

const char* const kConfirm = "Are you sure want to format the flash drive?";
const char* const kSuccess = "Finished partitioning and formatting the flash drive";

// The stored table of an image: its header and entries, read straight from
// the image's last sectors.
struct StoredTable {
    uint32_t magic, count, active;
    std::vector<uint32_t> start, sectors;
};

StoredTable stored_table(const std::string& image, uint64_t image_bytes) {
    std::vector<uint8_t> b = fixtures::read_bytes(image, (image_bytes / 512 - 25) * 512, 12308);
    StoredTable t{fixtures::le32(b, 0), fixtures::le32(b, 12), fixtures::le32(b, 16), {}, {}};
    for (uint32_t i = 0; i < t.count && i < 1024; ++i) {
        t.start.push_back(fixtures::le32(b, 20 + 12 * i));
        t.sectors.push_back(fixtures::le32(b, 24 + 12 * i));
    }
    return t;
}

// The volume label that mtools reads from the floppy at a byte offset.
std::string mtools_label(const std::string& image, uint64_t offset) {
    std::string out;
    std::ostringstream cmd;
    cmd << "mdir -i '" << image << "@@" << offset << "' ::";
    if (fixtures::mtools(cmd.str(), &out) != 0) return "mdir failed: " + out;
    const std::string intro = "Volume in drive : is ";
    size_t at = out.find(intro);
    if (at == std::string::npos) return "no label in: " + out;
    std::string label = out.substr(at + intro.size(), out.find('\n', at) - at - intro.size());
    return label.erase(label.find_last_not_of(' ') + 1);  // blank-padded to 11
}

DlgWaiting* running_waiting_dialog() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<DlgWaiting*>(w)) return d;
    return nullptr;
}

}  // namespace

class FormatRun : public FormattingTool {
protected:
    // Sets the Format box as the user would.
    void set_format(int count, int size_index, bool quick) {
        control<wxSpinCtrl>("ID_SPINCTRL1")->SetValue(count);
        wxChoice* sizes = control<wxChoice>("ID_CHOICE1");
        sizes->SetSelection(size_index);
        wxCommandEvent chosen(wxEVT_COMMAND_CHOICE_SELECTED, sizes->GetId());
        chosen.SetEventObject(sizes);
        chosen.SetInt(size_index);
        sizes->GetEventHandler()->ProcessEvent(chosen);
        control<wxCheckBox>("ID_CHECKBOX1")->SetValue(quick);
    }
};

TEST_F(FormatRun, YesPartitionsAndFormatsANewDrive) {
    const std::string image = add_drive("E.img", 100);
    const uint64_t bytes = 100 * kSlot144 + (1 << 20);
    start();
    wxTEST_DIALOG(choose("E"), ExpectBox(wxOK, kNoTable, "Warning"));
    set_format(100, 2, true);
    wxTEST_DIALOG(click("ID_BUTTON1"),
                  ExpectBox(wxYES, kConfirm, "Warning", wxYES_NO | wxICON_EXCLAMATION).Parent(frame),
                  ExpectBox(wxOK, kNoTable, "Warning", wxOK | wxICON_EXCLAMATION).Parent(frame),
                  ExpectBox(wxOK, kSuccess, "Success", wxOK | wxICON_INFORMATION).OverWaitingDialog());
    EXPECT_EQ(nullptr, running_waiting_dialog()) << "the waiting dialog outlived the run";
    EXPECT_EQ((std::vector<std::string>{"Yes", "151 MB", "100", "1.406 MB", "1"}), facts());

    StoredTable t = stored_table(image, bytes);
    EXPECT_EQ(0xAFED5EA7u, t.magic);
    EXPECT_EQ(100u, t.count);
    EXPECT_EQ(0u, t.active);
    for (uint32_t i = 0; i < t.count; ++i) {
        ASSERT_EQ(i * 3072, t.start[i]) << "entry " << i;
        ASSERT_EQ(2880u, t.sectors[i]) << "entry " << i;
    }
    // Read back by an independent FAT reader, first, middle and last floppy.
    EXPECT_EQ("FLOPPY01", mtools_label(image, 0));
    EXPECT_EQ("FLOPPY42", mtools_label(image, 41 * kSlot144));
    EXPECT_EQ("FLOPPY100", mtools_label(image, 99 * kSlot144));
}

TEST_F(FormatRun, SizeAndQuickFlagReachTheDrive) {
    // Each floppy size lays out its own slots; only a full format clears the
    // floppies' data areas.
    struct Case {
        const char* why;
        int size_index;         // entry of the floppy-size choice
        bool quick;             // the Quick format box
        uint32_t sectors;       // floppy size in sectors
        uint32_t slot_sectors;  // floppy plus gap
    };
    const Case cases[] = {
        {"720K, full format", 0, false, 1440, 2048},
        {"1.20M gets a 1.5 MiB slot, full format", 1, false, 2400, 3072},
        {"1.44M, quick format", 2, true, 2880, 3072},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string image = prepare("E.img", 3, 0);
        const uint64_t bytes = 3 * kSlot144 + (1 << 20);
        start();
        choose("E");
        set_format(3, c.size_index, c.quick);
        wxTEST_DIALOG(click("ID_BUTTON1"), ExpectBox(wxYES, kConfirm, "Warning"),
                      ExpectBox(wxOK, kSuccess, "Success").OverWaitingDialog());
        StoredTable t = stored_table(image, bytes);
        ASSERT_EQ(3u, t.count);
        EXPECT_EQ(c.slot_sectors, t.start[1]);
        EXPECT_EQ(c.sectors, t.sectors[1]);
        // prepare left a marker 64 KiB into every 1.5 MiB slot; for the
        // 1.44M layout that is inside floppy 1's data area.
        if (c.slot_sectors == 3072) {
            std::vector<uint8_t> kept = fixtures::read_bytes(image, kSlot144 + 64 * 1024, 512);
            EXPECT_EQ(c.quick ? marker(1) : std::vector<uint8_t>(512, 0), kept);
        }
        frame->Destroy();
        wxTheApp->ProcessIdle();
        frame = nullptr;
    }
}

// No is the question's default: Return typed on the box, shown for real,
// formats nothing.
TEST_F(FormatRun, ReturnOnTheQuestionIsNoAndLeavesTheDriveUntouched) {
    const std::string image = prepare("E.img", 3, 1);
    start();
    choose("E");
    const std::vector<std::string> shown = facts();
    diskio_test::log_transfers(true);
    wxTEST_DIALOG(click("ID_BUTTON1"),
                  ExpectBox(wxNO, kConfirm, "Warning", wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION)
                      .TypedOnScreen("Return"));
    EXPECT_TRUE(diskio_test::logged().empty()) << diskio_test::logged().size() << " transfers";
    EXPECT_EQ(1u, stored_active(image));
    EXPECT_EQ(shown, facts());
}

// Too many floppies for the drive: the box says, on its second line, how
// many of the chosen size the drive holds, and nothing is written.
TEST_F(FormatRun, ALayoutThatDoesNotFitSaysHowManyFit) {
    const std::string failed = "Could not partition the flash drive\n";
    struct Case {
        const char* why;
        uint64_t bytes;  // the drive's size
        int count;       // floppies asked for
        int size_index;  // 0 720K, 1 1.20M, 2 1.44M
        std::string box;
    } cases[] = {
        {"100 of 1.44M on 64 MiB", 64ull << 20, 100, 2,
         failed + "At most 42 floppies of this size fit on this flash drive"},
        {"720K slots are 1 MiB", 64ull << 20, 100, 0, failed + "At most 63 floppies of this size fit on this flash drive"},
        {"room for one", kSlot144 + 25 * 512, 2, 1, failed + "At most 1 floppy of this size fits on this flash drive"},
        {"room for none", 1 << 20, 1, 2, failed + "No floppy of this size fits on this flash drive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        folder.add("E.img", c.bytes);
        start();
        wxTEST_DIALOG(choose("E"), ExpectBox(wxOK, kNoTable, "Warning"));
        set_format(c.count, c.size_index, true);
        diskio_test::log_transfers(true);
        wxTEST_DIALOG(click("ID_BUTTON1"), ExpectBox(wxYES, kConfirm, "Warning"),
                      ExpectBox(wxOK, kNoTable, "Warning"),
                      ExpectBox(wxOK, c.box, "Error", wxOK | wxICON_ERROR).OverWaitingDialog());
        for (const diskio_test::Transfer& t : diskio_test::logged())
            EXPECT_NE(diskio_test::kWrite, t.op) << "wrote " << t.count << " bytes at " << t.offset;
        diskio_test::log_transfers(false);
        frame->Destroy();
        wxTheApp->ProcessIdle();
        frame = nullptr;
    }
}

TEST_F(FormatRun, AfterAFailedRunTheFactsShowWhatTheDriveHolds) {
    // The drive object's table is not what the drive holds after a refused
    // layout or a table write that failed; the facts must not claim it is.
    struct Case {
        const char* why;
        bool prepared;       // the drive already holds 3 floppies, floppy 3 active
        int count;           // floppies asked for
        unsigned fail_write; // which write fails (1-based), 0 for none
        const char* outcome;
        long style;
        std::vector<std::string> facts;
    };
    const Case cases[] = {
        {"a new drive, a layout that does not fit", false, 100, 0,
         "Could not partition the flash drive\nAt most 3 floppies of this size fit on this flash drive",
         wxOK | wxICON_ERROR, {"No", "5.5 MB", "#n/a", "#n/a", "#n/a"}},
        {"a prepared drive, a layout that does not fit", true, 100, 0,
         "Could not partition the flash drive\nAt most 3 floppies of this size fit on this flash drive",
         wxOK | wxICON_ERROR, {"Yes", "5.5 MB", "3", "1.406 MB", "3"}},
        {"a prepared drive, the table write fails", true, 2, 1, "Could not partition the flash drive",
         wxOK | wxICON_ERROR, {"Yes", "5.5 MB", "3", "1.406 MB", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.prepared)
            prepare("E.img", 3, 2);
        else
            add_drive("E.img", 3);
        start();
        if (c.prepared) {
            choose("E");
        } else {
            wxTEST_DIALOG(choose("E"), ExpectBox(wxOK, kNoTable, "Warning"));
        }
        set_format(c.count, 2, true);
        diskio_test::fail_nth(c.fail_write, diskio_test::kWrite);
        if (c.prepared) {
            wxTEST_DIALOG(click("ID_BUTTON1"), ExpectBox(wxYES, kConfirm, "Warning"),
                          ExpectBox(wxOK, c.outcome, "Error", c.style).OverWaitingDialog());
        } else {
            wxTEST_DIALOG(click("ID_BUTTON1"), ExpectBox(wxYES, kConfirm, "Warning"),
                          ExpectBox(wxOK, kNoTable, "Warning"),
                          ExpectBox(wxOK, c.outcome, "Error", c.style).OverWaitingDialog());
        }
        diskio_test::fail_nth(0);
        EXPECT_EQ(c.facts, facts());
        frame->Destroy();
        wxTheApp->ProcessIdle();
        frame = nullptr;
    }
}

TEST_F(FormatRun, ADriveThatDoesNotOpenStartsNoRun) {
    add_drive("E.img", 3);
    start();
    wxTEST_DIALOG(choose("E"), ExpectBox(wxOK, kNoTable, "Warning"));
    const std::vector<std::string> shown = facts();
    folder.remove("E.img");
    wxTEST_DIALOG(click("ID_BUTTON1"), ExpectBox(wxYES, kConfirm, "Warning"),
                  ExpectBox(wxOK, kOpenFailed, "Warning", wxOK | wxICON_ERROR).Parent(frame));
    EXPECT_EQ(shown, facts()) << "the facts were refreshed";
    EXPECT_EQ((std::vector<bool>{false, false, false}), commands_enabled());
}

TEST_F(FormatRun, TheWaitingDialogRefusesToCloseDuringTheRun) {
    prepare("E.img", 3, 0);
    start();
    choose("E");
    set_format(3, 2, true);
    // Queued now, this close request reaches the waiting dialog as soon as
    // its modal loop runs, before the worker's outcome can.
    std::atomic<int> refused{-1};
    gui_thread::post([&refused] {
        DlgWaiting* waiting = running_waiting_dialog();
        if (!waiting) return;
        bool closed = waiting->Close();
        refused = !closed && waiting->IsModal();
    });
    wxTEST_DIALOG(click("ID_BUTTON1"), ExpectBox(wxYES, kConfirm, "Warning"),
                  ExpectBox(wxOK, kSuccess, "Success").OverWaitingDialog());
    EXPECT_EQ(1, refused.load()) << "-1: the request never reached the dialog; 0: it closed";
}

// While another program of the suite holds the drive's lock (a shell job),
// the run does not start: the box says so and the drive stays as it was.
TEST_F(FormatRun, ADriveAnotherProgramHoldsIsNotFormatted) {
    const std::string image = prepare("E.img", 3, 1);
    start();
    choose("E");
    const int holder = open(image.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(0, flock(holder, LOCK_SH));  // a job that only reads keeps writers out too
    set_format(2, 0, true);
    wxTEST_DIALOG(click("ID_BUTTON1"), ExpectBox(wxYES, kConfirm, "Warning"),
                  ExpectBox(wxOK, "E: is in use by another program", "Error", wxOK | wxICON_ERROR).Parent(frame));
    close(holder);
    EXPECT_EQ(nullptr, running_waiting_dialog());
    EXPECT_EQ(1u, stored_active(image));
    EXPECT_EQ(3u, stored_table(image, 3 * kSlot144 + (1 << 20)).count);
}
