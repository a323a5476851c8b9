// "Check floppy...": the read-only check of floppies of the open drive, run
// on a worker thread behind a progress box with Cancel, under the drive's
// lock held shared, and the window of its findings. The check itself is the
// FAT access library's (floppy_check.h); nothing here writes to the drive.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "FatAccess.h"
#include "HandOffDialog.h"
#include "floppy_check.h"

// One floppy checked.
struct FloppyFindings {
    int number;                       // the floppy's number
    fat_check::FloppyReport report;   // what the check found
};

// Copies the floppy file or folder at a flash-drive path (code page 932) into
// the PC folder, as the explorer's copies to the PC do.
using CopyOut = std::function<void(const std::string& pc_folder, const std::string& path)>;

// Checks the floppies numbered in floppies (every floppy of the drive when
// empty) of the open drive, then shows the findings. The list fill must have
// ended: the check is the drive object's only user while it runs. parent
// owns the boxes and windows.
void check_floppies_in_window(wxWindow* parent, FatFs& drive, std::vector<int> floppies, const CopyOut& copy_out);

// The box shown while the check runs: "Checking floppy k of n..." and Cancel,
// which ends the check after the floppy being checked. Only the worker's
// hand-off closes it.
class DlgCheckProgress : public HandOffDialog {
public:
    // Cancel sets cancelled, which the worker reads between floppies.
    DlgCheckProgress(wxWindow* parent, std::atomic<bool>& cancelled);
    // On the GUI thread: shows that floppy done + 1 of total is being checked.
    void ShowProgress(unsigned done, unsigned total);
    wxStaticText* Progress;  // "Checking floppy k of n..."
    wxButton* Cancel;        // "Cancel"
    static const long ID_PROGRESS;
    static const long ID_CANCEL;

private:
    void OnCancel(wxCommandEvent& event);
    std::atomic<bool>& cancelled_;  // the check's flag, set by Cancel
};

// The findings: a row per floppy checked (number, label, "ok" or the count
// of problems), and for the chosen row its findings, each with the path it
// names. "Copy to HDD..." copies the file or folder the chosen finding names.
class DlgCheckFindings : public wxDialog {
public:
    // checked: the floppies in the order checked; total: how many were to be.
    DlgCheckFindings(wxWindow* parent, std::vector<FloppyFindings> checked, unsigned total, CopyOut copy_out);

    // Shows the findings of row row of the floppy list.
    void ShowFloppy(long row);

    wxStaticText* Summary;   // what was checked, and how much of it is damaged
    wxListCtrl* Floppies;    // a row per floppy
    wxListCtrl* Findings;    // the findings of the chosen floppy
    wxButton* CopyToHdd;     // "Copy to HDD..."
    wxButton* Close;         // "Close"
    static const long ID_SUMMARY;
    static const long ID_FLOPPIES;
    static const long ID_FINDINGS;
    static const long ID_COPY_TO_HDD;
    static const long ID_CLOSE;

private:
    void OnFloppySelected(wxListEvent& event);
    void OnFindingSelected(wxListEvent& event);
    void OnCopyToHdd(wxCommandEvent& event);
    void OnClose(wxCommandEvent& event);
    // The finding chosen in the findings list, or null.
    const fat_check::Problem* ChosenFinding();

    std::vector<FloppyFindings> checked_;  // the floppies, row i is checked_[i]
    long shown_ = -1;                     // the row whose findings show
    CopyOut copy_out_;                    // copies a file out
};
