// Shared by the formatting tool's tests: the tool's window built in-process
// on a temporary drive folder, with helpers that work its controls through
// their own events and read its state back from them.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "diskio.h"
#include "drive_folder.h"
#include "gui_test.h"
#include "Quorin_guiFrame.h"
#include "zonemap.h"

// The open-failure and missing-table warnings, as the window shows them.
extern const char* const kOpenFailed;
extern const char* const kNoTable;

// A 1.44M floppy in bytes, and the size of its slot on the drive.
constexpr unsigned long long kFloppy144 = 1474560;
constexpr unsigned long long kSlot144 = 1536 * 1024;

class FormattingTool : public testing::Test {
protected:
    ~FormattingTool() override;

    // Builds the window; its drive list is read from the folder as it is now.
    void start();

    // A control of the window (or of its dialogs) by window name.
    template <class T>
    T* control(const char* name, wxWindow* in = nullptr) {
        wxWindow* w = wxWindow::FindWindowByName(name, in ? in : frame);
        T* c = dynamic_cast<T*>(w);
        EXPECT_NE(nullptr, c) << "no control " << name;
        return c;
    }
    wxComboBox* drives() { return control<wxComboBox>("ID_COMBOBOX1"); }
    // The five facts: formatted, size, floppies, floppy size, active floppy.
    std::vector<std::string> facts();
    // The enabled state of Start format, the Set active button and menu item.
    std::vector<bool> commands_enabled();
    // The drive list's entries.
    std::vector<std::string> listed();

    // Picks a drive in the list as the user does (a selection event).
    void choose(const std::string& letter);
    // Clicks a button of the window by window name.
    void click(const char* name, wxWindow* in = nullptr);
    // Chooses a menu item by its text ("Quit", "Refresh disk list", ...).
    void menu(const char* menu_text, const char* item_text);
    // Through the X server, as a user does: gives the window the keyboard and
    // presses keys (xdotool's names, such as "alt+F4"); clicks a control.
    void press_keys(const std::string& keys);
    void click_on_screen(wxWindow* control);

    // Creates a sparse image for count 1.44M floppies (plus the table) and
    // returns its path.
    std::string add_drive(const std::string& name, unsigned count);
    // Lays out and quick-formats count 1.44M floppies on the image through the
    // library, writes a marker into each floppy and makes floppy active active.
    std::string prepare(const std::string& name, unsigned count, int active = 0);
    // The marker that prepare wrote into floppy k, and what slot i holds there.
    static std::vector<uint8_t> marker(unsigned k);
    std::vector<uint8_t> slot_marker(const std::string& image, unsigned slot);
    // active_entry of the table stored on the image.
    uint32_t stored_active(const std::string& image);

    fixtures::DriveFolder folder;
    Quorin_guiFrame* frame = nullptr;
};
