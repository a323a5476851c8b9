// The search dialog, its progress box and the two search threads.
#include "SearchDialogs.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>

#include <cstdint>

#include "GuiThread.h"
#include "WxText.h"

// Identifiers of the search dialog, then of the progress box, drawn in this order.
const long DlgSearch::ID_STATICTEXT1 = wxNewId();
const long DlgSearch::ID_TEXTCTRL1 = wxNewId();
const long DlgSearch::ID_RADIOBUTTON1 = wxNewId();
const long DlgSearch::ID_RADIOBUTTON2 = wxNewId();
const long DlgSearch::ID_STATICTEXT2 = wxNewId();
const long DlgSearch::ID_SPINCTRL1 = wxNewId();
const long DlgSearch::ID_STATICTEXT3 = wxNewId();
const long DlgSearch::ID_SPINCTRL2 = wxNewId();
const long DlgSearch::ID_STATICTEXT4 = wxNewId();
const long DlgSearch::ID_TEXTCTRL2 = wxNewId();
const long DlgSearch::ID_CHECKBOX1 = wxNewId();
const long DlgSearch::ID_CHECKBOX2 = wxNewId();
const long DlgSearch::ID_CHECKBOX3 = wxNewId();
const long DlgSearch::ID_BUTTON1 = wxNewId();
const long DlgSearch::ID_CANCEL = wxNewId();

const long DlgSearchProgress::ID_STATICTEXT1 = wxNewId();
const long DlgSearchProgress::ID_BUTTON1 = wxNewId();

namespace {

// One box for the floppies a search could not read, each on a line of its
// own (the first ten of them, then how many more).
void tell_unread(const std::vector<UnreadFloppy>& unread, wxWindow* parent) {
    // With an empty list no box is shown at all. With 13 unread floppies the text gets ten "Floppy
    // n: why" lines and then "and 3 more".
    if (unread.empty()) return;
    const size_t shown_at_most = 10;
    std::string text = "Some floppies could not be searched:";
    for (size_t i = 0; i < unread.size() && i < shown_at_most; ++i)
        text += "\nFloppy " + std::to_string(unread[i].floppy) + ": " + unread[i].why;
    if (unread.size() > shown_at_most) text += "\nand " + std::to_string(unread.size() - shown_at_most) + " more";
    // The joined text is converted from the system code page to a wxString before it is shown,
    // modally over parent.
    wxMessageBox(wx_from_system(text), "Error", wxOK | wxICON_ERROR, parent);
}

}  // namespace

BEGIN_EVENT_TABLE(DlgSearch, wxDialog)
END_EVENT_TABLE()

DlgSearch::DlgSearch(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : fs(nullptr), results(nullptr) {
    // The pos and size arguments are not used: the dialog is always created at the default
    // position and size, and the sizers below then fit it to its content.
    Create(parent, id, _("Search for files"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, _T("id"));
    SetClientSize(wxDefaultSize);
    Move(wxDefaultPosition);

    wxFlexGridSizer* outer = new wxFlexGridSizer(0, 1, 0, 0);

    // Row 1: the query.
    wxFlexGridSizer* query_grid = new wxFlexGridSizer(0, 2, 0, 0);
    StaticText1 = new wxStaticText(this, ID_STATICTEXT1, _("Search query:"), wxDefaultPosition, wxDefaultSize, 0,
                                   _T("ID_STATICTEXT1"));
    query_grid->Add(StaticText1, 1, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
    TextCtrl1 = new wxTextCtrl(this, ID_TEXTCTRL1, wxEmptyString, wxDefaultPosition, wxSize(182, 21), 0,
                               wxDefaultValidator, _T("ID_TEXTCTRL1"));
    TextCtrl1->SetToolTip(_("Enter full or part of the file name.\nCase-sensitive."));
    query_grid->Add(TextCtrl1, 1, wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, 5);
    outer->Add(query_grid, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);

    // Row 2: where to search, one group of two radio buttons.
    wxFlexGridSizer* where_grid = new wxFlexGridSizer(0, 3, 0, 0);
    RadioButton1 = new wxRadioButton(this, ID_RADIOBUTTON1, _("Search in floppies"), wxDefaultPosition,
                                     wxDefaultSize, 0, wxDefaultValidator, _T("ID_RADIOBUTTON1"));
    where_grid->Add(RadioButton1, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);
    RadioButton2 = new wxRadioButton(this, ID_RADIOBUTTON2, _("Search in path"), wxDefaultPosition, wxDefaultSize,
                                     0, wxDefaultValidator, _T("ID_RADIOBUTTON2"));
    // The path search is the default here, and Execute selects it again on each show.
    RadioButton2->SetValue(true);
    where_grid->Add(RadioButton2, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);
    outer->Add(where_grid, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);

    // Row 3: the range of floppies.
    wxStaticBoxSizer* floppies_box = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Search in floppies"));
    wxFlexGridSizer* floppies_grid = new wxFlexGridSizer(0, 2, 0, 0);
    StaticText2 = new wxStaticText(this, ID_STATICTEXT2, _("Begin in floppy"), wxDefaultPosition, wxDefaultSize, 0,
                                   _T("ID_STATICTEXT2"));
    floppies_grid->Add(StaticText2, 1, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
    // Both spin controls start with the range 0 to 100. Execute widens only SpinCtrl2 to the
    // drive's entry count; SpinCtrl1 keeps 0 to 100.
    SpinCtrl1 = new wxSpinCtrl(this, ID_SPINCTRL1, _T("0"), wxDefaultPosition, wxDefaultSize, 0, 0, 100, 0,
                               _T("ID_SPINCTRL1"));
    SpinCtrl1->SetValue(0);
    floppies_grid->Add(SpinCtrl1, 1, wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, 5);
    StaticText3 = new wxStaticText(this, ID_STATICTEXT3, _("End in floppy"), wxDefaultPosition, wxDefaultSize, 0,
                                   _T("ID_STATICTEXT3"));
    floppies_grid->Add(StaticText3, 1, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
    SpinCtrl2 = new wxSpinCtrl(this, ID_SPINCTRL2, _T("0"), wxDefaultPosition, wxDefaultSize, 0, 0, 100, 0,
                               _T("ID_SPINCTRL2"));
    SpinCtrl2->SetValue(0);
    floppies_grid->Add(SpinCtrl2, 1, wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, 5);
    floppies_box->Add(floppies_grid, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    outer->Add(floppies_box, 1, wxALL | wxEXPAND, 5);

    // Row 4: the folder.
    wxStaticBoxSizer* path_box = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Search in path"));
    wxFlexGridSizer* path_grid = new wxFlexGridSizer(0, 2, 0, 0);
    // Column 1 holds the path box, so only that column takes extra width when the dialog grows.
    path_grid->AddGrowableCol(1);
    StaticText4 = new wxStaticText(this, ID_STATICTEXT4, _("Path"), wxDefaultPosition, wxDefaultSize, 0,
                                   _T("ID_STATICTEXT4"));
    path_grid->Add(StaticText4, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);
    // The "#" text is only a placeholder; Execute overwrites it with the drive's current path
    // before the dialog is shown.
    TextCtrl2 = new wxTextCtrl(this, ID_TEXTCTRL2, _("#"), wxDefaultPosition, wxSize(204, 21), 0, wxDefaultValidator,
                               _T("ID_TEXTCTRL2"));
    path_grid->Add(TextCtrl2, 1, wxALL | wxEXPAND, 5);
    path_box->Add(path_grid, 1, wxALL | wxEXPAND, 5);
    outer->Add(path_box, 1, wxALL | wxEXPAND, 5);

    // Row 5: the options.
    wxStaticBoxSizer* options_box = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Options"));
    wxFlexGridSizer* options_grid = new wxFlexGridSizer(0, 2, 0, 0);
    CheckBox1 = new wxCheckBox(this, ID_CHECKBOX1, _("Exact match"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, _T("ID_CHECKBOX1"));
    CheckBox1->SetValue(false);
    options_grid->Add(CheckBox1, 1, wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, 5);
    CheckBox2 = new wxCheckBox(this, ID_CHECKBOX2, _("Search subdirectories"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, _T("ID_CHECKBOX2"));
    CheckBox2->SetValue(true);
    options_grid->Add(CheckBox2, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);
    CheckBox3 = new wxCheckBox(this, ID_CHECKBOX3, _("Case sensitive"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, _T("ID_CHECKBOX3"));
    CheckBox3->SetValue(false);
    options_grid->Add(CheckBox3, 1, wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, 5);
    options_box->Add(options_grid, 1, wxALL | wxEXPAND, 5);
    outer->Add(options_box, 1, wxALL | wxEXPAND, 5);

    // Row 6: OK and Cancel.
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    Button1 = new wxButton(this, ID_BUTTON1, _("OK"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                           _T("ID_BUTTON1"));
    buttons->Add(Button1, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    Cancel = new wxButton(this, ID_CANCEL, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                          _T("ID_CANCEL"));
    buttons->Add(Cancel, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    outer->Add(buttons, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);

    // The dialog takes ownership of the sizer tree. Fit sizes the window to its content, and
    // SetSizeHints makes that size the minimum, so the window cannot be shrunk below it.
    SetSizer(outer);
    outer->Fit(this);
    outer->SetSizeHints(this);

    // Each radio button switches which controls are enabled: the floppy range spins for one mode,
    // the path box for the other.
    Connect(ID_RADIOBUTTON1, wxEVT_COMMAND_RADIOBUTTON_SELECTED,
            wxCommandEventHandler(DlgSearch::OnSearchInFloppies));
    Connect(ID_RADIOBUTTON2, wxEVT_COMMAND_RADIOBUTTON_SELECTED, wxCommandEventHandler(DlgSearch::OnSearchInPath));
    Connect(ID_BUTTON1, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(DlgSearch::OnOk));
    Connect(ID_CANCEL, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(DlgSearch::OnCancel));
}

DlgSearch::~DlgSearch() {}

// fs must not be null, since it is dereferenced at once. Both pointers are kept only to be copied
// into the request in OnOk. The value of ShowModal is returned as is; OnOk and OnCancel both end
// the dialog through Close(false).
int DlgSearch::Execute(FatFs* fs_, std::vector<FILEINFO>* results_) {
    fs = fs_;
    results = results_;
    TextCtrl2->SetValue(wx_from_system(fs->GetPath()));
    // The end spin is set to the top of its new range, so the default floppy range reaches the
    // drive's last entry. For example, a count of 12 gives a range of 0 to 12 and a value of 12.
    const int count = fs->CountEntries();
    SpinCtrl2->SetRange(0, count);
    SpinCtrl2->SetValue(count);
    // A new search dialog searches the folder on show.
    SpinCtrl1->Enable(false);
    SpinCtrl2->Enable(false);
    TextCtrl2->Enable(true);
    // Setting a radio button from code fires no selection event, so the enable states that
    // OnSearchInPath would set are applied by hand just above.
    RadioButton2->SetValue(true);
    return ShowModal();
}

void DlgSearch::OnSearchInFloppies(wxCommandEvent& event) {
    SpinCtrl1->Enable(true);
    SpinCtrl2->Enable(true);
    TextCtrl2->Enable(false);
}

void DlgSearch::OnSearchInPath(wxCommandEvent& event) {
    SpinCtrl1->Enable(false);
    SpinCtrl2->Enable(false);
    TextCtrl2->Enable(true);
}

void DlgSearch::OnOk(wxCommandEvent& event) {
    // A new progress box is made for each OK, parented to this dialog. RunSearch blocks until the
    // search has ended, so the box can be deleted right after it returns.
    DlgSearchProgress* progress = new DlgSearchProgress(this, -1);
    // The request lives on this stack frame. It stays valid for the search thread because
    // RunSearch returns only after that thread has finished or never ran.
    SearchRequest request;
    request.fs = fs;
    request.results = results;
    request.exact_match = CheckBox1->GetValue();
    request.subdirectories = CheckBox2->GetValue();
    request.case_sensitive = CheckBox3->GetValue();
    request.in_floppies = RadioButton1->GetValue();
    request.first_floppy = SpinCtrl1->GetValue();
    request.end_floppy = SpinCtrl2->GetValue();
    // Every name on a floppy has a form in the library's code page; a query or
    // folder without one names nothing there, so nothing is searched.
    const bool texts = system_from_wx(TextCtrl1->GetValue(), request.query) &&
                       system_from_wx(TextCtrl2->GetValue(), request.path);
    if (texts) progress->RunSearch(&request);
    delete progress;
    // Unread floppies are reported only when a search was started; SearchUnread comes from the
    // drive object after the search.
    if (texts) tell_unread(fs->SearchUnread(), this);
    // The close is not forced, so the dialog's close handling may still refuse it.
    Close(false);
}

void DlgSearch::OnCancel(wxCommandEvent& event) { Close(false); }

BEGIN_EVENT_TABLE(DlgSearchProgress, wxDialog)
END_EVENT_TABLE()

DlgSearchProgress::DlgSearchProgress(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : search_thread(nullptr) {
    // Style 0 gives the box no caption bar and no close button. Cancel is its only control.
    Create(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, _T("id"));
    SetClientSize(wxSize(287, 52));
    Move(wxDefaultPosition);
    StaticText1 = new wxStaticText(this, ID_STATICTEXT1, _("Searching... Please wait"), wxPoint(24, 24),
                                   wxDefaultSize, 0, _T("ID_STATICTEXT1"));
    Button1 = new wxButton(this, ID_BUTTON1, _("Cancel"), wxPoint(184, 16), wxDefaultSize, 0, wxDefaultValidator,
                           _T("ID_BUTTON1"));
    Centre(wxBOTH);
    // Close requests are refused, so the window manager or the Escape key cannot end the modal
    // loop. Only the hand-off posted by the checker thread ends it.
    RefuseCloseRequests();
    Connect(ID_BUTTON1, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(DlgSearchProgress::OnCancel));
    // The handler does not call Skip, so the default init-dialog processing is not run for this
    // box.
    Connect(wxID_ANY, wxEVT_INIT_DIALOG, wxInitDialogEventHandler(DlgSearchProgress::OnInitDialog));
}

DlgSearchProgress::~DlgSearchProgress() {
    // The search has ended before the box closed (or never ran): the thread
    // object is all that is left of it.
    delete search_thread;
}

// Returns wxID_CANCEL when either thread fails to start. Otherwise it returns the modal result,
// which comes only after the search thread has ended.
int DlgSearchProgress::RunSearch(SearchRequest* request) {
    // Armed before the thread exists, so that a Cancel that comes at once
    // still reaches this search.
    request->fs->PrepareSearch();
    search_thread = new ThreadDoSearch(request);
    // Because of short-circuit evaluation, Run is tried only after Create has succeeded. In either
    // failure the thread never ran, so deleting it here is enough.
    if (search_thread->Create() != wxTHREAD_NO_ERROR || search_thread->Run() != wxTHREAD_NO_ERROR) {
        // No search runs, so there is nothing to wait for behind the box.
        delete search_thread;
        search_thread = nullptr;
        return wxID_CANCEL;
    }
    // The checker receives the box and the search thread. It waits on the thread and then hands
    // the close back to the GUI thread, so the GUI thread itself never blocks on the search.
    ThreadCheckFinished* checker = new ThreadCheckFinished(this, search_thread);
    if (checker->Create() != wxTHREAD_NO_ERROR) {
        delete checker;
        search_thread->Wait();  // nobody else would close the box: wait here instead
        return wxID_CANCEL;
    }
    if (checker->Run() != wxTHREAD_NO_ERROR) {
        checker->Delete();  // a created detached thread that never ran deletes itself on Delete
        search_thread->Wait();
        return wxID_CANCEL;
    }
    // Blocks the GUI in the box's modal loop until EndHandOff, queued by the checker, ends it.
    return ShowModal();
}

// A no-op if no thread was made. The stop is asked of the drive object through the thread's own
// request pointer.
void DlgSearchProgress::OnCancel(wxCommandEvent& event) {
    // The box still closes only once the search thread has ended by itself.
    if (search_thread) search_thread->request->fs->RequestStop();
}

void DlgSearchProgress::OnInitDialog(wxInitDialogEvent& event) {}

// The thread is joinable, so the checker can Wait on it and the box's destructor must delete it;
// it does not delete itself.
ThreadDoSearch::ThreadDoSearch(SearchRequest* request_) : wxThread(wxTHREAD_JOINABLE), request(request_) {}

// The request chooses between the two Search overloads: the floppy range first_floppy to
// end_floppy, or the single path. The results go into the vector the frame passed to Execute.
wxThread::ExitCode ThreadDoSearch::Entry() {
    const SearchRequest& r = *request;
    bool found;
    if (r.in_floppies)
        found = r.fs->Search(*r.results, r.query, r.subdirectories, r.exact_match, r.case_sensitive, r.first_floppy,
                             r.end_floppy);
    else
        found = r.fs->Search(*r.results, r.query, r.subdirectories, r.exact_match, r.case_sensitive, r.path);
    // The bool is carried through the pointer-sized exit code as 0 or 1.
    return reinterpret_cast<ExitCode>(static_cast<intptr_t>(found));
}

// A detached thread deletes itself when Entry returns, so nothing else frees the checker after it
// has run.
ThreadCheckFinished::ThreadCheckFinished(DlgSearchProgress* dialog_, ThreadDoSearch* search_thread_)
    : wxThread(wxTHREAD_DETACHED), dialog(dialog_), search_thread(search_thread_) {}

wxThread::ExitCode ThreadCheckFinished::Entry() {
    // Blocks this helper thread, not the GUI, until the search thread has returned from Entry.
    search_thread->Wait();
    // The box lives until its modal loop has ended, and only this hand-off
    // ends it, so it is still there when the GUI thread runs it; a hand-off
    // that comes before the loop runs is kept until it does.
    DlgSearchProgress* box = dialog;
    // Only the raw box pointer is captured; EndHandOff then runs on the GUI thread, where the
    // modal loop can be ended.
    gui_thread::post([box] { box->EndHandOff(); });
    return 0;
}
