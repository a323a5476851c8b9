// The explorer's window: controls, splitters, menus, tool bar, status bar,
// the image list, the bindings, the small commands, the title and the About
// box. The drive choice and the tree live in FrameTree.cpp, the copies in
// Copies.cpp, the search pane in SearchPane.cpp, bulk copy in BulkCopy.cpp.
#include "Quorin_explorerFrame.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/scrolbar.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "DriveWriteLock.h"
#include "StoredTexts.h"
#include "WxText.h"

const long Quorin_explorerFrame::ID_STATICTEXT1 = wxNewId();
const long Quorin_explorerFrame::ID_STATICTEXT3 = wxNewId();
const long Quorin_explorerFrame::ID_CHOICE1 = wxNewId();
const long Quorin_explorerFrame::ID_TEXTCTRL1 = wxNewId();
const long Quorin_explorerFrame::ID_TREECTRL1 = wxNewId();
const long Quorin_explorerFrame::ID_LIST_CONTENT = wxNewId();
const long Quorin_explorerFrame::ID_SPLITTERWINDOW1 = wxNewId();
const long Quorin_explorerFrame::ID_LISTCTRL1 = wxNewId();
const long Quorin_explorerFrame::ID_SPLITTERWINDOW2 = wxNewId();
const long Quorin_explorerFrame::idMenuCopyToDisk = wxNewId();
const long Quorin_explorerFrame::idMenuCopyFiles = wxNewId();
const long Quorin_explorerFrame::idMenuCopyToFloppy = wxNewId();
const long Quorin_explorerFrame::idMenuNewFolder = wxNewId();
const long Quorin_explorerFrame::idMenuNew = wxNewId();
const long Quorin_explorerFrame::idMenuQuit = wxNewId();
const long Quorin_explorerFrame::idMenuSearch = wxNewId();
const long Quorin_explorerFrame::idMenuHideSearch = wxNewId();
const long Quorin_explorerFrame::idMenuBulkCopy = wxNewId();
const long Quorin_explorerFrame::idMenuViewIcons = wxNewId();
const long Quorin_explorerFrame::idMenuViewList = wxNewId();
const long Quorin_explorerFrame::idMenuAbout = wxNewId();
const long Quorin_explorerFrame::ID_STATUSBAR1 = wxNewId();
const long Quorin_explorerFrame::idToolHome = wxNewId();
const long Quorin_explorerFrame::idToolSelectAll = wxNewId();
const long Quorin_explorerFrame::idToolCopyToHdd = wxNewId();
const long Quorin_explorerFrame::idToolCopyToFloppy = wxNewId();
const long Quorin_explorerFrame::idToolBulkCopy = wxNewId();
const long Quorin_explorerFrame::idToolSearch = wxNewId();
const long Quorin_explorerFrame::idToolHideSearch = wxNewId();
const long Quorin_explorerFrame::ID_TOOLBAR1 = wxNewId();
const long Quorin_explorerFrame::ID_SEARCH_CUT = wxNewId();
const long Quorin_explorerFrame::ID_SEARCH_COPY = wxNewId();
const long Quorin_explorerFrame::ID_SEARCH_DELETE = wxNewId();
const long Quorin_explorerFrame::ID_SPARE4 = wxNewId();
const long Quorin_explorerFrame::ID_SPARE5 = wxNewId();
const long Quorin_explorerFrame::ID_SPARE6 = wxNewId();
const long Quorin_explorerFrame::ID_SPARE7 = wxNewId();
const long Quorin_explorerFrame::idMenuCheckFloppy = wxNewId();

BEGIN_EVENT_TABLE(Quorin_explorerFrame, wxFrame)
END_EVENT_TABLE()

namespace {

constexpr int kBorder = 5;

wxStaticText* label(wxWindow* parent, long id, const wxString& text, const char* name) {
    return new wxStaticText(parent, id, text, wxDefaultPosition, wxDefaultSize, 0, name);
}

}  // namespace

Quorin_explorerFrame::Quorin_explorerFrame(wxWindow* parent, wxWindowID id) {
    Create(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE | wxWANTS_CHARS,
           _T("wxID_ANY"));
    SetClientSize(wxSize(765, 387));
    SetMinSize(wxSize(400, 500));
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));

    // Three rows: the drive choice and path box, the panes, and an empty row.
    wxFlexGridSizer* FlexGridSizer1 = new wxFlexGridSizer(3, 1, 0, 0);
    FlexGridSizer1->AddGrowableCol(0);
    FlexGridSizer1->AddGrowableRow(1);
    // Each label above its control; the path box takes the extra width.
    wxFlexGridSizer* FlexGridSizer2 = new wxFlexGridSizer(2, 2, 0, 0);
    FlexGridSizer2->AddGrowableCol(1);
    StaticText1 = label(this, ID_STATICTEXT1, _("Flash drive"), "ID_STATICTEXT1");
    FlexGridSizer2->Add(StaticText1, 1, wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, kBorder);
    StaticText3 = label(this, ID_STATICTEXT3, _("Path"), "ID_STATICTEXT3");
    FlexGridSizer2->Add(StaticText3, 1, wxALL | wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, kBorder);
    Choice1 = new wxChoice(this, ID_CHOICE1, wxDefaultPosition, wxDLG_UNIT(this, wxSize(40, 14)), 0, 0, 0,
                           wxDefaultValidator, _T("ID_CHOICE1"));
    FlexGridSizer2->Add(Choice1, 1, wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, kBorder);
    TextCtrl1 = new wxTextCtrl(this, ID_TEXTCTRL1, _("/"), wxDefaultPosition, wxDLG_UNIT(this, wxSize(150, 14)),
                               wxTE_PROCESS_ENTER, wxDefaultValidator, _T("ID_TEXTCTRL1"));
    TextCtrl1->SetToolTip(_("Edit paClick enter to go to the path "));
    // Filling its cell; centring it as well would stop the toolkit from
    // stretching it (and asserts).
    FlexGridSizer2->Add(TextCtrl1, 1, wxALL | wxEXPAND, kBorder);
    FlexGridSizer1->Add(FlexGridSizer2, 1, wxALL | wxEXPAND, kBorder);

    SplitterWindow2 = new wxSplitterWindow(this, ID_SPLITTERWINDOW2, wxDefaultPosition, wxDefaultSize, wxSP_3D,
                                           _T("ID_SPLITTERWINDOW2"));
    SplitterWindow2->SetMinSize(wxSize(10, 10));
    SplitterWindow2->SetMinimumPaneSize(10);
    SplitterWindow2->SetSashGravity(0);
    SplitterWindow1 = new wxSplitterWindow(SplitterWindow2, ID_SPLITTERWINDOW1, wxDefaultPosition, wxDefaultSize,
                                           wxSP_3D | wxSP_LIVE_UPDATE, _T("ID_SPLITTERWINDOW1"));
    SplitterWindow1->SetMinSize(wxSize(10, 10));
    SplitterWindow1->SetMinimumPaneSize(10);
    SplitterWindow1->SetSashGravity(0);
    TreeCtrl1 = new wxTreeCtrl(SplitterWindow1, ID_TREECTRL1, wxDefaultPosition, wxSize(194, 290),
                               wxTR_DEFAULT_STYLE | wxWANTS_CHARS, wxDefaultValidator, _T("ID_TREECTRL1"));
    TreeCtrl1->AddRoot(_T("/"));
    // A horizontal scroll bar needs room for its own parts. In a narrower
    // pane (the tree's starts 10 pixels wide) this toolkit cannot lay one out
    // and complains on the console at every layout, and one would be of no
    // use there anyway: the tree shows it only where it fits, and the
    // vertical one as usual.
    wxScrollBar* probe = new wxScrollBar(SplitterWindow1, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
    const int scroll_bar_width = probe->GetBestSize().GetWidth();
    probe->Destroy();
    wxTreeCtrl* tree = TreeCtrl1;
    TreeCtrl1->Bind(wxEVT_SIZE, [tree, scroll_bar_width](wxSizeEvent& event) {
        const bool room = tree->GetClientSize().GetWidth() >= scroll_bar_width;
        tree->ShowScrollbars(room ? wxSHOW_SB_DEFAULT : wxSHOW_SB_NEVER, wxSHOW_SB_DEFAULT);
        event.Skip();
    });
    ListContent = new wxListBrowser(SplitterWindow1, ID_LIST_CONTENT, wxPoint(171, 0), wxSize(497, 259),
                                    wxLC_EDIT_LABELS | wxWANTS_CHARS, wxDefaultValidator, _T("ID_LIST_CONTENT"));
    SplitterWindow1->SplitVertically(TreeCtrl1, ListContent);
    // The sizes given to the panes are where they start; the splitters set
    // their real extents. This toolkit would keep a given size as the
    // pane's minimum and hold the sash there.
    TreeCtrl1->SetMinSize(wxDefaultSize);
    ListContent->SetMinSize(wxDefaultSize);
    ListCtrl1 = new wxListCtrl(SplitterWindow2, ID_LISTCTRL1, wxPoint(0, 263), wxSize(400, 84),
                               wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, _T("ID_LISTCTRL1"));
    ListCtrl1->SetMinSize(wxDefaultSize);
    ListCtrl1->Hide();
    SplitterWindow2->SplitHorizontally(SplitterWindow1, ListCtrl1);
    FlexGridSizer1->Add(SplitterWindow2, 1, wxALL | wxEXPAND, kBorder);
    SetSizer(FlexGridSizer1);

    wxMenuBar* MenuBar1 = new wxMenuBar();
    wxMenu* Menu1 = new wxMenu();
    MenuItem6 = new wxMenuItem(Menu1, idMenuCopyToDisk, _("Copy to disk..."), wxEmptyString, wxITEM_NORMAL);
    Menu1->Append(MenuItem6);
    MenuItem4 = new wxMenu();
    MenuItem5 = new wxMenuItem(MenuItem4, idMenuCopyFiles, _("Files..."), wxEmptyString, wxITEM_NORMAL);
    MenuItem4->Append(MenuItem5);
    Menu1->Append(idMenuCopyToFloppy, _("Copy to floppy"), MenuItem4, wxEmptyString);
    MenuItem2 = new wxMenu();
    MenuItem3 = new wxMenuItem(MenuItem2, idMenuNewFolder, _("Folder"), wxEmptyString, wxITEM_NORMAL);
    MenuItem2->Append(MenuItem3);
    Menu1->Append(idMenuNew, _("New"), MenuItem2, wxEmptyString);
    Menu1->Append(idMenuCheckFloppy, _("Check floppy..."), wxEmptyString, wxITEM_NORMAL);
    wxMenuItem* MenuItem1 =
        new wxMenuItem(Menu1, idMenuQuit, _("Quit\tAlt-F4"), _("Quit the application"), wxITEM_NORMAL);
    Menu1->Append(MenuItem1);
    MenuBar1->Append(Menu1, _("&File"));
    Menu4 = new wxMenu();
    MenuItem11 = new wxMenuItem(Menu4, idMenuSearch, _("Search for files..."), wxEmptyString, wxITEM_NORMAL);
    Menu4->Append(MenuItem11);
    MenuItem12 = new wxMenuItem(Menu4, idMenuHideSearch, _("Hide search results"), wxEmptyString, wxITEM_NORMAL);
    Menu4->Append(MenuItem12);
    MenuBar1->Append(Menu4, _("Search"));
    Menu5 = new wxMenu();
    MenuItem10 = new wxMenuItem(Menu5, idMenuBulkCopy, _("Bulk copy..."), wxEmptyString, wxITEM_NORMAL);
    Menu5->Append(MenuItem10);
    MenuBar1->Append(Menu5, _("Bulk copy"));
    Menu3 = new wxMenu();
    MenuItem7 = new wxMenuItem(Menu3, idMenuViewIcons, _("Icons"), wxEmptyString, wxITEM_NORMAL);
    Menu3->Append(MenuItem7);
    MenuItem8 = new wxMenuItem(Menu3, idMenuViewList, _("List"), wxEmptyString, wxITEM_NORMAL);
    Menu3->Append(MenuItem8);
    MenuBar1->Append(Menu3, _("View"));
    wxMenu* Menu2 = new wxMenu();
    wxMenuItem* MenuItem9 =
        new wxMenuItem(Menu2, idMenuAbout, _("About\tF1"), _("Show info about this application"), wxITEM_NORMAL);
    Menu2->Append(MenuItem9);
    MenuBar1->Append(Menu2, _("Help"));
    SetMenuBar(MenuBar1);

    StatusBar1 = new wxStatusBar(this, ID_STATUSBAR1, 0, _T("ID_STATUSBAR1"));
    int widths[1] = {-1};
    int styles[1] = {wxSB_NORMAL};
    StatusBar1->SetFieldsCount(1, widths);
    StatusBar1->SetStatusStyles(1, styles);
    SetStatusBar(StatusBar1);

    // Tools that show only their label: on this toolkit a tool without a
    // bitmap still keeps room for one unless the bar shows no icons at all.
    ToolBar1 = new wxToolBar(this, ID_TOOLBAR1, wxDefaultPosition, wxDefaultSize,
                             wxTB_HORIZONTAL | wxTB_TEXT | wxTB_NOICONS | wxNO_BORDER, _T("ID_TOOLBAR1"));
    ToolBarItem1 = ToolBar1->AddTool(idToolHome, _("Home"), wxNullBitmap, wxNullBitmap, wxITEM_NORMAL,
                                     wxEmptyString, wxEmptyString);
    ToolBar1->AddSeparator();
    ToolBarItem2 = ToolBar1->AddTool(idToolSelectAll, _("Select all"), wxNullBitmap, wxNullBitmap, wxITEM_NORMAL,
                                     wxEmptyString, wxEmptyString);
    ToolBarItem3 = ToolBar1->AddTool(idToolCopyToHdd, _("Copy to HDD..."), wxNullBitmap, wxNullBitmap,
                                     wxITEM_NORMAL, wxEmptyString, wxEmptyString);
    ToolBarItem4 = ToolBar1->AddTool(idToolCopyToFloppy, _("Copy to floppy..."), wxNullBitmap, wxNullBitmap,
                                     wxITEM_NORMAL, wxEmptyString, wxEmptyString);
    ToolBarItem5 = ToolBar1->AddTool(idToolBulkCopy, _("Bulk Copy"), wxNullBitmap, wxNullBitmap, wxITEM_NORMAL,
                                     wxEmptyString, wxEmptyString);
    ToolBar1->AddSeparator();
    ToolBarItem6 = ToolBar1->AddTool(idToolSearch, _("Search files"), wxNullBitmap, wxNullBitmap, wxITEM_NORMAL,
                                     wxEmptyString, wxEmptyString);
    ToolBar1->AddSeparator();
    ToolBarItem7 = ToolBar1->AddTool(idToolHideSearch, _("Hide search results"), wxNullBitmap, wxNullBitmap,
                                     wxITEM_NORMAL, wxEmptyString, wxEmptyString);
    ToolBar1->Realize();
    SetToolBar(ToolBar1);

    SetSizer(FlexGridSizer1);
    // The window opens wide enough for the tool bar to show every tool: at
    // this toolkit's font the labels take more than the width given above,
    // and the bar would hide the last ones in a drop-down. (Narrower, it
    // would also be laid out once at no width at all under a window manager,
    // with the toolkit's complaints on the console.)
    wxSize client = GetClientSize();
    client.IncTo(wxSize(ToolBar1->GetBestSize().GetWidth(), 0));
    SetClientSize(client);
    Layout();
    Centre(wxBOTH);
    // The tree pane starts 10 pixels wide and keeps its width (sash gravity
    // 0), until the user drags the sash.
    SplitterWindow1->SetSashPosition(10);

    Connect(ID_CHOICE1, wxEVT_COMMAND_CHOICE_SELECTED, wxCommandEventHandler(Quorin_explorerFrame::OnDiskSelected));
    Connect(ID_TEXTCTRL1, wxEVT_COMMAND_TEXT_ENTER, wxCommandEventHandler(Quorin_explorerFrame::OnPathEnter));
    Connect(ID_TREECTRL1, wxEVT_COMMAND_TREE_ITEM_ACTIVATED,
            wxTreeEventHandler(Quorin_explorerFrame::OnTreeItemActivated));
    Connect(ID_TREECTRL1, wxEVT_COMMAND_TREE_ITEM_EXPANDING,
            wxTreeEventHandler(Quorin_explorerFrame::OnTreeItemExpanding));
    Connect(ID_TREECTRL1, wxEVT_COMMAND_TREE_KEY_DOWN, wxTreeEventHandler(Quorin_explorerFrame::OnTreeKeyDown));
    Connect(ID_LISTCTRL1, wxEVT_COMMAND_LIST_ITEM_ACTIVATED,
            wxListEventHandler(Quorin_explorerFrame::OnSearchResultActivated));
    Connect(ID_LISTCTRL1, wxEVT_COMMAND_LIST_ITEM_RIGHT_CLICK,
            wxListEventHandler(Quorin_explorerFrame::OnSearchResultRightClick));
    // On the list itself: the list's inner window sends it under an identifier of its own.
    ListCtrl1->Connect(wxID_ANY, wxEVT_CONTEXT_MENU,
                       wxContextMenuEventHandler(Quorin_explorerFrame::OnSearchResultContextMenu), nullptr, this);
    Connect(idMenuCopyToDisk, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(Quorin_explorerFrame::OnCopyToDisk));
    Connect(idMenuCopyFiles, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(Quorin_explorerFrame::OnCopyToFloppy));
    Connect(idMenuNewFolder, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(Quorin_explorerFrame::OnNewFolder));
    Connect(idMenuQuit, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(Quorin_explorerFrame::OnQuit));
    Connect(idMenuSearch, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(Quorin_explorerFrame::OnSearch));
    Connect(idMenuHideSearch, wxEVT_COMMAND_MENU_SELECTED,
            wxCommandEventHandler(Quorin_explorerFrame::OnHideSearchResults));
    Connect(idMenuBulkCopy, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(Quorin_explorerFrame::OnBulkCopy));
    Connect(idMenuViewIcons, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(Quorin_explorerFrame::OnViewIcons));
    Connect(idMenuViewList, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(Quorin_explorerFrame::OnViewList));
    Connect(idMenuAbout, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(Quorin_explorerFrame::OnAbout));
    Connect(idMenuCheckFloppy, wxEVT_COMMAND_MENU_SELECTED,
            wxCommandEventHandler(Quorin_explorerFrame::OnCheckFloppy));
    Connect(idToolHome, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(Quorin_explorerFrame::OnHome));
    Connect(idToolSelectAll, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(Quorin_explorerFrame::OnSelectAll));
    Connect(idToolCopyToHdd, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(Quorin_explorerFrame::OnCopyToDisk));
    Connect(idToolCopyToFloppy, wxEVT_COMMAND_MENU_SELECTED,
            wxCommandEventHandler(Quorin_explorerFrame::OnCopyToFloppy));
    Connect(idToolBulkCopy, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(Quorin_explorerFrame::OnBulkCopy));
    Connect(idToolSearch, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(Quorin_explorerFrame::OnSearch));
    Connect(idToolHideSearch, wxEVT_COMMAND_MENU_SELECTED,
            wxCommandEventHandler(Quorin_explorerFrame::OnHideSearchResults));
    Connect(wxID_ANY, wxEVT_KEY_DOWN, wxKeyEventHandler(Quorin_explorerFrame::OnKeyDown));
    Connect(wxID_ANY, wxEVT_SIZE, wxEventHandler(Quorin_explorerFrame::OnSizeArrange));
    Connect(wxID_ANY, wxEVT_MAXIMIZE, wxEventHandler(Quorin_explorerFrame::OnSizeArrange));

    ImageList1 = make_entry_icons(16);
    TreeCtrl1->SetImageList(ImageList1);
    ListCtrl1->SetImageList(ImageList1, wxIMAGE_LIST_SMALL);

    FillDiskList(Choice1);

    SetTitle(wx_from_system(stored_text(title_block)));

    ListContent->SetSyncObj(this);
    ListContent->SetFatFs(&drive);
    ListContent->SetPathCtrl(TextCtrl1);
    ListContent->SetViewMode(1);

    MenuItem10->Enable(false);

    ListCtrl1->InsertColumn(0, _T("#"), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
    ListCtrl1->InsertColumn(1, _T("Path"), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
    ListCtrl1->SetColumnWidth(1, 300);
    ListCtrl1->SetImageList(ImageList1, wxIMAGE_LIST_SMALL);

    wxCommandEvent none;
    OnHideSearchResults(none);
}

Quorin_explorerFrame::~Quorin_explorerFrame() {
    // The fill works on drive, which goes before the toolkit deletes the
    // list browser: end it now, while every member is still there.
    ListContent->StopListFill();
    TreeCtrl1->SetImageList(nullptr);
    ListCtrl1->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
    delete ImageList1;
}

bool Quorin_explorerFrame::DriveTest() {
    if (drive.IsOpen()) return true;
    wxMessageBox("Select a flash disk first", "Error", wxOK | wxCENTRE, this);
    return false;
}

void Quorin_explorerFrame::OnSelectAll(wxCommandEvent& event) {
    for (long row = 0; row < ListContent->GetItemCount(); ++row)
        ListContent->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void Quorin_explorerFrame::OnHideSearchResults(wxCommandEvent& event) {
    ListCtrl1->Show(false);
    SplitterWindow2->Unsplit(ListCtrl1);
    SplitterWindow2->Layout();
}

void Quorin_explorerFrame::OnSizeArrange(wxEvent& event) {
    ListContent->Arrange(wxLIST_ALIGN_DEFAULT);
    event.Skip();
}

void Quorin_explorerFrame::OnQuit(wxCommandEvent& event) { Close(); }

void Quorin_explorerFrame::OnViewIcons(wxCommandEvent& event) {
    ListContent->StopListFill();
    ListContent->SetViewMode(0);
    ListContent->Navigate(_T("."));
}

void Quorin_explorerFrame::OnViewList(wxCommandEvent& event) {
    ListContent->StopListFill();
    ListContent->SetViewMode(1);
    ListContent->Navigate(_T("."));
}

void Quorin_explorerFrame::OnPathEnter(wxCommandEvent& event) { ListContent->Navigate(TextCtrl1->GetValue()); }

void Quorin_explorerFrame::OnHome(wxCommandEvent& event) {
    ListContent->Navigate(_T(".."));
    ListContent->WaitListFill();
    if (drive.IsOpen()) TextCtrl1->SetValue(wx_from_system(drive.GetPath()));
}

void Quorin_explorerFrame::OnNewFolder(wxCommandEvent& event) {
    // The folder goes where the list shows; other work (a search, the fill of
    // the floppy list) may have left the library in another floppy.
    if (!drive.IsOpen()) return;
    DriveWriteLock lock(drive, this);
    if (!lock || !ListContent->RestorePlace(false)) return;
    drive.MakeDirectory("new_dir");
    ListContent->Navigate(_T("."));
}

void Quorin_explorerFrame::OnKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_BACK) {
        ListContent->Navigate(_T(".."));
        return;
    }
    event.Skip();
}

void Quorin_explorerFrame::OnCheckFloppy(wxCommandEvent& event) {
    if (!DriveTest()) return;
    ListContent->CheckFloppies();
}

void Quorin_explorerFrame::OnAbout(wxCommandEvent& event) {
    wxMessageBox(wx_from_system(stored_text(about_block)), _("About"), wxOK | wxCENTRE, nullptr);
}
