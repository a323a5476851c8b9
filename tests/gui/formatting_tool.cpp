/*
 * Test-fixture helpers for the formatting tool's window. start() creates the window and must come
 * first, since every control lookup searches under frame. Controls are driven either by processing
 * their own command events directly or, in press_keys and click_on_screen, by running xdotool
 * against the live window. Drive images are laid out through MyPartitionTable with a distinct
 * marker written into each floppy slot. Results are read back straight from the image bytes.
 */
#include "formatting_tool.h"

#include <sys/stat.h>
#include <unistd.h>

const char* const kOpenFailed =
    "Could not open the flash drive.Make sure that the flash drive is inserted and is not used by another "
    "application";
const char* const kNoTable =
    "This USB Flash Drive has been Not initially formatted using this application.Please select the "
    "appropriate options from below to proceed";

namespace {
constexpr unsigned kMarkerOffset = 64 * 1024;  // inside every floppy's data area
constexpr unsigned kMarkerBytes = 512;
}  // namespace

// Clears fault injection and transfer logging so they do not leak into the next test. Destroy is
// skipped when Quit or Cancel has already scheduled the window, so it is not destroyed twice.
FormattingTool::~FormattingTool() {
    diskio_test::fail_nth(0);
    diskio_test::log_transfers(false);
    if (frame && !wxTheApp->IsScheduledForDestruction(frame)) frame->Destroy();
    // Deletes the windows scheduled for destruction.
    wxTheApp->ProcessIdle();
}

void FormattingTool::start() {
    // Kept in frame so the destructor can close it even when a test fails early.
    frame = new Quorin_guiFrame(nullptr, -1);
    frame->Show();
}

std::vector<std::string> FormattingTool::facts() {
    std::vector<std::string> values;
    for (const char* name : {"ID_TEXTCTRL1", "ID_TEXTCTRL2", "ID_TEXTCTRL3", "ID_TEXTCTRL4", "ID_TEXTCTRL5"})
        values.push_back(u8(control<wxTextCtrl>(name)->GetValue()));
    return values;
}

std::vector<bool> FormattingTool::commands_enabled() {
    wxMenuBar* bar = frame->GetMenuBar();
    // EXPECT rather than ASSERT, because ASSERT_* only compiles in functions that return void.
    int item = bar->FindMenuItem("&File", "Set active partition...");
    EXPECT_NE(wxNOT_FOUND, item);
    return {control<wxButton>("ID_BUTTON1")->IsEnabled(), control<wxButton>("ID_BUTTON2")->IsEnabled(),
            bar->IsEnabled(item)};
}

std::vector<std::string> FormattingTool::listed() {
    std::vector<std::string> items;
    for (const wxString& s : drives()->GetStrings()) items.push_back(u8(s));
    return items;
}

// SetSelection alone sends no event, so the selection event is built and processed to reach the
// window's handler as a user's choice would. If the letter is missing, the ASSERT returns before
// anything is selected.
void FormattingTool::choose(const std::string& letter) {
    wxComboBox* combo = drives();
    int index = combo->FindString(letter);
    ASSERT_NE(wxNOT_FOUND, index) << letter << " is not listed";
    combo->SetSelection(index);
    wxCommandEvent event(wxEVT_COMMAND_COMBOBOX_SELECTED, combo->GetId());
    event.SetEventObject(combo);
    event.SetInt(index);
    event.SetString(combo->GetString(index));
    combo->GetEventHandler()->ProcessEvent(event);
}

void FormattingTool::click(const char* name, wxWindow* in) {
    wxButton* button = control<wxButton>(name, in);
    ASSERT_NE(nullptr, button);
    wxCommandEvent event(wxEVT_COMMAND_BUTTON_CLICKED, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

void FormattingTool::menu(const char* menu_text, const char* item_text) {
    int item = frame->GetMenuBar()->FindMenuItem(menu_text, item_text);
    ASSERT_NE(wxNOT_FOUND, item) << item_text;
    wxCommandEvent event(wxEVT_COMMAND_MENU_SELECTED, item);
    event.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(event);
}

void FormattingTool::press_keys(const std::string& keys) {
    // The search is anchored with ^ and $ so only this process's window with exactly this title
    // matches. --sync waits until the window has focus before the keys are sent.
    ready_for_input(frame);
    // This program's one window of the tool's title.
    std::string find = "xdotool search --onlyvisible --pid " + std::to_string(getpid()) + " --name '^" +
                       u8(frame->GetTitle()) + "$'";
    std::string out;
    ASSERT_EQ(0, fixtures::run(find + " windowfocus --sync key " + keys, &out)) << out;
}

void FormattingTool::click_on_screen(wxWindow* control) {
    ready_for_input(control);
    // Aims at the control's centre: for an 80x30 button, client point (40,15) is converted to
    // screen coordinates.
    wxPoint at = control->ClientToScreen(wxPoint(control->GetSize().x / 2, control->GetSize().y / 2));
    std::string out;
    ASSERT_EQ(0, fixtures::run("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1",
                               &out))
        << out;
}

std::string FormattingTool::add_drive(const std::string& name, unsigned count) {
    // One 1.5 MiB slot per floppy plus 1 MiB for the table: 100 floppies give 157286400 + 1048576
    // bytes, the 151 MB the tests expect.
    return folder.add(name, count * kSlot144 + (1 << 20));
}

// The seed differs for each k, so each floppy gets its own marker and a swapped slot shows up as a
// mismatch.
std::vector<uint8_t> FormattingTool::marker(unsigned k) { return fixtures::pattern(kMarkerBytes, 1000 + k); }

std::string FormattingTool::prepare(const std::string& name, unsigned count, int active) {
    std::string image = add_drive(name, count);
    MyPartitionTable pt;
    // The drive letter is the image name's first character: "E.img" opens "E".
    EXPECT_TRUE(pt.OpenDisk(name.substr(0, 1)));
    EXPECT_TRUE(pt.CreateTable(count, kFloppy144));
    EXPECT_TRUE(pt.FormatAll(true));
    for (unsigned k = 0; k < count; ++k) {
        std::vector<uint8_t> m = marker(k);
        // Floppy 3's marker sits at 3 * 1572864 + 65536 = 4784128.
        EXPECT_TRUE(pt.DiskWrite(k * kSlot144 + kMarkerOffset, m.data(), kMarkerBytes));
    }
    EXPECT_TRUE(pt.SetActiveEntry(active));
    pt.CloseDisk();
    return image;
}

std::vector<uint8_t> FormattingTool::slot_marker(const std::string& image, unsigned slot) {
    return fixtures::read_bytes(image, slot * kSlot144 + kMarkerOffset, kMarkerBytes);
}

uint32_t FormattingTool::stored_active(const std::string& image) {
    struct stat st;
    EXPECT_EQ(0, stat(image.c_str(), &st));
    // The table is read from 25 sectors before the end of the image. For a 3-floppy image of
    // 5767168 bytes: (11264 - 25) * 512 = 5754368. The active entry is the little-endian 32-bit
    // value at byte 16 of it.
    uint64_t table = (static_cast<uint64_t>(st.st_size) / 512 - 25) * 512;
    return fixtures::le32(fixtures::read_bytes(image, table + 16, 4), 0);
}
