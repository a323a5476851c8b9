/*
 * Runs the read-only check of the open drive's floppies and shows what it found.
 * check_floppies_in_window takes the drive's lock shared and chooses the floppies, every floppy in
 * the table when none are named. It then runs CheckThread behind a modal DlgCheckProgress. Before
 * each floppy, the worker has the GUI thread show the progress, then reads the cancel flag and
 * appends that floppy's report. When it is done it posts the hand-off that ends the box. Once the
 * worker is joined, the reports go to DlgCheckFindings. It lists one row per floppy and the
 * findings of the chosen row, and hands a chosen finding's path to the copy_out callback.
 */
#include "FloppyCheck.h"

#include <wx/dirdlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/thread.h>
#include <wx/weakref.h>

#include <utility>

#include "DriveWriteLock.h"
#include "GuiThread.h"
#include "WxText.h"

// Each id is made once, at static initialisation, and is shared by every box of its class.
const long DlgCheckProgress::ID_PROGRESS = wxNewId();
const long DlgCheckProgress::ID_CANCEL = wxNewId();
const long DlgCheckFindings::ID_SUMMARY = wxNewId();
const long DlgCheckFindings::ID_FLOPPIES = wxNewId();
const long DlgCheckFindings::ID_FINDINGS = wxNewId();
const long DlgCheckFindings::ID_COPY_TO_HDD = wxNewId();
const long DlgCheckFindings::ID_CLOSE = wxNewId();

namespace {

// "1 problem", "3 problems".
wxString problem_count(size_t count) {
    return wxString::Format(count == 1 ? "%zu problem" : "%zu problems", count);
}

// The check's worker: checks the floppies in order, shows the progress
// before each (waiting until the box shows it, so that a Cancel seen there
// stops the check before the next floppy), and ends the box when done.
class CheckThread : public wxThread {
public:
    // Joinable, so that the caller can Wait for it; every reference it keeps points to the
    // caller's locals, which outlive the join.
    CheckThread(FatFs& drive, const std::vector<int>& floppies, DlgCheckProgress* box,
                const std::atomic<bool>& cancelled, std::vector<FloppyFindings>& checked)
        : wxThread(wxTHREAD_JOINABLE), drive_(drive), floppies_(floppies), box_(box), cancelled_(cancelled),
          checked_(checked) {}

protected:
    ExitCode Entry() override {
        const unsigned total = static_cast<unsigned>(floppies_.size());
        DlgCheckProgress* box = box_;
        for (unsigned i = 0; i < total; ++i) {
            // Progress is zero-based: with three floppies this shows "1 of 3", "2 of 3" and "3 of
            // 3". A Cancel pressed while floppy 0 is checked is seen after "2 of 3" shows, so
            // checked_ then holds one report.
            gui_thread::ask([box, i, total] { box->ShowProgress(i, total); });
            if (cancelled_) break;
            // checked_ only grows here, so its length tells the findings window how far the check
            // went.
            checked_.push_back({floppies_[i], fat_check::check_floppy(drive_, floppies_[i])});
        }
        // The box lives until its modal loop has ended, and only this
        // hand-off ends it.
        gui_thread::post([box] { box->EndHandOff(); });
        return nullptr;
    }

private:
    FatFs& drive_;                          // the open drive, used by this thread alone while it runs
    const std::vector<int>& floppies_;      // the numbers to check
    DlgCheckProgress* box_;                 // the progress box; touched on the GUI thread only
    const std::atomic<bool>& cancelled_;    // set by the box's Cancel
    std::vector<FloppyFindings>& checked_;   // the reports, read once the thread has ended
};

}  // namespace

// floppies is taken by value because an empty list is filled here with every floppy number.
void check_floppies_in_window(wxWindow* parent, FatFs& drive, std::vector<int> floppies, const CopyOut& copy_out) {
    if (!drive.IsOpen()) return;
    // Shared: nothing is written, and other readers may go on meanwhile.
    DriveWriteLock lock(drive, parent, true, host::DriveLock::kShared);
    if (!lock) return;
    if (floppies.empty()) {
        // The floppies are numbered 0 to count - 1; for example, a table of 4 gives 0, 1, 2, 3.
        const unsigned count = fat_check::check_table(drive).floppies;
        for (unsigned n = 0; n < count; ++n) floppies.push_back(static_cast<int>(n));
    }
    // A table with no floppies shows neither box.
    if (floppies.empty()) return;
    std::vector<FloppyFindings> checked;
    {
        // Declared in this order so that the worker is destroyed first, then the box, then the
        // flag; both are still alive for as long as the thread can touch them.
        std::atomic<bool> cancelled{false};
        DlgCheckProgress box(parent, cancelled);
        CheckThread worker(drive, floppies, &box, cancelled, checked);
        // On failure no thread runs, so the box is never shown and no findings window opens.
        if (worker.Create() != wxTHREAD_NO_ERROR || worker.Run() != wxTHREAD_NO_ERROR) {
            wxMessageBox("Could not start the check", "Error", wxOK | wxICON_ERROR, parent);
            return;
        }
        box.ShowModal();
        // After the join, checked is complete, and no thread uses the drive or the box any more.
        worker.Wait(wxTHREAD_WAIT_BLOCK);
    }
    // total is how many floppies were asked for, so the findings window can tell a stopped check
    // from a finished one.
    DlgCheckFindings findings(parent, std::move(checked), static_cast<unsigned>(floppies.size()), copy_out);
    findings.ShowModal();
}

DlgCheckProgress::DlgCheckProgress(wxWindow* parent, std::atomic<bool>& cancelled) : cancelled_(cancelled) {
    Create(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, _T("ID_CHECK_PROGRESS"));
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    Progress = new wxStaticText(this, ID_PROGRESS, _("Checking floppy 1 of 1..."), wxDefaultPosition, wxDefaultSize,
                                wxST_NO_AUTORESIZE, _T("ID_PROGRESS"));
    // Wide enough for "Checking floppy 1000 of 1000...".
    Progress->SetMinSize(wxSize(GetTextExtent("Checking floppy 0000 of 0000...").GetWidth(), -1));
    row->Add(Progress, 1, wxALL | wxALIGN_CENTER_VERTICAL, 12);
    Cancel = new wxButton(this, ID_CANCEL, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                          _T("ID_CANCEL"));
    row->Add(Cancel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 8);
    SetSizerAndFit(row);
    Centre(wxBOTH);
    RefuseCloseRequests();
    Connect(ID_CANCEL, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(DlgCheckProgress::OnCancel));
}

void DlgCheckProgress::ShowProgress(unsigned done, unsigned total) {
    // done counts from zero: ShowProgress(0, 5) shows "Checking floppy 1 of 5...".
    Progress->SetLabel(wxString::Format("Checking floppy %u of %u...", done + 1, total));
}

void DlgCheckProgress::OnCancel(wxCommandEvent&) {
    // The box closes once the floppy being checked is done.
    cancelled_ = true;
    // One click is all the worker needs, so the button goes grey and later clicks can't change
    // anything.
    Cancel->Enable(false);
}

DlgCheckFindings::DlgCheckFindings(wxWindow* parent, std::vector<FloppyFindings> checked, unsigned total,
                                   CopyOut copy_out)
    : checked_(std::move(checked)), copy_out_(std::move(copy_out)) {
    Create(parent, wxID_ANY, _("Check floppy"), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, _T("ID_CHECK_FINDINGS"));
    size_t damaged = 0;
    // This counts floppies with at least one problem, not problems in total.
    for (const FloppyFindings& c : checked_) damaged += c.report.problems.empty() ? 0 : 1;
    // For example, with total 5, two floppies checked and one of them damaged, the summary reads
    // "Stopped: checked 2 of 5 floppies: 1 with problems".
    wxString summary = checked_.size() == total
                           ? wxString::Format(total == 1 ? "Checked %u floppy" : "Checked %u floppies", total)
                           : wxString::Format("Stopped: checked %zu of %u floppies", checked_.size(), total);
    summary += damaged == 0 ? wxString(": no problems found") : wxString::Format(": %zu with problems", damaged);

    wxBoxSizer* all = new wxBoxSizer(wxVERTICAL);
    Summary = new wxStaticText(this, ID_SUMMARY, summary, wxDefaultPosition, wxDefaultSize, 0, _T("ID_SUMMARY"));
    all->Add(Summary, 0, wxALL, 8);
    Floppies = new wxListCtrl(this, ID_FLOPPIES, wxDefaultPosition, wxSize(640, 150), wxLC_REPORT | wxLC_SINGLE_SEL,
                              wxDefaultValidator, _T("ID_FLOPPIES"));
    Floppies->InsertColumn(0, _("Floppy #"), wxLIST_FORMAT_LEFT, 80);
    Floppies->InsertColumn(1, _("Label"), wxLIST_FORMAT_LEFT, 160);
    Floppies->InsertColumn(2, _("Result"), wxLIST_FORMAT_LEFT, 160);
    for (size_t i = 0; i < checked_.size(); ++i) {
        const FloppyFindings& c = checked_[i];
        const long row = Floppies->InsertItem(static_cast<long>(i), wxString::Format("%d", c.number));
        Floppies->SetItem(row, 1, wxString::FromUTF8(c.report.label));
        Floppies->SetItem(row, 2, c.report.problems.empty() ? wxString("ok") : problem_count(c.report.problems.size()));
    }
    all->Add(Floppies, 1, wxLEFT | wxRIGHT | wxEXPAND, 8);
    Findings = new wxListCtrl(this, ID_FINDINGS, wxDefaultPosition, wxSize(640, 150), wxLC_REPORT | wxLC_SINGLE_SEL,
                              wxDefaultValidator, _T("ID_FINDINGS"));
    Findings->InsertColumn(0, _("Path"), wxLIST_FORMAT_LEFT, 180);
    Findings->InsertColumn(1, _("Finding"), wxLIST_FORMAT_LEFT, 440);
    all->Add(Findings, 1, wxALL | wxEXPAND, 8);
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    CopyToHdd = new wxButton(this, ID_COPY_TO_HDD, _("Copy to HDD..."), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, _T("ID_COPY_TO_HDD"));
    // The button stays off until a finding that names a path is chosen.
    CopyToHdd->Enable(false);
    buttons->Add(CopyToHdd, 0, wxRIGHT, 8);
    buttons->AddStretchSpacer();
    Close = new wxButton(this, ID_CLOSE, _("Close"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                         _T("ID_CLOSE"));
    buttons->Add(Close, 0);
    all->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 8);
    SetSizerAndFit(all);
    // Escape does what Close does and ends the box through the same id.
    SetEscapeId(ID_CLOSE);
    Centre(wxBOTH);

    Connect(ID_FLOPPIES, wxEVT_COMMAND_LIST_ITEM_SELECTED, wxListEventHandler(DlgCheckFindings::OnFloppySelected));
    Connect(ID_FINDINGS, wxEVT_COMMAND_LIST_ITEM_SELECTED, wxListEventHandler(DlgCheckFindings::OnFindingSelected));
    // Deselection is handled too, so clearing the finding turns the button off.
    Connect(ID_FINDINGS, wxEVT_COMMAND_LIST_ITEM_DESELECTED,
            wxListEventHandler(DlgCheckFindings::OnFindingSelected));
    Connect(ID_COPY_TO_HDD, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(DlgCheckFindings::OnCopyToHdd));
    Connect(ID_CLOSE, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(DlgCheckFindings::OnClose));

    // The first floppy with problems is chosen, else the first.
    long first = checked_.empty() ? -1 : 0;
    for (size_t i = 0; i < checked_.size(); ++i)
        if (!checked_[i].report.problems.empty()) {
            first = static_cast<long>(i);
            break;
        }
    if (first >= 0) {
        const long marks = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
        // ShowFloppy is also called directly; its shown_ check makes any second request for the
        // same row do nothing.
        Floppies->SetItemState(first, marks, marks);
        ShowFloppy(first);
    }
}

// The checker names files as the shell tool takes them, under the drive's
// letter ("E:/3/A.TXT"); the window names them as its own paths do ("/3/A.TXT").
static std::string in_window(const std::string& whole) {
    // For example, "E:/3/A.TXT" becomes "/3/A.TXT", while "/3/A.TXT" stays as it is because its
    // second character is not ':'.
    return whole.size() >= 3 && whole[1] == ':' && whole[2] == '/' ? whole.substr(2) : whole;
}

void DlgCheckFindings::ShowFloppy(long row) {
    // Ignoring the row already shown keeps its finding's selection and the button state when the
    // same floppy is chosen again.
    if (row < 0 || static_cast<size_t>(row) >= checked_.size() || row == shown_) return;
    shown_ = row;
    Findings->DeleteAllItems();
    const fat_check::FloppyReport& report = checked_[row].report;
    for (size_t i = 0; i < report.problems.size(); ++i) {
        const fat_check::Problem& p = report.problems[i];
        const long at = Findings->InsertItem(static_cast<long>(i), wxString::FromUTF8(in_window(p.where)));
        Findings->SetItem(at, 1, wxString::FromUTF8(p.what));
    }
    // The list was just rebuilt, so no finding is chosen.
    CopyToHdd->Enable(false);
}

const fat_check::Problem* DlgCheckFindings::ChosenFinding() {
    // With no floppy shown, there is no findings list to read from.
    if (shown_ < 0) return nullptr;
    const long row = Findings->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    const std::vector<fat_check::Problem>& problems = checked_[shown_].report.problems;
    // The row is checked against this floppy's problems, so a stale row can't index past them.
    if (row < 0 || static_cast<size_t>(row) >= problems.size()) return nullptr;
    return &problems[row];
}

void DlgCheckFindings::OnFloppySelected(wxListEvent& event) { ShowFloppy(event.GetIndex()); }

void DlgCheckFindings::OnFindingSelected(wxListEvent&) {
    // A finding about a file or folder names it by its path; one about the
    // boot sector, the FAT or the table names no entry.
    const fat_check::Problem* finding = ChosenFinding();
    CopyToHdd->Enable(finding && !finding->path.empty());
}

void DlgCheckFindings::OnCopyToHdd(wxCommandEvent&) {
    const fat_check::Problem* finding = ChosenFinding();
    if (!finding || finding->path.empty()) return;
    // The path loses its drive letter and is turned from UTF-8 into the flash drive's character
    // set; a name that can't be written there gets the box below.
    const wxString shown = wxString::FromUTF8(in_window(finding->path));
    std::string path;
    if (!system_from_wx(shown, path)) {
        wxMessageBox("Could not copy \"" + shown + "\": its name cannot be written in the flash drive's character set",
                     "Error", wxOK | wxICON_ERROR, this);
        return;
    }
    wxDirDialog dialog(this, "Save files to disk", wxEmptyString, wxDD_DEFAULT_STYLE);
    if (dialog.ShowModal() != wxID_OK) return;
    const std::string folder = pc_from_wx(dialog.GetPath());
    // An empty folder name leads to no copy.
    if (folder.empty()) return;
    // The callback gets the PC folder and the floppy path in the flash drive's character set.
    copy_out_(folder, path);
}

// Ending with wxID_CLOSE returns from ShowModal in check_floppies_in_window.
void DlgCheckFindings::OnClose(wxCommandEvent&) { EndModal(wxID_CLOSE); }
