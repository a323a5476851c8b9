// The Set active partition command and its dialog.
#include "DlgSetActive.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <string>

#include "DriveWriteLock.h"
#include "HelperProgram.h"
#include "Quorin_guiFrame.h"
#include "WxText.h"
#include "zonemap.h"

const long DlgSetActive::ID_STATICTEXT1 = wxNewId();
const long DlgSetActive::ID_SPINCTRL1 = wxNewId();
const long DlgSetActive::ID_BUTTON1 = wxNewId();
const long DlgSetActive::ID_STATICTEXT2 = wxNewId();
const long DlgSetActive::ID_CHECKBOX1 = wxNewId();

BEGIN_EVENT_TABLE(DlgSetActive, wxDialog)
END_EVENT_TABLE()

DlgSetActive::DlgSetActive(wxWindow* parent, wxWindowID id) {
    Create(parent, id, _("Set active partition"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
           _T("id"));
    wxFlexGridSizer* FlexGridSizer1 = new wxFlexGridSizer(2, 3, 0, 0);
    StaticText1 = new wxStaticText(this, ID_STATICTEXT1, _("Partition number"), wxDefaultPosition, wxDefaultSize, 0,
                                   _T("ID_STATICTEXT1"));
    FlexGridSizer1->Add(StaticText1, 1, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
    SpinCtrl1 = new wxSpinCtrl(this, ID_SPINCTRL1, _T("0"), wxDefaultPosition, wxDefaultSize, 0, 0, 100, 0,
                               _T("ID_SPINCTRL1"));
    SpinCtrl1->SetValue(_T("0"));
    FlexGridSizer1->Add(SpinCtrl1, 1, wxALL | wxALIGN_CENTER, 5);
    Button1 = new wxButton(this, ID_BUTTON1, _("OK"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                           _T("ID_BUTTON1"));
    FlexGridSizer1->Add(Button1, 1, wxALL | wxALIGN_CENTER, 5);
    StaticText2 = new wxStaticText(this, ID_STATICTEXT2, _("Open in Windows explorer"), wxDefaultPosition,
                                   wxDefaultSize, 0, _T("ID_STATICTEXT2"));
    FlexGridSizer1->Add(StaticText2, 1, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
    CheckBox1 = new wxCheckBox(this, ID_CHECKBOX1, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, _T("ID_CHECKBOX1"));
    CheckBox1->SetValue(true);
    FlexGridSizer1->Add(CheckBox1, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    SetSizer(FlexGridSizer1);
    FlexGridSizer1->Fit(this);
    FlexGridSizer1->SetSizeHints(this);
    Center(wxBOTH);

    Connect(ID_BUTTON1, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(DlgSetActive::OnOkClick));
    drive = nullptr;
}

DlgSetActive::~DlgSetActive() {}

int DlgSetActive::ShowForTable(MyPartitionTable* table) {
    drive = table;
    // The first call raises the minimum to 1 and keeps the maximum, and the second sets the
    // maximum to the entry count and keeps that minimum. For a drive of 4 floppies the spin
    // control offers 1 to 4.
    SpinCtrl1->SetRange(1, SpinCtrl1->GetMax());
    SpinCtrl1->SetRange(SpinCtrl1->GetMin(), drive->CountEntries());
    return ShowModal();
}

void DlgSetActive::OnOkClick(wxCommandEvent& event) {
    // The spin control is 1-based while SetActiveEntry takes a 0-based index, so choosing 3 makes
    // entry 2 active.
    const int number = SpinCtrl1->GetValue();
    DriveWriteLock lock(*drive, this);
    // When the write lock is not obtained, nothing is changed and the dialog stays open for
    // another try.
    if (!lock) return;
    if (!drive->SetActiveEntry(number - 1)) {
        wxMessageBox("Could not set active partition", "Error", wxICON_ERROR, this);
        return;
    }
    // The file manager is offered only after the active entry has been set, so it shows the newly
    // active floppy.
    if (CheckBox1->GetValue()) {
        // explorer X: opens the letter's volume, which now begins with the
        // chosen floppy, in the file manager. It is the helper installed
        // beside this tool; whether it starts is not looked at.
        const std::string helper = helper_program("explorer");
        if (!helper.empty()) {
            const wxString program(helper.c_str(), *wxConvFileName);
            // This builds the argument as the drive letter followed by ":", for example "E:", the
            // form that letter_of accepts.
            const wxString volume = wx_from_system(std::string(1, drive->GetDriveLetter())) + ":";
            const wchar_t* argv[] = {program.wc_str(), volume.wc_str(), nullptr};
            // The launch is asynchronous and its result is not checked, so the dialog closes
            // without waiting for the file manager.
            wxExecute(argv, wxEXEC_ASYNC);
        }
    }
    // Close is reached only on success; both failure paths above return and leave the dialog open.
    Close();
}

void Quorin_guiFrame::OnSetActivePartition(wxCommandEvent& event) {
    if (!OpenListedDisk()) return;
    if (drive.IsValidPartitionTable()) {
        // The dialog is modal and is deleted as soon as ShowForTable returns.
        DlgSetActive* dialog = new DlgSetActive(this, -1);
        dialog->ShowForTable(&drive);
        delete dialog;
    }
    // The disk information is refreshed and the disk closed whether or not the table was valid,
    // once OpenListedDisk has succeeded.
    UpdateDiskInfo();
    drive.CloseDisk();
}
