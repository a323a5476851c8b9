// The imaging tool's main window in a temporary drive folder, with helpers
// that press its buttons and read its controls the way a user would.
#pragma once

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Quorin_imagerFrame.h"
#include "diskio.h"
#include "drive_folder.h"
#include "gui_test.h"
#include "zonemap.h"

constexpr uint64_t kFloppy144 = 1474560;  // a 1.44M floppy: 2880 sectors of 512 bytes
constexpr uint64_t kSlot144 = 1572864;    // its slot on a flash drive: 1.5 MiB

class ImagerTest : public ::testing::Test {
protected:
    void TearDown() override {
        diskio_test::fail_nth(0);
        if (frame) frame->Destroy();
        // Deletes the window scheduled for destruction.
        wxTheApp->ProcessIdle();
        pump_events(std::chrono::milliseconds(10));
    }

    // Builds the window; the flash-disk choice lists the drives present now.
    void open_window() {
        frame = new Quorin_imagerFrame(nullptr, wxID_ANY);
        frame->Show();
    }

    template <typename T>
    T* find(const char* name) {
        T* window = dynamic_cast<T*>(wxWindow::FindWindowByName(name, frame));
        EXPECT_NE(nullptr, window) << "no window " << name;
        return window;
    }

    // Presses a button as a click does.
    void click(const char* name) {
        wxButton* button = find<wxButton>(name);
        wxCommandEvent event(wxEVT_COMMAND_BUTTON_CLICKED, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }

    // Selects an item of a choice as the user does ("" selects nothing and
    // sends no event).
    void select(const char* name, const wxString& item) {
        wxChoice* choice = find<wxChoice>(name);
        if (item.empty()) {
            choice->SetSelection(wxNOT_FOUND);
            return;
        }
        ASSERT_TRUE(choice->SetStringSelection(item)) << "no item " << u8(item) << " in " << name;
        wxCommandEvent event(wxEVT_COMMAND_CHOICE_SELECTED, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(choice->GetSelection());
        event.SetString(item);
        choice->GetEventHandler()->ProcessEvent(event);
    }

    void type(const char* name, const std::string& text) { find<wxTextCtrl>(name)->SetValue(wxString::FromUTF8(text)); }

    // A file in the drive folder holding a pattern: a floppy drive (A.img,
    // B.img) or an image file. Returns the pattern.
    std::vector<uint8_t> fill(const std::string& name, uint64_t bytes, uint32_t seed) {
        std::vector<uint8_t> data = fixtures::pattern(bytes, seed);
        drives.add(name, bytes);
        fixtures::write_bytes(drives.file(name), 0, data);
        return data;
    }

    // A flash drive X.img laid out for count 1.44M floppies.
    void flash_drive(const std::string& letter, unsigned count, uint64_t bytes = 16 << 20) {
        drives.add(letter + ".img", bytes);
        MyPartitionTable table;
        ASSERT_TRUE(table.OpenDisk(letter));
        ASSERT_TRUE(table.CreateTable(count, kFloppy144));
        table.CloseDisk();
    }

    fixtures::DriveFolder drives;
    Quorin_imagerFrame* frame = nullptr;
};

// Caption-and-style shorthands for the boxes the tool shows.
inline ExpectBox error_box(const wxString& text, const wxString& caption = "Error") {
    return ExpectBox(wxOK, text, caption, wxOK | wxICON_ERROR | wxCENTRE);
}
inline ExpectBox size_question(int answer, const wxString& text) {
    return ExpectBox(answer, text, "Warning", wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION | wxCENTRE);
}
inline ExpectBox success_box(const wxString& caption, const wxWindow* frame) {
    return ExpectBox(wxOK, "Finished successfully", caption, wxOK | wxCENTRE).Parent(frame);
}

constexpr char kCannotOpenFloppy[] =
    "Could not open floppy disk. Make sure it is inserted and not used by other programs";
constexpr char kNoTable[] = "Flash disk does not contain a valid virtul floppy partition table";
