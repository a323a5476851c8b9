// The bulk copy dialog and its summary, and the main window's bulk copy
// command.
#include "BulkCopy.h"

#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/time.h>

#include <algorithm>

#include "DriveWriteLock.h"
#include "Quorin_explorerFrame.h"
#include "WxText.h"
#include "spread.h"

// Identifiers of the bulk copy dialog, then of its summary, drawn in this order.
const long DlgBulkCopy::ID_LISTBOX1 = wxNewId();
const long DlgBulkCopy::ID_BUTTON1 = wxNewId();
const long DlgBulkCopy::ID_BUTTON2 = wxNewId();
const long DlgBulkCopy::ID_STATICTEXT2 = wxNewId();
const long DlgBulkCopy::ID_SPINCTRL1 = wxNewId();
const long DlgBulkCopy::ID_STATICTEXT1 = wxNewId();
const long DlgBulkCopy::ID_CHECKBOX1 = wxNewId();
const long DlgBulkCopy::ID_BUTTON3 = wxNewId();
const long DlgBulkCopy::ID_CANCEL = wxNewId();

const long DlgBulkCopySummary::ID_LISTCTRL1 = wxNewId();
const long DlgBulkCopySummary::ID_LISTCTRL2 = wxNewId();
const long DlgBulkCopySummary::ID_LISTCTRL3 = wxNewId();
const long DlgBulkCopySummary::ID_LISTCTRL4 = wxNewId();
const long DlgBulkCopySummary::ID_NOTEBOOK1 = wxNewId();
const long DlgBulkCopySummary::ID_BUTTON1 = wxNewId();
const long DlgBulkCopySummary::ID_STATICTEXT1 = wxNewId();

namespace {

// A repeated attempt of one file shows the same value and text; the progress
// window takes events (and so sees its Cancel) at most this often meanwhile.
constexpr long kRetryUpdateMs = 50;

// Fits texts to the progress window's message line: each text is shortened
// in the middle when it is wider than the window leaves room for, so that
// the start (what is done) and the end (the file's own name) stay in view,
// and each "&" of a PC path shows as itself, not taken for a mnemonic. The
// line's font is looked up once, as the toolkit works it out anew on every
// request; the room is measured for each text, since a window manager may
// still change the window's frame.
class MessageFitter {
public:
    explicit MessageFitter(wxProgressDialog* window) : window_(window) {
        for (wxWindow* child : window->GetChildren())
            if ((line_ = dynamic_cast<wxStaticText*>(child))) break;
        if (line_) font_ = line_->GetFont();
    }

    wxString operator()(const wxString& text) const {
        if (!line_) return wxControl::EscapeMnemonics(text);
        // The line has the same margin on either side.
        const int room = window_->GetClientSize().GetWidth() - 2 * line_->GetPosition().x;
        wxClientDC dc(line_);
        dc.SetFont(font_);
        return wxControl::EscapeMnemonics(
            wxControl::Ellipsize(text, dc, wxELLIPSIZE_MIDDLE, room, wxELLIPSIZE_FLAGS_NONE));
    }

private:
    wxProgressDialog* window_;      // the progress window
    wxStaticText* line_ = nullptr;  // its message line, null when it has none
    wxFont font_;                   // the line's font
};

// The summary's list of a file's outcome. A file whose name no floppy can
// hold has failed.
int status_of(SpreadOutcome outcome) {
    switch (outcome) {
    case SpreadOutcome::succeeded: return BULK_COPY_SUCCEEDED;
    case SpreadOutcome::too_large: return BULK_COPY_TOO_LARGE;
    case SpreadOutcome::exists: return BULK_COPY_EXISTS;
    case SpreadOutcome::cancelled: return BULK_COPY_CANCELLED;
    case SpreadOutcome::failed:
    case SpreadOutcome::name_refused: break;
    }
    return BULK_COPY_FAILED;
}

}  // namespace

BEGIN_EVENT_TABLE(DlgBulkCopy, wxDialog)
END_EVENT_TABLE()

DlgBulkCopy::DlgBulkCopy(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : progress(nullptr), fs(nullptr) {
    Create(parent, id, _("Bulk copy"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, _T("id"));
    SetClientSize(wxDefaultSize);
    Move(wxDefaultPosition);

    wxFlexGridSizer* outer = new wxFlexGridSizer(0, 1, 0, 0);

    // Row 1: the files, with Add and Remove beside them.
    wxStaticBoxSizer* files_box = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Files to copy"));
    wxFlexGridSizer* files_grid = new wxFlexGridSizer(0, 2, 0, 0);
    ListBox1 = new wxListBox(this, ID_LISTBOX1, wxDefaultPosition, wxSize(265, 128), 0, 0,
                             wxLB_EXTENDED | wxLB_HSCROLL, wxDefaultValidator, _T("ID_LISTBOX1"));
    files_grid->Add(ListBox1, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);
    wxBoxSizer* file_buttons = new wxBoxSizer(wxVERTICAL);
    Button1 = new wxButton(this, ID_BUTTON1, _("Add..."), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                           _T("ID_BUTTON1"));
    file_buttons->Add(Button1, 1, wxALL | wxALIGN_LEFT, 5);
    Button2 = new wxButton(this, ID_BUTTON2, _("Remove selected"), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, _T("ID_BUTTON2"));
    file_buttons->Add(Button2, 1, wxALL | wxALIGN_LEFT, 5);
    files_grid->Add(file_buttons, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);
    files_box->Add(files_grid, 1, wxALL | wxEXPAND, 5);
    outer->Add(files_box, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);

    // Row 2: start floppy and overwrite.
    wxFlexGridSizer* options_grid = new wxFlexGridSizer(0, 2, 0, 0);
    StaticText2 = new wxStaticText(this, ID_STATICTEXT2, _("Start with floppy"), wxDefaultPosition, wxDefaultSize, 0,
                                   _T("ID_STATICTEXT2"));
    options_grid->Add(StaticText2, 1, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
    SpinCtrl1 = new wxSpinCtrl(this, ID_SPINCTRL1, _T("0"), wxDefaultPosition, wxDefaultSize, 0, 0, 999, 0,
                               _T("ID_SPINCTRL1"));
    SpinCtrl1->SetValue(0);
    options_grid->Add(SpinCtrl1, 1, wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, 5);
    StaticText1 = new wxStaticText(this, ID_STATICTEXT1, _("Overwrite files"), wxDefaultPosition, wxDefaultSize, 0,
                                   _T("ID_STATICTEXT1"));
    options_grid->Add(StaticText1, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);
    CheckBox1 = new wxCheckBox(this, ID_CHECKBOX1, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, _T("ID_CHECKBOX1"));
    CheckBox1->SetValue(false);
    options_grid->Add(CheckBox1, 1, wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, 5);
    outer->Add(options_grid, 1, wxALL | wxEXPAND, 10);

    // Row 3: OK and Cancel.
    wxFlexGridSizer* buttons = new wxFlexGridSizer(0, 3, 0, 0);
    Button3 = new wxButton(this, ID_BUTTON3, _("OK"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                           _T("ID_BUTTON3"));
    buttons->Add(Button3, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);
    Cancel = new wxButton(this, ID_CANCEL, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                          _T("ID_CANCEL"));
    buttons->Add(Cancel, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);
    outer->Add(buttons, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);

    SetSizer(outer);
    outer->Fit(this);
    outer->SetSizeHints(this);

    Connect(ID_BUTTON1, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(DlgBulkCopy::OnAdd));
    Connect(ID_BUTTON2, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(DlgBulkCopy::OnRemoveSelected));
    Connect(ID_BUTTON3, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(DlgBulkCopy::OnOk));
    Connect(ID_CANCEL, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(DlgBulkCopy::OnCancel));
    Connect(wxEVT_CLOSE_WINDOW, wxCloseEventHandler(DlgBulkCopy::OnClose));
}

DlgBulkCopy::~DlgBulkCopy() {}

int DlgBulkCopy::Execute(FatFs* fs_) {
    fs = fs_;
    return ShowModal();
}

void DlgBulkCopy::RefreshList() {
    ListBox1->Clear();
    for (const BulkCopyItem& item : items) ListBox1->Append(wx_from_pc(item.path));
}

void DlgBulkCopy::SetRunning(bool run) {
    running = run;
    for (wxWindow* control : {static_cast<wxWindow*>(Button1), static_cast<wxWindow*>(Button2),
                              static_cast<wxWindow*>(Button3), static_cast<wxWindow*>(Cancel)})
        control->Enable(!run);
}

void DlgBulkCopy::OnClose(wxCloseEvent& event) {
    if (running && event.CanVeto()) {
        event.Veto();
        return;
    }
    event.Skip();
}

void DlgBulkCopy::OnAdd(wxCommandEvent& event) {
    if (running) return;
    // "*" rather than "*.*": the toolkit here would hide files without a dot.
    wxFileDialog dialog(this, _("Copy files to floppy"), wxEmptyString, wxEmptyString, _("All files (*.*)|*"),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE, wxDefaultPosition, wxDefaultSize,
                        _T("filedlg"));
    if (dialog.ShowModal() != wxID_OK) return;
    wxArrayString paths;
    dialog.GetPaths(paths);
    wxString refused;
    for (const wxString& chosen : paths) {
        const std::string path = pc_from_wx(chosen);
        // The file's name becomes a floppy name: one that no floppy can hold
        // (no form in the floppy's code page, a character a floppy name may
        // not hold) cannot be copied, and the user is told which.
        std::string name;
        if (!spread_name(path, name)) {
            refused += "\n" + chosen;
            continue;
        }
        const bool listed = std::any_of(items.begin(), items.end(),
                                        [&](const BulkCopyItem& item) { return item.path == path; });
        if (!listed) items.push_back(BulkCopyItem{path, BULK_COPY_SUCCEEDED});
    }
    RefreshList();
    if (!refused.empty())
        wxMessageBox("These files cannot be added: no floppy can hold their names" + refused,
                     "Error", wxOK | wxICON_ERROR, this);
}

void DlgBulkCopy::OnRemoveSelected(wxCommandEvent& event) {
    if (running) return;
    wxArrayInt selected;
    ListBox1->GetSelections(selected);
    std::vector<int> rows(selected.begin(), selected.end());
    // From the highest row down, so that no removal shifts a row still to go.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (*row >= 0 && static_cast<size_t>(*row) < items.size()) items.erase(items.begin() + *row);
    RefreshList();
}

void DlgBulkCopy::OnOk(wxCommandEvent& event) {
    if (running) return;
    if (items.empty()) {
        wxMessageBox("Select some files first", "Error", wxICON_ERROR, this);
        return;
    }
    // The whole run is one write: no other program writes to the drive
    // while it places the files.
    DriveWriteLock lock(*fs, this);
    if (!lock) return;
    SetRunning(true);
    // One step more than there are files: the window never reaches its
    // maximum during the run, so it never hides itself (and gives the other
    // windows back) while the last file is still being tried.
    progress = new wxProgressDialog(_("Copying files"), _("Starting..."), static_cast<int>(items.size()) + 1, this,
                                    wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE);
    // It keeps this size: the toolkit would fit it to each longer text and
    // never shrink it again, off the screen for a long path. A text that is
    // too long for it is shortened instead (MessageFitter).
    const wxSize size(500, 200);
    progress->SetSizeHints(size, size);
    progress->SetSize(size);
    last_update = 0;
    DoBulkCopy();
    SetRunning(false);
}

void DlgBulkCopy::OnCancel(wxCommandEvent& event) {
    if (running) return;
    Close(false);
}

bool DlgBulkCopy::ShowProgress(int value, const wxString& message, bool same_file) {
    const long now = static_cast<long>(wxGetLocalTimeMillis().GetValue());
    if (same_file && now - last_update < kRetryUpdateMs) return true;
    last_update = now;
    return progress->Update(value, message);
}

void DlgBulkCopy::DoBulkCopy() {
    std::vector<std::string> paths;
    for (const BulkCopyItem& item : items) paths.push_back(item.path);
    // The progress window is app-modal: the check box cannot change while
    // the run goes on.
    const bool overwrite = CheckBox1->GetValue();
    bool cancelled = false;
    wxString message;  // the progress line of the file being tried
    // Once the run is under way, a file it has not reached has no outcome of
    // this run; until then (a start floppy out of reach) every file keeps its
    // own.
    bool begun = false;
    auto begin = [&] {
        if (begun) return;
        begun = true;
        for (BulkCopyItem& item : items) item.status = BULK_COPY_CANCELLED;
    };
    const MessageFitter fitted_message(progress);
    SpreadCallbacks callbacks;
    callbacks.trying = [&](size_t index, int, bool retry) {
        begin();
        if (!retry) message = fitted_message(wxString::Format("Copying file %s", wx_from_pc(items[index].path)));
        if (!ShowProgress(static_cast<int>(index) + 1, message, retry)) cancelled = true;
    };
    callbacks.stop = [&] { return cancelled; };
    callbacks.placed = [&](size_t index, const SpreadResult& result) {
        begin();
        items[index].status = status_of(result.outcome);
    };
    if (!spread_files(*fs, paths, SpinCtrl1->GetValue(), overwrite, callbacks)) {
        // The box comes once the progress window has gone.
        progress->Destroy();
        progress = nullptr;
        wxMessageBox("Could not change directory", "Error", wxICON_ERROR, this);
        return;
    }
    progress->Destroy();
    progress = nullptr;
    DlgBulkCopySummary* summary = new DlgBulkCopySummary(this, -1);
    summary->ShowSummary(&items);
    summary->Destroy();
}

BEGIN_EVENT_TABLE(DlgBulkCopySummary, wxDialog)
END_EVENT_TABLE()

DlgBulkCopySummary::DlgBulkCopySummary(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : items(nullptr) {
    Create(parent, id, _("Summary"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, _T("id"));
    SetClientSize(wxDefaultSize);
    Move(wxDefaultPosition);

    wxFlexGridSizer* outer = new wxFlexGridSizer(0, 1, 0, 0);
    Notebook1 = new wxNotebook(this, ID_NOTEBOOK1, wxDefaultPosition, wxSize(462, 245), 0, _T("ID_NOTEBOOK1"));
    ListCtrl1 = new wxListCtrl(Notebook1, ID_LISTCTRL1, wxDefaultPosition, wxDefaultSize, wxLC_REPORT,
                               wxDefaultValidator, _T("ID_LISTCTRL1"));
    ListCtrl2 = new wxListCtrl(Notebook1, ID_LISTCTRL2, wxDefaultPosition, wxDefaultSize, wxLC_REPORT,
                               wxDefaultValidator, _T("ID_LISTCTRL2"));
    ListCtrl3 = new wxListCtrl(Notebook1, ID_LISTCTRL3, wxDefaultPosition, wxDefaultSize, wxLC_REPORT,
                               wxDefaultValidator, _T("ID_LISTCTRL3"));
    ListCtrl4 = new wxListCtrl(Notebook1, ID_LISTCTRL4, wxDefaultPosition, wxDefaultSize, wxLC_REPORT,
                               wxDefaultValidator, _T("ID_LISTCTRL4"));
    Notebook1->AddPage(ListCtrl1, _("Succeeded"), true);
    Notebook1->AddPage(ListCtrl2, _("Failed"), false);
    Notebook1->AddPage(ListCtrl3, _("Skipped (too large)"), false);
    Notebook1->AddPage(ListCtrl4, _("Skipped (already exist)"), false);
    outer->Add(Notebook1, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);
    StaticText1 = new wxStaticText(this, ID_STATICTEXT1, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                   _T("ID_STATICTEXT1"));
    StaticText1->Hide();
    outer->Add(StaticText1, 0, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);
    Button1 = new wxButton(this, ID_BUTTON1, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                           _T("ID_BUTTON1"));
    outer->Add(Button1, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);
    SetSizer(outer);
    outer->Fit(this);
    outer->SetSizeHints(this);

    Connect(ID_BUTTON1, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(DlgBulkCopySummary::OnCancel));
    // The widths are set once, while the lists are empty. Fitted to its
    // header, the last column takes the rest of the list's width, as it does
    // where the system comes from; this toolkit leaves it at the header's
    // width, so the rest is given to it here.
    const int page_width = Notebook1->GetSize().GetWidth() - 8;
    for (wxListCtrl* list : {ListCtrl1, ListCtrl2, ListCtrl3, ListCtrl4}) {
        list->InsertColumn(0, _T("#"), wxLIST_FORMAT_LEFT);
        list->InsertColumn(1, _T("File"), wxLIST_FORMAT_LEFT);
        list->SetColumnWidth(0, wxLIST_AUTOSIZE);
        list->SetColumnWidth(1, wxLIST_AUTOSIZE_USEHEADER);
        const int rest = page_width - list->GetColumnWidth(0);
        if (rest > list->GetColumnWidth(1)) list->SetColumnWidth(1, rest);
    }
}

DlgBulkCopySummary::~DlgBulkCopySummary() {}

void DlgBulkCopySummary::FillLists(std::vector<BulkCopyItem>* items_) {
    items = items_;
    int not_copied = 0;
    for (const BulkCopyItem& item : *items) {
        wxListCtrl* list = nullptr;
        switch (item.status) {
        case BULK_COPY_SUCCEEDED: list = ListCtrl1; break;
        case BULK_COPY_FAILED: list = ListCtrl2; break;
        case BULK_COPY_TOO_LARGE: list = ListCtrl3; break;
        case BULK_COPY_EXISTS: list = ListCtrl4; break;
        case BULK_COPY_CANCELLED: ++not_copied; break;
        default: break;
        }
        if (!list) continue;
        const int row = list->GetItemCount();
        list->InsertItem(row, wxString::Format("%d", row));
        list->SetItem(row, 1, wx_from_pc(item.path));
    }
    if (not_copied > 0) {
        StaticText1->SetLabel(wxString::Format(_("Cancelled: %d file(s) were not copied."), not_copied));
        StaticText1->Show();
        GetSizer()->Fit(this);
        GetSizer()->SetSizeHints(this);
    }
}

int DlgBulkCopySummary::ShowSummary(std::vector<BulkCopyItem>* items_) {
    FillLists(items_);
    return ShowModal();
}

void DlgBulkCopySummary::OnCancel(wxCommandEvent& event) { Close(false); }

void Quorin_explorerFrame::OnBulkCopy(wxCommandEvent& event) {
    if (!DriveTest()) return;
    // The run uses drive on this thread; a new fill starts with the Navigate below.
    ListContent->StopListFill();
    DlgBulkCopy* dialog = new DlgBulkCopy(this, -1);
    dialog->Execute(&drive);
    dialog->Destroy();
    const wxTreeItemId root = TreeCtrl1->GetRootItem();
    FillTreeItem("/", root);
    ListContent->Navigate(_T("/"));
    TreeCtrl1->Expand(root);
}
