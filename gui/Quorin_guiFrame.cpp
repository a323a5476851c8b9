// The formatting tool's window: controls, menus, the drive list, opening the
// chosen drive, its facts, Quit and About. The format run lives in
// FormatRun.cpp, the set-active command in DlgSetActive.cpp.
#include "Quorin_guiFrame.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <cstdint>
#include <vector>

#include "DriveWriteLock.h"
#include "ExchangeNote.h"
#include "StoredTexts.h"
#include "WxText.h"

// The values are handed out when the program starts, so code refers to them by name, as the
// Connect calls below do, never by number.
const long Quorin_guiFrame::ID_STATICTEXT1 = wxNewId();
const long Quorin_guiFrame::ID_COMBOBOX1 = wxNewId();
const long Quorin_guiFrame::ID_STATICTEXT2 = wxNewId();
const long Quorin_guiFrame::ID_TEXTCTRL1 = wxNewId();
const long Quorin_guiFrame::ID_STATICTEXT7 = wxNewId();
const long Quorin_guiFrame::ID_TEXTCTRL2 = wxNewId();
const long Quorin_guiFrame::ID_STATICTEXT8 = wxNewId();
const long Quorin_guiFrame::ID_TEXTCTRL3 = wxNewId();
const long Quorin_guiFrame::ID_STATICTEXT9 = wxNewId();
const long Quorin_guiFrame::ID_TEXTCTRL4 = wxNewId();
const long Quorin_guiFrame::ID_STATICTEXT10 = wxNewId();
const long Quorin_guiFrame::ID_TEXTCTRL5 = wxNewId();
const long Quorin_guiFrame::ID_BUTTON2 = wxNewId();
const long Quorin_guiFrame::ID_STATICTEXT3 = wxNewId();
const long Quorin_guiFrame::ID_SPINCTRL1 = wxNewId();
const long Quorin_guiFrame::ID_STATICTEXT4 = wxNewId();
const long Quorin_guiFrame::ID_CHOICE1 = wxNewId();
const long Quorin_guiFrame::ID_STATICTEXT5 = wxNewId();
const long Quorin_guiFrame::ID_CHECKBOX1 = wxNewId();
const long Quorin_guiFrame::ID_BUTTON1 = wxNewId();
const long Quorin_guiFrame::idMenuRefresh = wxNewId();
const long Quorin_guiFrame::idMenuSetActive = wxNewId();
const long Quorin_guiFrame::idMenuQuit = wxNewId();
const long Quorin_guiFrame::idMenuAbout = wxNewId();

// The table stays empty: every handler is bound with Connect at the end of the constructor, so a
// new control's handler belongs there.
BEGIN_EVENT_TABLE(Quorin_guiFrame, wxFrame)
END_EVENT_TABLE()

namespace {

// Written to a fact field that has nothing to show; fact_field starts each field with the same
// text, so a field looks alike before the first update and after a closed drive.
const char kNotAvailable[] = "#n/a";

// Every item of the two grids: proportion 1, 5 pixels all round.
constexpr int kBorder = 5;
// A label sits against the right edge of its cell, next to its control, and in the middle of the
// row's height.
constexpr int kLabelFlags = wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;
// An item that fills its cell. Centring it as well would stop it filling:
// the toolkit lets alignment in both directions win over wxEXPAND.
constexpr int kFillFlags = wxALL | wxEXPAND;

// A disabled text control that shows one drive fact.
wxTextCtrl* fact_field(wxWindow* parent, long id, const char* name) {
    // At 133 by 21 pixels the field keeps one width for every fact; it shows the not-available
    // text until UpdateDiskInfo writes one.
    wxTextCtrl* field = new wxTextCtrl(parent, id, _("#n/a"), wxDefaultPosition, wxSize(133, 21), 0,
                                       wxDefaultValidator, name);
    // Disabled, so the user cannot type into it; the program still writes it with SetValue.
    field->Disable();
    return field;
}

wxStaticText* label(wxWindow* parent, long id, const wxString& text, const char* name) {
    return new wxStaticText(parent, id, text, wxDefaultPosition, wxDefaultSize, 0, name);
}

}  // namespace

// Builds the facts grid and the Format box into a one-column grid, adds the menus, fits the
// window, binds the handlers, then fills the drive list and the size choice with the drive
// commands off.
Quorin_guiFrame::Quorin_guiFrame(wxWindow* parent, wxWindowID id) {
    // A caption with a minimize box; no close box, no maximize box, no
    // resizing. A thin border is what such a window has anyway: asked for
    // explicitly, this toolkit would drop the caption with it.
    Create(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX, _T("wxID_ANY"));
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));

    // The facts of the chosen drive.
    wxFlexGridSizer* FlexGridSizer3 = new wxFlexGridSizer(4, 1, 0, 0);
    // Declared with 5 rows once; the toolkit now wants the rows left open when a
    // grid holds more items than rows x columns, and grows it by rows alike.
    wxFlexGridSizer* FlexGridSizer1 = new wxFlexGridSizer(0, 2, 0, 0);
    // The grid fills row by row over two columns, so the order of the Add calls pairs each label
    // with the control added after it.
    StaticText1 = label(this, ID_STATICTEXT1, _("Select a flash disk"), "ID_STATICTEXT1");
    FlexGridSizer1->Add(StaticText1, 1, kLabelFlags, kBorder);
    // Read-only, so its text is a listed letter or empty; OpenListedDisk and ReopenListedDisk read
    // it back with GetValue.
    ComboBox1 = new wxComboBox(this, ID_COMBOBOX1, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, 0,
                               wxCB_READONLY, wxDefaultValidator, _T("ID_COMBOBOX1"));
    FlexGridSizer1->Add(ComboBox1, 1, wxALL | wxEXPAND | wxALIGN_CENTER_VERTICAL, kBorder);
    StaticText2 = label(this, ID_STATICTEXT2, _("Formatted using this app?"), "ID_STATICTEXT2");
    FlexGridSizer1->Add(StaticText2, 1, kLabelFlags, kBorder);
    TextCtrl1 = fact_field(this, ID_TEXTCTRL1, "ID_TEXTCTRL1");
    FlexGridSizer1->Add(TextCtrl1, 1, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    StaticText7 = label(this, ID_STATICTEXT7, _("Size"), "ID_STATICTEXT7");
    FlexGridSizer1->Add(StaticText7, 1, kLabelFlags, kBorder);
    TextCtrl2 = fact_field(this, ID_TEXTCTRL2, "ID_TEXTCTRL2");
    // Centred in both directions, a fact field keeps its own 133-pixel width rather than
    // stretching with the column.
    FlexGridSizer1->Add(TextCtrl2, 1, wxALL | wxALIGN_CENTER, kBorder);
    StaticText8 = label(this, ID_STATICTEXT8, _("Number of partitions"), "ID_STATICTEXT8");
    FlexGridSizer1->Add(StaticText8, 1, kLabelFlags, kBorder);
    TextCtrl3 = fact_field(this, ID_TEXTCTRL3, "ID_TEXTCTRL3");
    FlexGridSizer1->Add(TextCtrl3, 1, wxALL | wxALIGN_CENTER, kBorder);
    StaticText9 = label(this, ID_STATICTEXT9, _("Partition size"), "ID_STATICTEXT9");
    FlexGridSizer1->Add(StaticText9, 1, kLabelFlags, kBorder);
    TextCtrl4 = fact_field(this, ID_TEXTCTRL4, "ID_TEXTCTRL4");
    FlexGridSizer1->Add(TextCtrl4, 1, wxALL | wxALIGN_CENTER, kBorder);
    StaticText10 = label(this, ID_STATICTEXT10, _("Active partition"), "ID_STATICTEXT10");
    FlexGridSizer1->Add(StaticText10, 1, kLabelFlags, kBorder);
    TextCtrl5 = fact_field(this, ID_TEXTCTRL5, "ID_TEXTCTRL5");
    FlexGridSizer1->Add(TextCtrl5, 1, wxALL | wxALIGN_CENTER, kBorder);
    // An empty cell in the label column, so the Set active button lands in the control column of
    // the last row.
    FlexGridSizer1->Add(-1, -1, 1, kLabelFlags, kBorder);
    Button2 = new wxButton(this, ID_BUTTON2, _("Set active partition..."), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, _T("ID_BUTTON2"));
    FlexGridSizer1->Add(Button2, 1, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    FlexGridSizer3->Add(FlexGridSizer1, 1, kFillFlags, kBorder);

    // The Format box.
    wxFlexGridSizer* FlexGridSizer2 = new wxFlexGridSizer(0, 3, 0, 0);
    // The Format box's controls are created as children of the static box, the parent the toolkit
    // expects for controls shown inside a box.
    wxStaticBoxSizer* StaticBoxSizer1 = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Format"));
    wxWindow* box = StaticBoxSizer1->GetStaticBox();
    wxFlexGridSizer* FlexGridSizer4 = new wxFlexGridSizer(0, 2, 0, 0);
    StaticText3 = label(box, ID_STATICTEXT3, _("Number of partitions"), "ID_STATICTEXT3");
    FlexGridSizer4->Add(StaticText3, 1, kLabelFlags, kBorder);
    // Range 1 to 1000, starting at 100; OnStartFormat passes the value unchanged to the worker as
    // the number of floppies.
    SpinCtrl1 = new wxSpinCtrl(box, ID_SPINCTRL1, _T("100"), wxDefaultPosition, wxDefaultSize, 0, 1, 1000, 100,
                               _T("ID_SPINCTRL1"));
    SpinCtrl1->SetValue(_T("100"));
    FlexGridSizer4->Add(SpinCtrl1, 1, wxALL | wxEXPAND | wxALIGN_CENTER_VERTICAL, kBorder);
    StaticText4 = label(box, ID_STATICTEXT4, _("Floppy partition size"), "ID_STATICTEXT4");
    FlexGridSizer4->Add(StaticText4, 1, kLabelFlags, kBorder);
    Choice1 = new wxChoice(box, ID_CHOICE1, wxDefaultPosition, wxDefaultSize, 0, 0, 0, wxDefaultValidator,
                           _T("ID_CHOICE1"));
    FlexGridSizer4->Add(Choice1, 1, kFillFlags, kBorder);
    StaticText5 = label(box, ID_STATICTEXT5, _("Quick format"), "ID_STATICTEXT5");
    FlexGridSizer4->Add(StaticText5, 1, kLabelFlags, kBorder);
    CheckBox1 = new wxCheckBox(box, ID_CHECKBOX1, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, _T("ID_CHECKBOX1"));
    CheckBox1->SetValue(false);
    FlexGridSizer4->Add(CheckBox1, 1, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
    Button1 = new wxButton(box, ID_BUTTON1, _("Start format"), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, _T("ID_BUTTON1"));
    FlexGridSizer4->Add(Button1, 1, wxALL | wxALIGN_CENTER, kBorder);
    // Given the id wxID_CANCEL, the button is bound to OnQuit below, so Cancel resets the active
    // floppy and closes like the Quit command.
    Button3 = new wxButton(box, wxID_CANCEL, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                           _T("wxID_CANCEL"));
    FlexGridSizer4->Add(Button3, 1, wxALL | wxALIGN_CENTER, kBorder);
    StaticBoxSizer1->Add(FlexGridSizer4, 1, wxALL | wxALIGN_CENTER, kBorder);
    FlexGridSizer2->Add(StaticBoxSizer1, 1, wxALL | wxALIGN_CENTER, kBorder);
    FlexGridSizer3->Add(FlexGridSizer2, 1, kFillFlags, kBorder);
    SetSizer(FlexGridSizer3);

    wxMenuBar* MenuBar1 = new wxMenuBar();
    wxMenu* Menu1 = new wxMenu();
    MenuItem3 = new wxMenuItem(Menu1, idMenuRefresh, _("Refresh disk list"), wxEmptyString, wxITEM_NORMAL);
    Menu1->Append(MenuItem3);
    MenuItem4 = new wxMenuItem(Menu1, idMenuSetActive, _("Set active partition..."), wxEmptyString, wxITEM_NORMAL);
    Menu1->Append(MenuItem4);
    wxMenuItem* MenuItem1 =
        new wxMenuItem(Menu1, idMenuQuit, _("Quit\tAlt-F4"), _("Quit the application"), wxITEM_NORMAL);
    Menu1->Append(MenuItem1);
    MenuBar1->Append(Menu1, _("&File"));
    wxMenu* Menu2 = new wxMenu();
    wxMenuItem* MenuItem2 =
        new wxMenuItem(Menu2, idMenuAbout, _("About\tF1"), _("Show info about this application"), wxITEM_NORMAL);
    Menu2->Append(MenuItem2);
    MenuBar1->Append(Menu2, _("Help"));
    SetMenuBar(MenuBar1);

    // Run after the menu bar is set, so the fitted size counts it; SetSizeHints then makes that
    // size the smallest the window may take.
    FlexGridSizer3->Fit(this);
    FlexGridSizer3->SetSizeHints(this);

    // Picking a letter opens the drive and leaves it open; pressing Enter in the box opens it,
    // shows its facts and closes it again.
    Connect(ID_COMBOBOX1, wxEVT_COMMAND_COMBOBOX_SELECTED,
            wxCommandEventHandler(Quorin_guiFrame::OnDiskSelected));
    Connect(ID_COMBOBOX1, wxEVT_COMMAND_TEXT_ENTER, wxCommandEventHandler(Quorin_guiFrame::OnDiskTextEnter));
    Connect(ID_BUTTON2, wxEVT_COMMAND_BUTTON_CLICKED,
            wxCommandEventHandler(Quorin_guiFrame::OnSetActivePartition));
    Connect(ID_CHOICE1, wxEVT_COMMAND_CHOICE_SELECTED,
            wxCommandEventHandler(Quorin_guiFrame::OnFloppySizeSelected));
    Connect(ID_BUTTON1, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(Quorin_guiFrame::OnStartFormat));
    Connect(wxID_CANCEL, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(Quorin_guiFrame::OnQuit));
    Connect(idMenuRefresh, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(Quorin_guiFrame::OnRefreshDiskList));
    Connect(idMenuSetActive, wxEVT_COMMAND_MENU_SELECTED,
            wxCommandEventHandler(Quorin_guiFrame::OnSetActivePartition));
    Connect(idMenuQuit, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(Quorin_guiFrame::OnQuit));
    Connect(idMenuAbout, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(Quorin_guiFrame::OnAbout));

    FillDiskList(ComboBox1);

    // Each entry carries the row of sects_floppy that formats its size.
    Choice1->Insert(_("720K"), 0, reinterpret_cast<void*>(intptr_t{6}));
    Choice1->Insert(_("1.20M"), 1, reinterpret_cast<void*>(intptr_t{7}));
    Choice1->Insert(_("1.44M"), 2, reinterpret_cast<void*>(intptr_t{8}));
    // Example: the default selection 2 carries row 8, so OnStartFormat reads 8 from the client
    // data and takes its floppy size from sects_floppy[8].
    Choice1->SetSelection(2);

    // No drive is chosen yet, since filling the list selects nothing, so the three drive commands
    // start off; OpenSelectedDisk turns them on or off together.
    Button1->Disable();
    MenuItem4->Enable(false);
    Button2->Disable();

    SetTitle(wx_from_system(stored_text(title_block)));
}

// Releases the drive in case a command left it open, as picking a letter from the list does.
Quorin_guiFrame::~Quorin_guiFrame() { drive.CloseDisk(); }

void Quorin_guiFrame::FillDiskList(wxComboBox* combo) {
    std::vector<char> letters;
    DetectUsbDrives(letters);
    combo->Clear();
    // A letter becomes a one-character entry; going through unsigned char keeps a letter above 127
    // from becoming a negative code point.
    for (char letter : letters) combo->Append(wxString(wxUniChar(static_cast<unsigned char>(letter))));
}

bool Quorin_guiFrame::OpenSelectedDisk(std::string name) {
    // Closing first means a failed open leaves no drive open, not the one chosen before.
    drive.CloseDisk();
    if (!drive.OpenDisk(name)) {
        // The box of an unfinished change of the active floppy says why.
        if (!show_exchange_note(this))
            wxMessageBox("Could not open the flash drive.Make sure that the flash drive is inserted and is not used "
                         "by another application",
                         "Warning", wxICON_ERROR, this);
        Button1->Disable();
        MenuItem4->Enable(false);
        Button2->Disable();
        return false;
    }
    // Also shown after a successful open, where its result is ignored and the open goes ahead.
    show_exchange_note(this);
    Button1->Enable();
    MenuItem4->Enable(true);
    Button2->Enable();
    // The commands stay enabled for a drive without this tool's table, since formatting it is how
    // it gets one.
    if (!drive.IsValidPartitionTable()) {
        wxMessageBox("This USB Flash Drive has been Not initially formatted using this application.Please select "
                     "the appropriate options from below to proceed",
                     "Warning", wxICON_EXCLAMATION, this);
        // Only the first fact is written here; the callers fill the rest through UpdateDiskInfo.
        TextCtrl1->SetValue("No");
    }
    return true;
}

bool Quorin_guiFrame::OpenListedDisk() {
    // A text with no form in the system's code page names no drive.
    std::string name;
    if (!system_from_wx(ComboBox1->GetValue(), name)) name.clear();
    return OpenSelectedDisk(name);
}

bool Quorin_guiFrame::ReopenListedDisk() {
    drive.CloseDisk();
    // With no drive chosen (or none listed) there is nothing to open, and
    // nothing to say about it.
    std::string name;
    if (!system_from_wx(ComboBox1->GetValue(), name) || name.empty()) return false;
    const bool opened = drive.OpenDisk(name);
    // Shown whether or not the drive opened; its result does not change what is returned.
    show_exchange_note(this);
    return opened;
}

// Three cases: with no drive open all five fields read not available; with a drive but no valid
// table, the size and No; with a valid table, all five facts.
void Quorin_guiFrame::UpdateDiskInfo() {
    if (!drive.IsOpen()) {
        for (wxTextCtrl* field : {TextCtrl1, TextCtrl2, TextCtrl3, TextCtrl4, TextCtrl5}) field->SetValue(kNotAvailable);
        return;
    }
    // size_str takes a sector count and the bytes per sector, as the partition size below shows.
    const int bps = drive.GetDiskGeometry()->bytes_per_sector;
    TextCtrl2->SetValue(wx_from_system(size_str(drive.GetDiskSize(), bps)));
    if (!drive.IsValidPartitionTable()) {
        TextCtrl1->SetValue("No");
        for (wxTextCtrl* field : {TextCtrl3, TextCtrl4, TextCtrl5}) field->SetValue(kNotAvailable);
        return;
    }
    TextCtrl1->SetValue("Yes");
    TextCtrl3->SetValue(wx_from_system(U64ToStr(static_cast<unsigned long long>(drive.CountEntries()), 10)));
    // Only entry 0 is measured: the field shows one size for the whole table.
    TextCtrl4->SetValue(wx_from_system(size_str(drive.GetEntry(0)->sector_count, bps)));
    // Shown 1-based; widened so that no stored value wraps to 0.
    unsigned long long active = drive.GetPartitionTable()->active_entry;
    // For example a stored 0 shows as 1 and a stored 2 as 3.
    TextCtrl5->SetValue(wx_from_system(U64ToStr(active + 1, 10)));
}

// The name comes from the event's text, the letter just picked; the drive stays open afterwards,
// unlike after OnDiskTextEnter.
void Quorin_guiFrame::OnDiskSelected(wxCommandEvent& event) {
    std::string name;
    if (!system_from_wx(event.GetString(), name)) name.clear();
    OpenSelectedDisk(name);
    UpdateDiskInfo();
}

void Quorin_guiFrame::OnDiskTextEnter(wxCommandEvent& event) {
    OpenListedDisk();
    UpdateDiskInfo();
    // Closed again at once, so the drive is free until the next command opens it.
    drive.CloseDisk();
}

// Only the list is rebuilt; an open drive and the state of the commands are left as they are.
void Quorin_guiFrame::OnRefreshDiskList(wxCommandEvent& event) { FillDiskList(ComboBox1); }

void Quorin_guiFrame::OnFloppySizeSelected(wxCommandEvent& event) {}

// The window closes even when the listed drive cannot be opened, has no valid table or is locked
// by another program.
void Quorin_guiFrame::OnQuit(wxCommandEvent& event) {
    // The drive leaves the tool with its first floppy at the start again.
    if (ReopenListedDisk()) {
        // Another program's write keeps the floppies as they are: the box
        // says so and the window closes.
        if (drive.IsValidPartitionTable()) {
            // The table check is on, so a table laid out by another program since the reopen just
            // above leaves the active entry unchanged.
            DriveWriteLock lock(drive, this);
            if (lock) drive.SetActiveEntry(0);
        }
        // Closed before Close, so the drive is released whether or not the active entry was set.
        drive.CloseDisk();
    }
    Close();
}

void Quorin_guiFrame::OnAbout(wxCommandEvent& event) {
    wxMessageBox(wx_from_system(stored_text(about_block)), "About", wxOK | wxCENTRE);
}
