// The three operations end to end: the window's buttons, the image threads
// behind the waiting dialog, and what lands on the floppy, the flash drive's
// floppy or the image file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/dialog.h>

#include "imager_fixture.h"

namespace {

uint64_t file_size(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : UINT64_MAX;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& data, size_t from, size_t count) {
    return std::vector<uint8_t>(data.begin() + from, data.begin() + from + count);
}

// The size question's two forms.
wxString smaller(const char* file, const char* floppy) {
    return wxString::Format("Image file (%s) is smaller than floppy (%s). Do you want to continue?", file, floppy);
}
wxString larger(const char* file, const char* floppy) {
    return wxString::Format("Image file (%s) is larger than floppy (%s). Do you want to continue?", file, floppy);
}

}  // namespace

// Writing images of many sizes onto a 1.44M floppy in drive A:.
struct WriteCase {
    const char* oddity;    // what the case covers
    uint64_t image_bytes;  // size of the image file
    wxString question;     // expected size question; empty for none
    int answer;            // answer to the question
    uint64_t written;      // image bytes expected at the floppy's start
    bool success;          // whether "Finished successfully" follows
};

TEST_F(ImagerTest, WriteImageOntoAFloppyBySize) {
    const WriteCase cases[] = {
        {"exact size: no question", kFloppy144, "", 0, kFloppy144, true},
        {"100 bytes too many: still 2880 sectors, no question, the tail ignored", kFloppy144 + 100, "", 0,
         kFloppy144, true},
        {"a 720K image, Yes: 1440 sectors, the rest stays", 737280, smaller("720 KB", "1.406 MB"), wxYES, 737280,
         true},
        {"a 720K image, Return typed on the question: No, nothing written, no success", 737280,
         smaller("720 KB", "1.406 MB"), wxNO, 0, false},
        {"a 2.88M image, Yes: the first 2880 sectors", 2 * kFloppy144, larger("2.812 MB", "1.406 MB"), wxYES,
         kFloppy144, true},
        {"an empty image, Yes: nothing to write, yet complete", 0, smaller("0 KB", "1.406 MB"), wxYES, 0, true},
    };
    open_window();
    select("ID_CHOICE2", "A:");
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.oddity);
        const std::vector<uint8_t> before = fill("A.img", kFloppy144, 1);
        const std::vector<uint8_t> source = fill("source.bin", c.image_bytes, 2);
        type("ID_TEXTCTRL2", drives.file("source.bin"));
        if (c.question.empty()) {
            wxTEST_DIALOG(click("ID_BUTTON5"), success_box("Write", frame));
        } else if (c.success) {
            wxTEST_DIALOG(click("ID_BUTTON5"), size_question(c.answer, c.question), success_box("Write", frame));
        } else {
            // No is the question's default: the box shown for real, and Return.
            wxTEST_DIALOG(click("ID_BUTTON5"), size_question(c.answer, c.question).TypedOnScreen("Return"));
        }
        const std::vector<uint8_t> after = fixtures::read_bytes(drives.file("A.img"), 0, kFloppy144);
        ASSERT_EQ(kFloppy144, after.size());
        EXPECT_TRUE(slice(after, 0, c.written) == slice(source, 0, c.written)) << "the image's sectors";
        EXPECT_TRUE(slice(after, c.written, kFloppy144 - c.written) ==
                    slice(before, c.written, kFloppy144 - c.written))
            << "the floppy beyond the image";
    }
}

// Creating an image from floppy drive A: and what goes wrong on the way.
TEST_F(ImagerTest, CreateImageCopiesTheWholeFloppy) {
    const std::vector<uint8_t> floppy = fill("A.img", kFloppy144, 3);
    open_window();
    select("ID_CHOICE1", "A:");
    type("ID_TEXTCTRL1", drives.file("copy.bin"));
    wxTEST_DIALOG(click("ID_BUTTON3"), success_box("Copy", frame));
    EXPECT_TRUE(floppy == fixtures::read_bytes(drives.file("copy.bin"), 0, kFloppy144 + 1));
}

TEST_F(ImagerTest, CreateImageFailures) {
    fill("A.img", kFloppy144, 4);
    open_window();
    select("ID_CHOICE1", "A:");

    // Sector 5 does not read: the five sectors before it stay in the file.
    type("ID_TEXTCTRL1", drives.file("partial.bin"));
    diskio_test::fail_nth(6, diskio_test::kRead);
    wxTEST_DIALOG(click("ID_BUTTON3"), error_box("DiskIO::Read() error. Could not read data"));
    EXPECT_EQ(5u * 512, file_size(drives.file("partial.bin")));

    // The file cannot be created, or its data do not all reach it.
    for (const char* path : {"/nonexistent-folder/x.bin", "/dev/full"}) {
        SCOPED_TRACE(path);
        type("ID_TEXTCTRL1", path);
        wxTEST_DIALOG(click("ID_BUTTON3"), error_box("Could not create image file"));
    }

    // A device reporting sector size 0 is unusable: no file is made.
    drives.remove("A.img");
    drives.add("A.0.img", kFloppy144);
    type("ID_TEXTCTRL1", drives.file("none.bin"));
    wxTEST_DIALOG(click("ID_BUTTON3"), error_box(kCannotOpenFloppy));
    EXPECT_EQ(UINT64_MAX, file_size(drives.file("none.bin")));

    // Nothing selected: the device path is "\\.\" alone.
    select("ID_CHOICE1", "");
    wxTEST_DIALOG(click("ID_BUTTON3"), error_box(kCannotOpenFloppy));
    EXPECT_EQ(UINT64_MAX, file_size(drives.file("none.bin")));
}

TEST_F(ImagerTest, WriteImageFailures) {
    fill("A.img", kFloppy144, 5);
    open_window();
    select("ID_CHOICE2", "A:");
    type("ID_TEXTCTRL2", drives.file("missing.bin"));
    wxTEST_DIALOG(click("ID_BUTTON5"), error_box("Could not open image file"));

    // A sector that does not write: the error code is the caption.
    fill("source.bin", kFloppy144, 6);
    type("ID_TEXTCTRL2", drives.file("source.bin"));
    diskio_test::fail_nth(3, diskio_test::kWrite);
    wxTEST_DIALOG(click("ID_BUTTON5"), error_box("DiskIO::Write() error. Could not write data", "5"));

    drives.remove("A.img");
    drives.add("A.0.img", kFloppy144);
    wxTEST_DIALOG(click("ID_BUTTON5"), error_box(kCannotOpenFloppy));
}

// Page 2 writes to the floppy chosen on page 2, whatever page 1 shows.
TEST_F(ImagerTest, PageTwoUsesItsOwnFloppyChoice) {
    const std::vector<uint8_t> a = fill("A.img", kFloppy144, 7);
    const std::vector<uint8_t> b = fill("B.img", kFloppy144, 8);
    const std::vector<uint8_t> source = fill("source.bin", kFloppy144, 9);
    open_window();
    select("ID_CHOICE1", "A:");
    select("ID_CHOICE2", "B:");
    type("ID_TEXTCTRL2", drives.file("source.bin"));
    wxTEST_DIALOG(click("ID_BUTTON5"), success_box("Write", frame));
    EXPECT_TRUE(a == fixtures::read_bytes(drives.file("A.img"), 0, kFloppy144)) << "A: was written";
    EXPECT_TRUE(source == fixtures::read_bytes(drives.file("B.img"), 0, kFloppy144)) << "B: was not";
    EXPECT_EQ("A:", u8(find<wxChoice>("ID_CHOICE1")->GetStringSelection()));
}

// Page 3: an image into one floppy of a prepared flash drive.
TEST_F(ImagerTest, WriteIntoAFlashDriveFloppy) {
    flash_drive("E", 8);
    const std::vector<uint8_t> source = fill("source.bin", kFloppy144, 10);
    const std::vector<uint8_t> half = fill("half.bin", 737280, 11);
    open_window();
    select("ID_CHOICE3", "E");
    find<wxSpinCtrl>("ID_SPINCTRL1")->SetValue(2);
    type("ID_TEXTCTRL3", drives.file("source.bin"));
    wxTEST_DIALOG(click("ID_BUTTON7"), success_box("Write", frame));
    const std::string e = drives.file("E.img");
    EXPECT_TRUE(source == fixtures::read_bytes(e, 2 * kSlot144, kFloppy144)) << "floppy 2's slot";
    const std::vector<uint8_t> zeros(kSlot144, 0);
    EXPECT_TRUE(zeros == fixtures::read_bytes(e, 1 * kSlot144, kSlot144)) << "floppy 1 is untouched";
    EXPECT_TRUE(zeros == fixtures::read_bytes(e, 2 * kSlot144 + kFloppy144, kSlot144)) << "the gap and floppy 3";

    // A smaller image, Yes: its sectors, and the rest of the floppy stays.
    type("ID_TEXTCTRL3", drives.file("half.bin"));
    wxTEST_DIALOG(click("ID_BUTTON7"), size_question(wxYES, smaller("720 KB", "1.406 MB")),
                  success_box("Write", frame));
    std::vector<uint8_t> expected = source;
    std::copy(half.begin(), half.end(), expected.begin());
    EXPECT_TRUE(expected == fixtures::read_bytes(e, 2 * kSlot144, kFloppy144));
}

TEST_F(ImagerTest, WriteIntoAFlashDriveRefused) {
    flash_drive("E", 8);
    drives.add("G.img", 16 << 20);  // never prepared
    flash_drive("H", 0);            // a valid table without floppies
    fill("source.bin", kFloppy144, 12);
    open_window();
    type("ID_TEXTCTRL3", drives.file("source.bin"));

    // No drive selected: the thread gets an empty drive.
    wxTEST_DIALOG(click("ID_BUTTON7"), error_box(kCannotOpenFloppy));

    wxTEST_DIALOG(select("ID_CHOICE3", "G"), error_box(kNoTable));
    wxTEST_DIALOG(click("ID_BUTTON7"), error_box(kNoTable));

    // The drive had 8 floppies when chosen and has 3 when written to.
    select("ID_CHOICE3", "E");
    find<wxSpinCtrl>("ID_SPINCTRL1")->SetValue(5);
    flash_drive("E", 3);
    wxTEST_DIALOG(click("ID_BUTTON7"), error_box("Partition 5 does not exist on this flash disk"));
    EXPECT_TRUE(std::vector<uint8_t>(kFloppy144, 0) ==
                fixtures::read_bytes(drives.file("E.img"), 5 * kSlot144, kFloppy144));

    // No floppies at all: only 0 can be chosen, and it is refused.
    select("ID_CHOICE3", "H");
    EXPECT_EQ(0, find<wxSpinCtrl>("ID_SPINCTRL1")->GetMax());
    wxTEST_DIALOG(click("ID_BUTTON7"), error_box("Partition 0 does not exist on this flash disk"));

    // A corrupt table whose floppy 0 lies over the table itself.
    {
        MyPartitionTable table;
        ASSERT_TRUE(table.OpenDisk("E"));
        table.GetEntry(0)->start_sector = static_cast<uint32_t>(table.pt_sector() - 100);
        ASSERT_TRUE(table.DiskWrite(table.pt_sector() * 512, table.GetPartitionTable(), sizeof(PartitionTableBlock)));
        table.CloseDisk();
    }
    select("ID_CHOICE3", "E");
    find<wxSpinCtrl>("ID_SPINCTRL1")->SetValue(0);
    wxTEST_DIALOG(click("ID_BUTTON7"),
                  error_box("The partition table places partition 0 outside the flash disk"));
    MyPartitionTable table;
    ASSERT_TRUE(table.OpenDisk("E"));
    EXPECT_TRUE(table.IsValidPartitionTable()) << "the table was overwritten";
    table.CloseDisk();
}

// While a transfer runs (here: waits for its size question), the waiting
// dialog refuses to close; it ends when the transfer has ended.
TEST_F(ImagerTest, WaitingDialogStaysWhileTheTransferRuns) {
    fill("A.img", kFloppy144, 13);
    const std::vector<uint8_t> half = fill("half.bin", 737280, 14);
    open_window();
    select("ID_CHOICE2", "A:");
    type("ID_TEXTCTRL2", drives.file("half.bin"));
    bool still_waiting = false;
    auto try_to_close = [&] {
        wxDialog* waiting = dynamic_cast<wxDialog*>(wxWindow::FindWindowByName("id", frame));
        ASSERT_NE(nullptr, waiting);
        waiting->Close();  // what Alt+F4 sends
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        escape.SetEventObject(waiting);
        waiting->GetEventHandler()->ProcessEvent(escape);
        // The dialog is to stay: with no event to wait for, what the two
        // requests queued gets a while to run.
        pump_events(std::chrono::milliseconds(20));
        still_waiting = waiting->IsModal();
    };
    wxTEST_DIALOG(click("ID_BUTTON5"),
                  size_question(wxYES, smaller("720 KB", "1.406 MB")).Meanwhile(try_to_close),
                  success_box("Write", frame));
    EXPECT_TRUE(still_waiting) << "a close request ended the waiting dialog";
    EXPECT_TRUE(half == fixtures::read_bytes(drives.file("A.img"), 0, 737280));
}

// Image files are named by PC paths as the host has them: letters outside
// the floppies' code page and a backslash in a folder's name are kept, and
// the file beside that could be mistaken for it is not touched.
TEST_F(ImagerTest, ImageFilePathsAreTheHostsOwn) {
    const std::string downloads = "T\xc3\xa9l\xc3\xa9" "chargements";  // "Téléchargements"
    ASSERT_EQ(0, mkdir(drives.file(downloads).c_str(), 0777));
    ASSERT_EQ(0, mkdir(drives.file("bs\\dir").c_str(), 0777));
    ASSERT_EQ(0, mkdir(drives.file("bs").c_str(), 0777));
    ASSERT_EQ(0, mkdir(drives.file("bs/dir").c_str(), 0777));
    fill("A.img", kFloppy144, 15);
    const std::vector<uint8_t> source = fill(downloads + "/caf\xc3\xa9.bin", kFloppy144, 16);  // "café.bin"
    const std::vector<uint8_t> decoy = fill("bs/dir/a.img", kFloppy144, 17);
    open_window();
    select("ID_CHOICE2", "A:");
    type("ID_TEXTCTRL2", drives.file(downloads + "/caf\xc3\xa9.bin"));
    wxTEST_DIALOG(click("ID_BUTTON5"), success_box("Write", frame));
    EXPECT_TRUE(source == fixtures::read_bytes(drives.file("A.img"), 0, kFloppy144));

    select("ID_CHOICE1", "A:");
    type("ID_TEXTCTRL1", drives.file("bs\\dir/a.img"));
    wxTEST_DIALOG(click("ID_BUTTON3"), success_box("Copy", frame));
    EXPECT_TRUE(source == fixtures::read_bytes(drives.file("bs\\dir/a.img"), 0, kFloppy144));
    EXPECT_TRUE(decoy == fixtures::read_bytes(drives.file("bs/dir/a.img"), 0, kFloppy144));
}

// While another program of the suite holds a drive's lock (a shell job), a
// write onto it does not start: the box says the drive is in use, and the
// floppy stays as it was.
TEST_F(ImagerTest, AWriteOntoADriveAnotherProgramHoldsDoesNotStart) {
    flash_drive("E", 8);
    const std::vector<uint8_t> floppy = fill("A.img", kFloppy144, 1);
    fill("source.bin", kFloppy144, 2);
    open_window();
    select("ID_CHOICE2", "A:");
    type("ID_TEXTCTRL2", drives.file("source.bin"));
    select("ID_CHOICE3", "E");
    find<wxSpinCtrl>("ID_SPINCTRL1")->SetValue(2);
    type("ID_TEXTCTRL3", drives.file("source.bin"));
    struct Case {
        const char* image;
        const char* button;
        const char* box;
    };
    for (const Case& c : {Case{"A.img", "ID_BUTTON5", "A: is in use by another program"},
                          Case{"E.img", "ID_BUTTON7", "E: is in use by another program"}}) {
        SCOPED_TRACE(c.image);
        const std::vector<uint8_t> before = fixtures::read_bytes(drives.file(c.image), 0, 3 * kSlot144);
        const int holder = open(drives.file(c.image).c_str(), O_RDONLY);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(0, flock(holder, LOCK_EX));
        wxTEST_DIALOG(click(c.button), ExpectBox(wxOK, c.box, "Error", wxOK | wxICON_ERROR).Parent(frame));
        close(holder);
        EXPECT_TRUE(before == fixtures::read_bytes(drives.file(c.image), 0, 3 * kSlot144));
    }
}
