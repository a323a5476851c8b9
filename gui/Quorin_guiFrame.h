// The formatting tool's one window: the drive list, the facts of the chosen
// drive, and the commands that partition and format it or pick its active
// floppy. Every drive operation of the tool goes through the frame's drive.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

#include "zonemap.h"

class Quorin_guiFrame : public wxFrame {
public:
    // The frame is always created with wxID_ANY, whatever id is passed.
    Quorin_guiFrame(wxWindow* parent, wxWindowID id = -1);
    virtual ~Quorin_guiFrame();

    // Control identifiers, drawn from the toolkit's counter in this order.
    static const long ID_STATICTEXT1;
    static const long ID_COMBOBOX1;
    static const long ID_STATICTEXT2;
    static const long ID_TEXTCTRL1;
    static const long ID_STATICTEXT7;
    static const long ID_TEXTCTRL2;
    static const long ID_STATICTEXT8;
    static const long ID_TEXTCTRL3;
    static const long ID_STATICTEXT9;
    static const long ID_TEXTCTRL4;
    static const long ID_STATICTEXT10;
    static const long ID_TEXTCTRL5;
    static const long ID_BUTTON2;
    static const long ID_STATICTEXT3;
    static const long ID_SPINCTRL1;
    static const long ID_STATICTEXT4;
    static const long ID_CHOICE1;
    static const long ID_STATICTEXT5;
    static const long ID_CHECKBOX1;
    static const long ID_BUTTON1;
    static const long idMenuRefresh;
    static const long idMenuSetActive;
    static const long idMenuQuit;
    static const long idMenuAbout;

private:
    // Refills the combo box with the letters of the removable drives; nothing
    // is selected afterwards.
    void FillDiskList(wxComboBox* combo);
    // Closes the drive, then opens the named one (its first character is the
    // letter) and warns about a failed open or a missing table. Enables the
    // commands exactly when the drive opened. True when it is open afterwards.
    bool OpenSelectedDisk(std::string name);
    // Writes the five fact fields from the drive's state.
    void UpdateDiskInfo();
    // OpenSelectedDisk with the combo box's text.
    bool OpenListedDisk();
    // Closes the drive and opens the one named by the combo box's text again,
    // without a word and without touching the commands, so that the table is
    // the one the drive holds; with the text empty it opens nothing. True when
    // it is open afterwards.
    bool ReopenListedDisk();

    void OnDiskSelected(wxCommandEvent& event);
    void OnDiskTextEnter(wxCommandEvent& event);
    void OnRefreshDiskList(wxCommandEvent& event);
    void OnFloppySizeSelected(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    // Partition-and-format run (FormatRun.cpp).
    void OnStartFormat(wxCommandEvent& event);
    // Set-active command (DlgSetActive.cpp).
    void OnSetActivePartition(wxCommandEvent& event);

    MyPartitionTable drive;  // the chosen flash drive; closed between commands

    wxStaticText* StaticText10;  // "Active partition"
    wxMenuItem* MenuItem4;       // "Set active partition..." menu item
    wxStaticText* StaticText9;   // "Partition size"
    wxStaticText* StaticText2;   // "Formatted using this app?"
    wxTextCtrl* TextCtrl2;       // drive size
    wxTextCtrl* TextCtrl3;       // number of floppies
    wxChoice* Choice1;           // floppy size to format with
    wxCheckBox* CheckBox1;       // quick format
    wxStaticText* StaticText8;   // "Number of partitions" of the facts
    wxStaticText* StaticText1;   // "Select a flash disk"
    wxStaticText* StaticText3;   // "Number of partitions" of the Format box
    wxButton* Button2;           // "Set active partition..." button
    wxTextCtrl* TextCtrl1;       // formatted by this tool, "Yes" or "No"
    wxButton* Button3;           // Cancel
    wxTextCtrl* TextCtrl4;       // floppy size
    wxStaticText* StaticText5;   // "Quick format"
    wxStaticText* StaticText7;   // "Size"
    wxTextCtrl* TextCtrl5;       // active floppy, 1-based
    wxMenuItem* MenuItem3;       // "Refresh disk list" menu item
    wxComboBox* ComboBox1;       // the drive letters
    wxButton* Button1;           // "Start format"
    wxStaticText* StaticText4;   // "Floppy partition size"
    wxSpinCtrl* SpinCtrl1;       // number of floppies to format

    DECLARE_EVENT_TABLE()
};
