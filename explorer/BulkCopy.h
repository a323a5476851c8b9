// Bulk copy: many PC files spread over the floppies of the open drive, each
// into the root of the first floppy that takes it from a chosen start floppy
// on, with a progress window and a summary of every file's outcome.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/progdlg.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

#include "FatAccess.h"

// The outcome of one file, which also picks its list in the summary.
enum BulkCopyStatus {
    BULK_COPY_SUCCEEDED = 0,  // copied ("Succeeded")
    BULK_COPY_FAILED = 1,     // no floppy from the start floppy to the last took it ("Failed")
    BULK_COPY_TOO_LARGE = 2,  // larger than a floppy ("Skipped (too large)")
    BULK_COPY_EXISTS = 3,     // a file of that name is there, overwriting off ("Skipped (already exist)")
    BULK_COPY_CANCELLED = 4,  // the run was cancelled before the file was copied; in no list
};

// One file of the list.
struct BulkCopyItem {
    std::string path;  // the PC file's full path, as the file dialog gave it (a PC path, the host's bytes)
    int status;        // a BulkCopyStatus: the outcome of its last run; 0 when added
};

class DlgBulkCopy : public wxDialog {
public:
    DlgBulkCopy(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
    virtual ~DlgBulkCopy();

    // Runs the dialog modally on the drive.
    int Execute(FatFs* fs);
    // Shows the paths of items in the list box, in order.
    void RefreshList();
    // The run, behind the progress window that OnOk has made.
    void DoBulkCopy();

    wxStaticText* StaticText2;   // "Start with floppy"
    wxButton* Cancel;            // "Cancel"
    wxStaticText* StaticText1;   // "Overwrite files"
    wxCheckBox* CheckBox1;       // overwrite
    wxButton* Button1;           // "Add..."
    wxButton* Button3;           // "OK"
    wxListBox* ListBox1;         // the files
    wxButton* Button2;           // "Remove selected"
    wxSpinCtrl* SpinCtrl1;       // the start floppy

    wxProgressDialog* progress;       // the window of the running copy
    FatFs* fs;                        // set by Execute, not owned
    std::vector<BulkCopyItem> items;  // the files, row k of the list box is item k

    // True from OK until the run and its summary have ended; no control of
    // the dialog acts meanwhile.
    bool IsRunning() const { return running; }

    static const long ID_LISTBOX1;
    static const long ID_BUTTON1;
    static const long ID_BUTTON2;
    static const long ID_STATICTEXT2;
    static const long ID_SPINCTRL1;
    static const long ID_STATICTEXT1;
    static const long ID_CHECKBOX1;
    static const long ID_BUTTON3;
    static const long ID_CANCEL;

private:
    void OnAdd(wxCommandEvent& event);
    void OnRemoveSelected(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    // Refuses close requests while a run goes on.
    void OnClose(wxCloseEvent& event);

    // Shows value and message in the progress window; false once the user
    // has pressed its Cancel. A repeated attempt of the same file shows
    // nothing new, so it only lets the window take events now and then.
    bool ShowProgress(int value, const wxString& message, bool same_file);
    // Enables or disables the dialog's buttons and its close box together.
    void SetRunning(bool run);

    bool running = false;   // a run (or its summary) is under way
    long last_update = 0;   // when the progress window last took events (ms, monotonic)

    DECLARE_EVENT_TABLE()
};

class DlgBulkCopySummary : public wxDialog {
public:
    DlgBulkCopySummary(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize);
    virtual ~DlgBulkCopySummary();

    // Lists every item under its outcome and shows the summary modally.
    int ShowSummary(std::vector<BulkCopyItem>* items);
    // Fills the lists (and the cancelled line) without showing anything.
    void FillLists(std::vector<BulkCopyItem>* items);

    wxListCtrl* ListCtrl2;        // "Failed"
    wxNotebook* Notebook1;
    wxButton* Button1;            // "Cancel"
    wxListCtrl* ListCtrl4;        // "Skipped (already exist)"
    wxListCtrl* ListCtrl3;        // "Skipped (too large)"
    wxListCtrl* ListCtrl1;        // "Succeeded"
    wxStaticText* StaticText1;    // how many files a cancel left uncopied; hidden otherwise
    std::vector<BulkCopyItem>* items;  // set by ShowSummary, not owned

    static const long ID_LISTCTRL1;
    static const long ID_LISTCTRL2;
    static const long ID_LISTCTRL3;
    static const long ID_LISTCTRL4;
    static const long ID_NOTEBOOK1;
    static const long ID_BUTTON1;
    static const long ID_STATICTEXT1;

private:
    void OnCancel(wxCommandEvent& event);

    DECLARE_EVENT_TABLE()
};
