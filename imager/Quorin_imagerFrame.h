// The imaging tool's main window: three notebook pages that create an image
// file from a floppy drive, write an image file to a floppy drive, and write
// an image file into one floppy of a prepared flash drive. Each operation runs
// as an image thread behind the waiting dialog; the window itself only reads
// a flash drive's partition table to bound the floppy number.
#pragma once

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

class Quorin_imagerFrame : public wxFrame {
public:
    Quorin_imagerFrame(wxWindow* parent, wxWindowID id = -1);
    virtual ~Quorin_imagerFrame();

    // Identifiers of the windows and menu items, drawn from the toolkit's
    // counter when the program starts.
    static const long ID_STATICTEXT1;
    static const long ID_CHOICE1;
    static const long ID_STATICTEXT2;
    static const long ID_TEXTCTRL1;
    static const long ID_BUTTON1;
    static const long ID_BUTTON3;
    static const long ID_BUTTON4;
    static const long ID_PANEL1;
    static const long ID_STATICTEXT3;
    static const long ID_TEXTCTRL2;
    static const long ID_BUTTON2;
    static const long ID_STATICTEXT4;
    static const long ID_CHOICE2;
    static const long ID_BUTTON5;
    static const long ID_CANCEL;
    static const long ID_PANEL2;
    static const long ID_STATICTEXT5;
    static const long ID_TEXTCTRL3;
    static const long ID_BUTTON6;
    static const long ID_STATICTEXT6;
    static const long ID_CHOICE3;
    static const long ID_STATICTEXT7;
    static const long ID_SPINCTRL1;
    static const long ID_BUTTON7;
    static const long ID_BUTTON8;
    static const long ID_PANEL3;
    static const long ID_NOTEBOOK1;
    static const long idMenuQuit;
    static const long idMenuAbout;
    static const long ID_STATUSBAR1;

private:
    // Page 1: choose where to save the new image file.
    void OnBrowseSaveImage(wxCommandEvent& event);
    // Page 1: copy the source floppy into the image file.
    void OnCreateImage(wxCommandEvent& event);
    // Page 2: choose the image file to write.
    void OnBrowseWriteSource(wxCommandEvent& event);
    // Page 2: copy the image file onto the destination floppy.
    void OnWriteImage(wxCommandEvent& event);
    // Page 3: choose the image file to write.
    void OnBrowseVirtualSource(wxCommandEvent& event);
    // Page 3: bound the partition field by the chosen drive's floppy count.
    void OnFlashDiskSelect(wxCommandEvent& event);
    // Page 3: copy the image file into the chosen floppy of the flash drive.
    void OnWriteImageVirtual(wxCommandEvent& event);
    // Does nothing.
    void OnNotebookPageChanged(wxNotebookEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);

    // Child windows, owned by the window hierarchy.
    wxNotebook* Notebook1;      // the three pages
    wxSpinCtrl* SpinCtrl1;      // page 3: 0-based floppy number
    wxChoice* Choice3;          // page 3: flash drive letters
    wxStaticText* StaticText2;  // page 1: "Save image as"
    wxButton* Button4;          // page 1: "Cancel", does nothing
    wxButton* Button6;          // page 3: "Browse..."
    wxButton* Cancel;           // page 2: "Cancel", does nothing
    wxStaticText* StaticText6;  // page 3: "Flash disk"
    wxButton* Button3;          // page 1: "Create image"
    wxButton* Button1;          // page 1: "Browse..."
    wxPanel* Panel1;            // page 1
    wxStaticText* StaticText1;  // page 1: "Source floppy"
    wxStaticText* StaticText3;  // page 2: "Source image"
    wxPanel* Panel3;            // page 3
    wxButton* Button8;          // page 3: "Cancel", does nothing
    wxButton* Button2;          // page 2: "Browse..."
    wxTextCtrl* TextCtrl1;      // page 1: image file to create
    wxStaticText* StaticText5;  // page 3: "Source image"
    wxStaticText* StaticText7;  // page 3: "Partition"
    wxStatusBar* StatusBar1;    // shows the menu help texts
    wxTextCtrl* TextCtrl2;      // page 2: image file to write
    wxButton* Button5;          // page 2: "Write image"
    wxChoice* Choice2;          // page 2: destination floppy drive
    wxPanel* Panel2;            // page 2
    wxButton* Button7;          // page 3: "Write image"
    wxStaticText* StaticText4;  // page 2: "Destinatiion floppy"
    wxChoice* Choice1;          // page 1: source floppy drive
    wxTextCtrl* TextCtrl3;      // page 3: image file to write

    DECLARE_EVENT_TABLE()
};
