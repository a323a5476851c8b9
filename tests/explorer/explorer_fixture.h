// Shared by the explorer's tests: a temporary drive folder with a prepared
// flash drive, the explorer's window built in-process on it, and helpers
// that work its controls through their own events and read its state back
// as whole rows.
#pragma once

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Quorin_explorerFrame.h"
#include "drive_folder.h"
#include "FatAccess.h"
#include "gui_test.h"
#include "wxListBrowser.h"
#include "zonemap.h"

constexpr uint64_t kFloppy720 = 737280;   // a 720K floppy: 1440 sectors of 512 bytes
constexpr uint64_t kSlot720 = 1 << 20;    // its slot on a flash drive: 1 MiB
constexpr uint64_t kFloppy144 = 1474560;  // a 1.44M floppy
constexpr uint64_t kSlot144 = 1572864;    // its slot: 1.5 MiB

class ExplorerFixture : public testing::Test {
protected:
    ~ExplorerFixture() override;

    // Lays out count floppies of floppy_bytes on a new image name (such as
    // "E.img") through the library and formats them all.
    void prepare(const std::string& name, unsigned count, uint64_t floppy_bytes = kFloppy720);
    // The drive most tests browse: E: with five 720K floppies, written
    // through the library and through mtools:
    //   /0: A/ (inside.txt), B/ (empty), a.txt (100 bytes)
    //   /1: 日本語のメモ.txt, 写真/ (富士山.jpg), by mtools
    //   /2: empty
    //   /3: A/ (one.txt), letters/ (old.txt, deep/), by mtools
    //   /4: empty
    // and F:, a drive without a table.
    void standard_drives();
    // Writes a file on the open drive object fs through the library.
    static void write_file(FatFs& fs, const std::string& path, const std::string& content);
    // An image of the given size that carries no table.
    void unprepared(const std::string& name, uint64_t bytes = 8 << 20);

    // mtools' name of floppy n of the image: "image@@offset".
    std::string mtools_image(const std::string& name, int floppy);
    // Runs an mtools command on floppy n of the image ("::" paths follow);
    // fails the test when it fails and returns its output.
    std::string mtools(const std::string& name, const std::string& command, int floppy, const std::string& args);
    // A text in UTF-8 as the library's code page 932.
    static std::string system_path(const std::string& utf8);
    // Writes a PC file into the drive folder and returns its path.
    std::string pc_file(const std::string& file, const std::string& content);

    // Builds the window; its drive choice lists the drives present now.
    void start();
    // Picks a drive in the drive choice as the user does.
    void choose(const std::string& letter);
    // Chooses a menu item by its menu's and its own text.
    void menu(const char* menu_text, const char* item_text);
    // Clicks a tool of the tool bar by its label.
    void tool(const char* label);
    // Presses a key on a window as its own key-down event.
    void key(wxWindow* window, int key_code);
    // Types a path into the path box and presses Enter.
    void enter_path(const std::string& path);
    // Activates row i of the list browser (double click or Enter).
    void activate_row(long row);

    // Waits until the fill of the list browser has ended and its rows show.
    void finish_fill();

    // The rows of the list browser as "name|image|second|third" (columns the
    // view does not have are left out).
    std::vector<std::string> rows();
    // Column titles of the list browser.
    std::vector<std::string> columns();
    // The tree below item as indented lines: "name|image|+" where + marks an
    // expander and children of expanded items follow, one level deeper.
    std::vector<std::string> tree_lines();
    // The texts of the drive choice.
    std::vector<std::string> drive_letters();

    wxListBrowser* browser();
    wxTreeCtrl* tree();
    wxTextCtrl* path_box();
    wxChoice* drive_choice();
    wxListCtrl* search_results();
    FatFs& drive() { return frame->drive; }
    // Fields of the list browser.
    std::string current_path() { return browser()->current_path; }
    const std::vector<FILEINFO>& listing() { return browser()->listing; }
    const std::vector<FILEINFO>& clipboard() { return browser()->clipboard; }
    const std::string& clipboard_folder() { return browser()->clipboard_folder; }
    bool clipboard_cut() { return browser()->clipboard_cut; }
    bool fill_running() { return browser()->fill_thread != nullptr; }
    // A fill was started and its thread has since ended by itself (it has
    // not been waited for yet).
    bool fill_thread_ended() { return browser()->fill_thread && !browser()->fill_thread->IsAlive(); }
    std::vector<FILEINFO>& search_vector() { return frame->search_results; }

    // Whether the "Bulk copy..." menu item is enabled.
    bool bulk_copy_enabled();

    // Mtools' view of floppy n: the free bytes that mdir gives.
    uint64_t mtools_free_bytes(const std::string& name, int floppy);

    fixtures::DriveFolder folder;
    Quorin_explorerFrame* frame = nullptr;
};
