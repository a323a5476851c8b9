// The main window: its pages, menus and bindings, the flash-disk choice, the
// Browse buttons and the menu commands. The three operations are in
// ImageOperations.cpp.
#include "Quorin_imagerFrame.h"

#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ExchangeNote.h"
#include "ImagerTexts.h"
#include "WxText.h"
#include "zonemap.h"

// Each id is drawn from wxNewId once, while statics are initialised at start-up; the constructor
// gives each control its id and the Connect calls at its end bind handlers by these same numbers,
// so both must name the same constant.
const long Quorin_imagerFrame::ID_STATICTEXT1 = wxNewId();
const long Quorin_imagerFrame::ID_CHOICE1 = wxNewId();
const long Quorin_imagerFrame::ID_STATICTEXT2 = wxNewId();
const long Quorin_imagerFrame::ID_TEXTCTRL1 = wxNewId();
const long Quorin_imagerFrame::ID_BUTTON1 = wxNewId();
const long Quorin_imagerFrame::ID_BUTTON3 = wxNewId();
const long Quorin_imagerFrame::ID_BUTTON4 = wxNewId();
const long Quorin_imagerFrame::ID_PANEL1 = wxNewId();
const long Quorin_imagerFrame::ID_STATICTEXT3 = wxNewId();
const long Quorin_imagerFrame::ID_TEXTCTRL2 = wxNewId();
const long Quorin_imagerFrame::ID_BUTTON2 = wxNewId();
const long Quorin_imagerFrame::ID_STATICTEXT4 = wxNewId();
const long Quorin_imagerFrame::ID_CHOICE2 = wxNewId();
const long Quorin_imagerFrame::ID_BUTTON5 = wxNewId();
const long Quorin_imagerFrame::ID_CANCEL = wxNewId();
const long Quorin_imagerFrame::ID_PANEL2 = wxNewId();
const long Quorin_imagerFrame::ID_STATICTEXT5 = wxNewId();
const long Quorin_imagerFrame::ID_TEXTCTRL3 = wxNewId();
const long Quorin_imagerFrame::ID_BUTTON6 = wxNewId();
const long Quorin_imagerFrame::ID_STATICTEXT6 = wxNewId();
const long Quorin_imagerFrame::ID_CHOICE3 = wxNewId();
const long Quorin_imagerFrame::ID_STATICTEXT7 = wxNewId();
const long Quorin_imagerFrame::ID_SPINCTRL1 = wxNewId();
const long Quorin_imagerFrame::ID_BUTTON7 = wxNewId();
const long Quorin_imagerFrame::ID_BUTTON8 = wxNewId();
const long Quorin_imagerFrame::ID_PANEL3 = wxNewId();
const long Quorin_imagerFrame::ID_NOTEBOOK1 = wxNewId();
const long Quorin_imagerFrame::idMenuQuit = wxNewId();
const long Quorin_imagerFrame::idMenuAbout = wxNewId();
const long Quorin_imagerFrame::ID_STATUSBAR1 = wxNewId();

// Empty: every handler is bound with Connect at the end of the constructor, once the controls with
// these ids exist.
BEGIN_EVENT_TABLE(Quorin_imagerFrame, wxFrame)
END_EVENT_TABLE()

namespace {

// Sizer flags of the layout.
constexpr int kCentred = wxALL | wxALIGN_CENTER;
// Labels: right-aligned so they sit against the control in the next column, and centred vertically
// with it.
constexpr int kRight = wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;
// Controls in a grid's second column start at its left edge, centred vertically with their label.
constexpr int kLeft = wxALL | wxALIGN_CENTER_VERTICAL;
// An item that fills its cell; alignment would have no effect on it.
constexpr int kExpand = wxALL | wxEXPAND;
// The floppy choices have a set width; their height is the toolkit's own,
// since a fixed one cuts off the text under themes with larger controls.
constexpr int kChoiceHeight = -1;

// Sets the page's outer sizer on its panel and sizes the panel by it.
void finish_page(wxPanel* page, wxSizer* outer) {
    // Fit gives the panel the sizer's minimum size and SetSizeHints makes that its smallest size,
    // so the page never cuts off its controls.
    page->SetSizer(outer);
    outer->Fit(page);
    outer->SetSizeHints(page);
}

// Shows a file dialog and, unless it is cancelled, puts the chosen path into
// the text box. "*" shows every file on this toolkit; "*.*" would hide
// image files without a dot.
void browse(wxWindow* parent, const wxString& title, long style, wxTextCtrl* into) {
    // No start folder or file name is passed, so the dialog does not start from the text box's
    // current path.
    wxFileDialog dialog(parent, title, wxEmptyString, wxEmptyString, "All files (*.*)|*", style);
    // Any answer but Cancel counts as a choice; the whole box is replaced by the full path, not
    // edited.
    if (dialog.ShowModal() != wxID_CANCEL) into->SetValue(dialog.GetPath());
}

// For fixed ASCII texts only; no parent is given, so the box is not tied to the frame.
void show_error(const char* text) { wxMessageBox(text, "Error", wxOK | wxICON_ERROR | wxCENTRE); }

}  // namespace

// Builds the notebook's three pages, the menus and the status bar, fits the frame around them,
// binds the handlers and then lists the flash drives; Choice3 must exist before that list is
// filled.
Quorin_imagerFrame::Quorin_imagerFrame(wxWindow* parent, wxWindowID id) {
    // Two-step creation: the window is made here, before any child control, since each child needs
    // the frame or a page as its parent.
    Create(parent, wxID_ANY, _("Quorin Imager"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
           _T("wxID_ANY"));
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
    // The frame's sizer, three columns with rows as needed; it holds only the notebook.
    wxFlexGridSizer* FlexGridSizer1 = new wxFlexGridSizer(0, 3, 0, 0);
    Notebook1 = new wxNotebook(this, ID_NOTEBOOK1, wxDefaultPosition, wxDefaultSize, 0, _T("ID_NOTEBOOK1"));

    // Page 1: create an image file from a floppy drive.
    Panel1 = new wxPanel(Notebook1, ID_PANEL1, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, _T("ID_PANEL1"));
    // Page 1's outer sizer: a single column with the field grid above the button row.
    wxFlexGridSizer* FlexGridSizer2 = new wxFlexGridSizer(2, 1, 0, 0);
    // Two by two: labels in the first column, their controls in the second.
    wxFlexGridSizer* FlexGridSizer3 = new wxFlexGridSizer(2, 2, 0, 0);
    StaticText1 = new wxStaticText(Panel1, ID_STATICTEXT1, _("Source floppy"), wxDefaultPosition, wxDefaultSize, 0,
                                   _T("ID_STATICTEXT1"));
    FlexGridSizer3->Add(StaticText1, 1, kRight, 5);
    // Fixed width, toolkit height; the item's text becomes the device path, so "A:" gives "\\.\A:"
    // and no selection gives "\\.\" alone.
    Choice1 = new wxChoice(Panel1, ID_CHOICE1, wxDefaultPosition, wxSize(79, kChoiceHeight), 0, 0, 0, wxDefaultValidator,
                           _T("ID_CHOICE1"));
    Choice1->Append(_("A:"));
    Choice1->Append(_("B:"));
    FlexGridSizer3->Add(Choice1, 1, kLeft, 5);
    StaticText2 = new wxStaticText(Panel1, ID_STATICTEXT2, _("Save image as"), wxDefaultPosition, wxDefaultSize, 0,
                                   _T("ID_STATICTEXT2"));
    FlexGridSizer3->Add(StaticText2, 1, kRight, 5);
    // A nested grid keeps the path box and its Browse button together in one cell of the outer
    // grid.
    wxFlexGridSizer* FlexGridSizer4 = new wxFlexGridSizer(0, 3, 0, 0);
    TextCtrl1 = new wxTextCtrl(Panel1, ID_TEXTCTRL1, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, _T("ID_TEXTCTRL1"));
    FlexGridSizer4->Add(TextCtrl1, 1, kCentred, 5);
    Button1 = new wxButton(Panel1, ID_BUTTON1, _("Browse..."), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, _T("ID_BUTTON1"));
    FlexGridSizer4->Add(Button1, 1, kCentred, 5);
    // Border 0: the nested items already carry 5-pixel borders, which would otherwise add up.
    FlexGridSizer3->Add(FlexGridSizer4, 1, kLeft, 0);
    FlexGridSizer2->Add(FlexGridSizer3, 1, kCentred, 5);
    wxBoxSizer* BoxSizer1 = new wxBoxSizer(wxHORIZONTAL);
    Button3 = new wxButton(Panel1, ID_BUTTON3, _("Create image"), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, _T("ID_BUTTON3"));
    BoxSizer1->Add(Button3, 1, kCentred, 5);
    Button4 = new wxButton(Panel1, ID_BUTTON4, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                           _T("ID_BUTTON4"));
    BoxSizer1->Add(Button4, 1, kCentred, 5);
    // This button row has a 10-pixel border, where pages 2 and 3 use 5.
    FlexGridSizer2->Add(BoxSizer1, 1, kCentred, 10);
    finish_page(Panel1, FlexGridSizer2);

    // Page 2: write an image file to a floppy drive.
    Panel2 = new wxPanel(Notebook1, ID_PANEL2, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, _T("ID_PANEL2"));
    // Page 2 repeats page 1's layout with the rows swapped: the image file first, then the
    // destination drive.
    wxFlexGridSizer* FlexGridSizer5 = new wxFlexGridSizer(2, 1, 0, 0);
    wxFlexGridSizer* FlexGridSizer6 = new wxFlexGridSizer(2, 2, 0, 0);
    StaticText3 = new wxStaticText(Panel2, ID_STATICTEXT3, _("Source image"), wxDefaultPosition, wxDefaultSize, 0,
                                   _T("ID_STATICTEXT3"));
    FlexGridSizer6->Add(StaticText3, 1, kRight, 5);
    wxFlexGridSizer* FlexGridSizer7 = new wxFlexGridSizer(0, 3, 0, 0);
    TextCtrl2 = new wxTextCtrl(Panel2, ID_TEXTCTRL2, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, _T("ID_TEXTCTRL2"));
    FlexGridSizer7->Add(TextCtrl2, 1, kCentred, 5);
    Button2 = new wxButton(Panel2, ID_BUTTON2, _("Browse..."), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, _T("ID_BUTTON2"));
    FlexGridSizer7->Add(Button2, 1, kCentred, 5);
    FlexGridSizer6->Add(FlexGridSizer7, 1, kLeft, 0);
    StaticText4 = new wxStaticText(Panel2, ID_STATICTEXT4, _("Destinatiion floppy"), wxDefaultPosition,
                                   wxDefaultSize, 0, _T("ID_STATICTEXT4"));
    FlexGridSizer6->Add(StaticText4, 1, kRight, 5);
    // Wider than page 1's choice, same items; its first letter also names the DriveWriteLock that
    // OnWriteImage takes, so "B:" locks drive B.
    Choice2 = new wxChoice(Panel2, ID_CHOICE2, wxDefaultPosition, wxSize(92, kChoiceHeight), 0, 0, 0, wxDefaultValidator,
                           _T("ID_CHOICE2"));
    Choice2->Append(_("A:"));
    Choice2->Append(_("B:"));
    FlexGridSizer6->Add(Choice2, 1, kLeft, 5);
    FlexGridSizer5->Add(FlexGridSizer6, 1, kCentred, 5);
    wxBoxSizer* BoxSizer2 = new wxBoxSizer(wxHORIZONTAL);
    // Write image starts OnWriteImage, which returns at once without writing when the drive lock
    // cannot be taken.
    Button5 = new wxButton(Panel2, ID_BUTTON5, _("Write image"), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, _T("ID_BUTTON5"));
    BoxSizer2->Add(Button5, 1, kCentred, 5);
    Cancel = new wxButton(Panel2, ID_CANCEL, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                          _T("ID_CANCEL"));
    BoxSizer2->Add(Cancel, 1, kCentred, 5);
    FlexGridSizer5->Add(BoxSizer2, 1, kCentred, 5);
    finish_page(Panel2, FlexGridSizer5);

    // Page 3: write an image file into one floppy of a flash drive. The
    // outer sizer is one column of three rows.
    Panel3 = new wxPanel(Notebook1, ID_PANEL3, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, _T("ID_PANEL3"));
    wxFlexGridSizer* FlexGridSizer8 = new wxFlexGridSizer(0, 1, 0, 0);
    wxFlexGridSizer* FlexGridSizer9 = new wxFlexGridSizer(2, 2, 0, 0);
    StaticText5 = new wxStaticText(Panel3, ID_STATICTEXT5, _("Source image"), wxDefaultPosition, wxDefaultSize, 0,
                                   _T("ID_STATICTEXT5"));
    // Page 3 centres its labels in their cells instead of aligning them to the right as pages 1
    // and 2 do.
    FlexGridSizer9->Add(StaticText5, 1, kCentred, 5);
    wxFlexGridSizer* FlexGridSizer10 = new wxFlexGridSizer(0, 2, 0, 0);
    TextCtrl3 = new wxTextCtrl(Panel3, ID_TEXTCTRL3, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, _T("ID_TEXTCTRL3"));
    FlexGridSizer10->Add(TextCtrl3, 1, kCentred, 5);
    Button6 = new wxButton(Panel3, ID_BUTTON6, _("Browse..."), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, _T("ID_BUTTON6"));
    FlexGridSizer10->Add(Button6, 1, kCentred, 5);
    FlexGridSizer9->Add(FlexGridSizer10, 1, kCentred, 5);
    FlexGridSizer8->Add(FlexGridSizer9, 1, kCentred, 5);
    // Draws a frame titled Destination around the flash disk and partition fields.
    wxStaticBoxSizer* StaticBoxSizer1 = new wxStaticBoxSizer(wxHORIZONTAL, Panel3, _("Destination"));
    wxFlexGridSizer* FlexGridSizer11 = new wxFlexGridSizer(2, 2, 0, 0);
    StaticText6 = new wxStaticText(Panel3, ID_STATICTEXT6, _("Flash disk"), wxDefaultPosition, wxDefaultSize, 0,
                                   _T("ID_STATICTEXT6"));
    FlexGridSizer11->Add(StaticText6, 1, kCentred, 5);
    // Empty here and default-sized: the detected drive letters are appended at the end of the
    // constructor.
    Choice3 = new wxChoice(Panel3, ID_CHOICE3, wxDefaultPosition, wxDefaultSize, 0, 0, 0, wxDefaultValidator,
                           _T("ID_CHOICE3"));
    FlexGridSizer11->Add(Choice3, 1, kCentred, 5);
    StaticText7 = new wxStaticText(Panel3, ID_STATICTEXT7, _("Partition"), wxDefaultPosition, wxDefaultSize, 0,
                                   _T("ID_STATICTEXT7"));
    FlexGridSizer11->Add(StaticText7, 1, kCentred, 5);
    // Range 0 to 100 at first; OnFlashDiskSelect lowers the maximum to the chosen drive's last
    // floppy number, and OnWriteImageVirtual sends the value as the 0-based table index.
    SpinCtrl1 = new wxSpinCtrl(Panel3, ID_SPINCTRL1, _T("0"), wxDefaultPosition, wxDefaultSize, 0, 0, 100, 0,
                               _T("ID_SPINCTRL1"));
    SpinCtrl1->SetValue(_T("0"));
    FlexGridSizer11->Add(SpinCtrl1, 1, kCentred, 5);
    StaticBoxSizer1->Add(FlexGridSizer11, 1, kCentred, 5);
    // kExpand lets the framed group take the column's full width instead of its own minimum.
    FlexGridSizer8->Add(StaticBoxSizer1, 1, kExpand, 5);
    wxFlexGridSizer* FlexGridSizer12 = new wxFlexGridSizer(0, 3, 0, 0);
    Button7 = new wxButton(Panel3, ID_BUTTON7, _("Write image"), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, _T("ID_BUTTON7"));
    FlexGridSizer12->Add(Button7, 1, kCentred, 5);
    Button8 = new wxButton(Panel3, ID_BUTTON8, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                           _T("ID_BUTTON8"));
    FlexGridSizer12->Add(Button8, 1, kCentred, 5);
    FlexGridSizer8->Add(FlexGridSizer12, 1, kCentred, 5);
    finish_page(Panel3, FlexGridSizer8);

    // The true flag makes page 1 the one shown at start.
    Notebook1->AddPage(Panel1, _("Create image"), true);
    Notebook1->AddPage(Panel2, _("Write image"), false);
    Notebook1->AddPage(Panel3, _("Write image (virtual floppy)"), false);
    FlexGridSizer1->Add(Notebook1, 1, kExpand, 5);
    SetSizer(FlexGridSizer1);

    wxMenuBar* MenuBar1 = new wxMenuBar();
    wxMenu* Menu1 = new wxMenu();
    // The text after the tab is shown as the item's shortcut and bound to it; the second string is
    // the item's help text.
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

    StatusBar1 = new wxStatusBar(this, ID_STATUSBAR1, 0, _T("ID_STATUSBAR1"));
    // One field of variable width (-1) fills the whole bar.
    const int status_widths[1] = {-1};
    const int status_styles[1] = {wxSB_NORMAL};
    StatusBar1->SetFieldsCount(1, status_widths);
    StatusBar1->SetStatusStyles(1, status_styles);
    SetStatusBar(StatusBar1);
    // Fitted last, once the notebook, menu bar and status bar are all set, and that size becomes
    // the frame's minimum.
    FlexGridSizer1->Fit(this);
    FlexGridSizer1->SetSizeHints(this);

    // The wxID_ANY after each id ends the range, so every binding covers that one id only; the
    // handlers run on the GUI thread.
    Connect(ID_BUTTON1, wxID_ANY, wxEVT_COMMAND_BUTTON_CLICKED,
            wxCommandEventHandler(Quorin_imagerFrame::OnBrowseSaveImage));
    Connect(ID_BUTTON3, wxID_ANY, wxEVT_COMMAND_BUTTON_CLICKED,
            wxCommandEventHandler(Quorin_imagerFrame::OnCreateImage));
    Connect(ID_BUTTON2, wxID_ANY, wxEVT_COMMAND_BUTTON_CLICKED,
            wxCommandEventHandler(Quorin_imagerFrame::OnBrowseWriteSource));
    Connect(ID_BUTTON5, wxID_ANY, wxEVT_COMMAND_BUTTON_CLICKED,
            wxCommandEventHandler(Quorin_imagerFrame::OnWriteImage));
    Connect(ID_BUTTON6, wxID_ANY, wxEVT_COMMAND_BUTTON_CLICKED,
            wxCommandEventHandler(Quorin_imagerFrame::OnBrowseVirtualSource));
    // Choosing a flash drive reads its table at once, so the partition range already fits that
    // drive when Write is pressed.
    Connect(ID_CHOICE3, wxID_ANY, wxEVT_COMMAND_CHOICE_SELECTED,
            wxCommandEventHandler(Quorin_imagerFrame::OnFlashDiskSelect));
    Connect(ID_BUTTON7, wxID_ANY, wxEVT_COMMAND_BUTTON_CLICKED,
            wxCommandEventHandler(Quorin_imagerFrame::OnWriteImageVirtual));
    Connect(ID_NOTEBOOK1, wxID_ANY, wxEVT_COMMAND_NOTEBOOK_PAGE_CHANGED,
            wxNotebookEventHandler(Quorin_imagerFrame::OnNotebookPageChanged));
    Connect(idMenuQuit, wxID_ANY, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(Quorin_imagerFrame::OnQuit));
    Connect(idMenuAbout, wxID_ANY, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(Quorin_imagerFrame::OnAbout));

    // The flash drives present now; drives plugged in later appear at the
    // next start.
    std::vector<char> drives;
    // DetectUsbDrives fills the vector with drive letters; each becomes a one-letter item such as
    // "E", the form the virtual write and OnFlashDiskSelect pass on as the drive.
    DetectUsbDrives(drives);
    Choice3->Clear();
    for (char letter : drives) Choice3->Append(wxString(wxUniChar(letter)));
}

Quorin_imagerFrame::~Quorin_imagerFrame() {}

void Quorin_imagerFrame::OnBrowseSaveImage(wxCommandEvent& event) {
    // Save dialog: the toolkit asks before an existing file is picked, since creating the image
    // replaces that file.
    browse(this, _("Save image file as"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT, TextCtrl1);
}

void Quorin_imagerFrame::OnBrowseWriteSource(wxCommandEvent& event) {
    // Open dialog with no overwrite question: the chosen file is only read.
    browse(this, _("Open floppy image"), wxFD_OPEN, TextCtrl2);
}

void Quorin_imagerFrame::OnBrowseVirtualSource(wxCommandEvent& event) {
    browse(this, _("Open floppy image"), wxFD_OPEN, TextCtrl3);
}

// The partition field takes exactly the floppy numbers of the chosen drive;
// a drive that does not open or has no valid table leaves it as it was. A
// table without floppies leaves only 0, which the write refuses.
void Quorin_imagerFrame::OnFlashDiskSelect(wxCommandEvent& event) {
    // Opened only to read the table; each path below that opened the disk closes it again before
    // returning.
    MyPartitionTable table;
    std::string drive;
    // The same conversion as the write's chosen_drive, so the drive read here is the one the write
    // opens.
    system_from_wx(Choice3->GetStringSelection(), drive);
    if (!table.OpenDisk(drive)) {
        // The box of an unfinished change of the active floppy says why.
        if (!show_exchange_note(this)) show_error(imager_text::kCannotOpenFloppy);
        return;
    }
    // An opening that succeeded may still have finished or undone an earlier unfinished change;
    // its note is shown before the table is read.
    show_exchange_note(this);
    if (table.IsValidPartitionTable()) {
        // The minimum stays as set (0) and the maximum is the last index: 4 entries give 0 to 3;
        // std::max keeps it from falling below 0.
        SpinCtrl1->SetRange(SpinCtrl1->GetMin(), std::max(table.CountEntries() - 1, 0));
        table.CloseDisk();
    } else {
        // Closed before the error box, so the drive is not held open while the box waits for the
        // user.
        table.CloseDisk();
        show_error(imager_text::kNoTable);
    }
}

void Quorin_imagerFrame::OnNotebookPageChanged(wxNotebookEvent& event) {}

// Close sends the frame an ordinary close event, as its title-bar button does.
void Quorin_imagerFrame::OnQuit(wxCommandEvent& event) { Close(); }

void Quorin_imagerFrame::OnAbout(wxCommandEvent& event) {
    wxMessageBox("tada", _("Welcome to..."), wxOK | wxCENTRE);
}
