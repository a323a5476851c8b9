// Shared by the tests of the copies and the list browser's commands: the
// explorer's window on a prepared drive, with helpers that put content on a
// floppy and read it back through mtools, select rows by name, press keys
// with Ctrl, answer the folder and file choosers, and catch the popup menus.
#pragma once

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/menu.h>

#include <functional>
#include <string>
#include <vector>

#include "explorer_fixture.h"

using Lines = std::vector<std::string>;

// A repeatable pattern of count bytes as a text.
std::string text_of_pattern(size_t count, uint32_t seed = 1);

// Expects the folder chooser of a copy to the PC, parented to parent, and
// answers it: with path chosen and OK, or Cancel when path is empty.
class ExpectDirDialog : public wxExpectModalBase<wxDirDialog, ExpectDirDialog> {
public:
    ExpectDirDialog(const wxString& path, const wxWindow* parent) : path_(path), parent_(parent) {}

protected:
    int OnInvoked(wxDirDialog* dlg) const override;
    wxString GetDefaultDescription() const override { return "folder chooser \"Save files to disk\""; }

private:
    wxString path_;           // folder to choose; empty to cancel
    const wxWindow* parent_;  // the chooser's expected parent
};

// Expects the file chooser of a copy onto a floppy (with that title) and
// answers OK with every file of folder chosen (count of them), or Cancel when
// folder is empty.
class ExpectFilesDialog : public wxExpectModalBase<wxFileDialog, ExpectFilesDialog> {
public:
    ExpectFilesDialog(const wxString& folder, size_t count, const wxWindow* parent,
                      const wxString& title = "Copy file to floppy")
        : folder_(folder), count_(count), parent_(parent), title_(title) {}

protected:
    int OnInvoked(wxFileDialog* dlg) const override;
    wxString GetDefaultDescription() const override { return "file chooser \"" + title_ + "\""; }

private:
    wxString folder_;         // whose files are chosen; empty to cancel
    size_t count_;            // how many files it holds
    const wxWindow* parent_;  // the chooser's expected parent
    wxString title_;          // the chooser's expected title
};

class CommandsFixture : public ExplorerFixture {
protected:
    // Puts content on floppy n of E.img at path (inside the floppy, no "::").
    void put(int floppy, const std::string& path, const std::string& content, const std::string& image = "E.img");
    // A file's content on floppy n, read back by mtools; "<missing>" when
    // there is no such file.
    std::string read_back(int floppy, const std::string& path, const std::string& image = "E.img");
    // The names in a folder of floppy n, as mtools lists them (long names,
    // sorted, "." and ".." left out, folders with a "/" after them).
    Lines floppy_names(int floppy, const std::string& folder, const std::string& image = "E.img");
    // A new empty folder of the PC inside the drive folder.
    std::string pc_dir(const std::string& name);
    // Shows path in the list browser and waits for its rows.
    void go(const std::string& path);
    // Selects exactly the rows with these names, once the fill has shown them all.
    void select_names(const Lines& names);
    // Presses a key on the list browser, with Ctrl when ctrl is set.
    void press(int key_code, bool ctrl = false);
    // Sends a command of the list browser's popup menus.
    void popup(long id);
    // Ends a label edit of the first selected row with label.
    void end_edit(const std::string& label, bool cancelled = false);
    // The names of the list browser's rows, in order.
    Lines row_names();
    // Whether a PC path is a folder, a file.
    static bool is_dir(const std::string& path);
    static bool is_file(const std::string& path);
    // A PC file's content.
    static std::string pc_content(const std::string& path);
    // Names in a PC folder, sorted.
    static Lines pc_names(const std::string& path);
};

// Catches the popup menus of the list browser while it lives: each menu that
// opens is recorded as its lines ("label" or "-" for a separator) and then
// closed, after the command choose (when set) has been sent from it.
class MenuSpy {
public:
    explicit MenuSpy(wxWindow* window);
    ~MenuSpy();
    // The command to choose from the next menu that opens; 0 for none.
    void choose(long id) { choose_ = id; }
    // Each menu opened so far, as its lines.
    std::vector<Lines> menus;

private:
    void OnOpen(wxMenuEvent& event);
    wxWindow* window_;
    long choose_ = 0;
};

// Right-clicks a window at a point of its client area as a user does (with
// xdotool, through the X server), and lets the events run until the window
// has handled the click's context-menu request: a menu it opened, which the
// spy catches, has come and gone by then.
void right_click(wxWindow* window, wxPoint at, MenuSpy& spy);
// Presses the menu key on the window that has the keyboard, through the X
// server, and lets the events run until the window has handled its
// context-menu request, as right_click does.
void menu_key(wxWindow* window, MenuSpy& spy);
