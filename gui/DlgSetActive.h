// The set-active dialog: picks which floppy of a prepared drive is active
// (whose data lies at the start of the drive) and can open the drive in the
// desktop's file manager afterwards. Floppies are numbered from 1 here.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

class MyPartitionTable;

class DlgSetActive : public wxDialog {
public:
    DlgSetActive(wxWindow* parent, wxWindowID id = -1);
    virtual ~DlgSetActive();

    // Shows the dialog modally for the drive, offering floppies 1 to its
    // count; returns the modal result.
    int ShowForTable(MyPartitionTable* table);

    static const long ID_STATICTEXT1;
    static const long ID_SPINCTRL1;
    static const long ID_BUTTON1;
    static const long ID_STATICTEXT2;
    static const long ID_CHECKBOX1;

private:
    // Makes the chosen floppy active; on success opens the file manager when
    // asked and closes the dialog, on failure reports it and stays open.
    void OnOkClick(wxCommandEvent& event);

    wxStaticText* StaticText2;  // "Open in Windows explorer"
    wxCheckBox* CheckBox1;      // open the drive in the file manager afterwards
    wxStaticText* StaticText1;  // "Partition number"
    wxButton* Button1;          // OK
    wxSpinCtrl* SpinCtrl1;      // the floppy number, 1-based
    MyPartitionTable* drive;    // the drive whose active floppy is set; not owned, null until ShowForTable

    DECLARE_EVENT_TABLE()
};
