// The search: the dialog that collects a query and its options, the small
// progress box that holds the program while the search runs, and the two
// threads behind it (the search itself, and the one that waits for it and
// has the GUI thread close the box).
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include <string>
#include <vector>

#include "HandOffDialog.h"
#include "FatAccess.h"

// One search, as the dialog's OK button packs it; it lives on OnOk's stack
// until the progress box has closed. The threads only read it.
struct SearchRequest {
    FatFs* fs;                              // the open drive (the main frame's)
    std::vector<FILEINFO>* results;         // the main frame's matches; appended to, never cleared
    std::string query;                      // the name pattern
    bool exact_match;                       // the whole name must match
    bool subdirectories;                    // search the folders below too
    bool case_sensitive;                    // letter case counts
    bool in_floppies;                       // a range of floppies, else one folder (path)
    int first_floppy;                       // the first floppy searched
    int end_floppy;                         // the floppy after the last one searched
    std::string path;                       // the folder searched when in_floppies is false
};

class DlgSearch : public wxDialog {
public:
    DlgSearch(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);
    virtual ~DlgSearch();

    // Presets the dialog for the drive (search the folder on show) and runs
    // it modally; the matches of an OK go to results.
    int Execute(FatFs* fs, std::vector<FILEINFO>* results);

    wxSpinCtrl* SpinCtrl2;         // "End in floppy"
    wxTextCtrl* TextCtrl1;         // the query
    wxRadioButton* RadioButton2;   // "Search in path"
    wxStaticText* StaticText2;     // "Begin in floppy"
    wxStaticText* StaticText1;     // "Search query:"
    wxStaticText* StaticText3;     // "End in floppy"
    wxRadioButton* RadioButton1;   // "Search in floppies"
    wxButton* Cancel;              // "Cancel"
    wxSpinCtrl* SpinCtrl1;         // "Begin in floppy"
    wxButton* Button1;             // "OK"
    wxCheckBox* CheckBox2;         // "Search subdirectories"
    wxCheckBox* CheckBox1;         // "Exact match"
    wxStaticText* StaticText4;     // "Path"
    wxCheckBox* CheckBox3;         // "Case sensitive"
    wxTextCtrl* TextCtrl2;         // the Path box

    FatFs* fs;                         // set by Execute, not owned
    std::vector<FILEINFO>* results;    // set by Execute, not owned

    static const long ID_STATICTEXT1;
    static const long ID_TEXTCTRL1;
    static const long ID_RADIOBUTTON1;
    static const long ID_RADIOBUTTON2;
    static const long ID_STATICTEXT2;
    static const long ID_SPINCTRL1;
    static const long ID_STATICTEXT3;
    static const long ID_SPINCTRL2;
    static const long ID_STATICTEXT4;
    static const long ID_TEXTCTRL2;
    static const long ID_CHECKBOX1;
    static const long ID_CHECKBOX2;
    static const long ID_CHECKBOX3;
    static const long ID_BUTTON1;
    static const long ID_CANCEL;

private:
    void OnSearchInFloppies(wxCommandEvent& event);
    void OnSearchInPath(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    DECLARE_EVENT_TABLE()
};

class ThreadDoSearch;

// The borderless box shown while a search runs. Only the hand-off of its
// ThreadCheckFinished closes it; Cancel asks the search to end early.
class DlgSearchProgress : public HandOffDialog {
public:
    DlgSearchProgress(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize);
    virtual ~DlgSearchProgress();

    // Starts the search and returns once it has ended and the box has closed.
    int RunSearch(SearchRequest* request);

    wxStaticText* StaticText1;       // "Searching... Please wait"
    wxButton* Button1;               // "Cancel"
    ThreadDoSearch* search_thread;   // the search started by RunSearch, owned

    static const long ID_STATICTEXT1;
    static const long ID_BUTTON1;

private:
    void OnCancel(wxCommandEvent& event);
    void OnInitDialog(wxInitDialogEvent& event);

    DECLARE_EVENT_TABLE()
};

// The search itself, joinable; its owner is the progress box.
class ThreadDoSearch : public wxThread {
public:
    explicit ThreadDoSearch(SearchRequest* request);
    SearchRequest* request;  // not owned

protected:
    ExitCode Entry() override;
};

// Waits for the search and then has the GUI thread close the progress box;
// detached, it deletes itself.
class ThreadCheckFinished : public wxThread {
public:
    ThreadCheckFinished(DlgSearchProgress* dialog, ThreadDoSearch* search_thread);
    DlgSearchProgress* dialog;       // not owned
    ThreadDoSearch* search_thread;   // not owned

protected:
    ExitCode Entry() override;
};
