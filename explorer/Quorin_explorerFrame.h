// The explorer's one window: the drive choice and the path box at the top,
// the tree of floppies and folders beside the list browser, the search result
// list below them (hidden until a search), a menu bar, a tool bar of text
// tools and a status bar. Every drive operation goes through drive.
#pragma once

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include <string>
#include <vector>

#include "FatAccess.h"
#include "wxListBrowser.h"

class Quorin_explorerFrame : public wxFrame, public SyncObj {
public:
    // The frame is always created with wxID_ANY, whatever id is passed.
    Quorin_explorerFrame(wxWindow* parent, wxWindowID id = -1);
    virtual ~Quorin_explorerFrame();

    // Identifiers, drawn from the toolkit's counter in this order.
    static const long ID_STATICTEXT1;
    static const long ID_STATICTEXT3;
    static const long ID_CHOICE1;
    static const long ID_TEXTCTRL1;
    static const long ID_TREECTRL1;
    static const long ID_LIST_CONTENT;
    static const long ID_SPLITTERWINDOW1;
    static const long ID_LISTCTRL1;
    static const long ID_SPLITTERWINDOW2;
    static const long idMenuCopyToDisk;
    static const long idMenuCopyFiles;
    static const long idMenuCopyToFloppy;
    static const long idMenuNewFolder;
    static const long idMenuNew;
    static const long idMenuQuit;
    static const long idMenuSearch;
    static const long idMenuHideSearch;
    static const long idMenuBulkCopy;
    static const long idMenuViewIcons;
    static const long idMenuViewList;
    static const long idMenuAbout;
    static const long ID_STATUSBAR1;
    static const long idToolHome;
    static const long idToolSelectAll;
    static const long idToolCopyToHdd;
    static const long idToolCopyToFloppy;
    static const long idToolBulkCopy;
    static const long idToolSearch;
    static const long idToolHideSearch;
    static const long ID_TOOLBAR1;
    // Seven more: the search result list's popup uses three of them.
    static const long ID_SEARCH_CUT;
    static const long ID_SEARCH_COPY;
    static const long ID_SEARCH_DELETE;
    static const long ID_SPARE4;
    static const long ID_SPARE5;
    static const long ID_SPARE6;
    static const long ID_SPARE7;
    static const long idMenuCheckFloppy;

    // SyncObj: brings the tree to path (SyncTreeToPath).
    void Sync() override;

    // Drive and tree (FrameTree.cpp).
    void FillDiskList(wxChoice* choice);
    bool OpenSelectedDisk(std::string drive_name);
    std::string GetTreeItemPath(wxTreeCtrl* tree, wxTreeItemId item);
    void FillTreeItem(std::string path, wxTreeItemId item);
    bool SyncTreeToPath(wxTreeCtrl* tree, std::string path);

    // The frame's twins of the list browser's copies to the PC (Copies.cpp);
    // folder is a PC path, the host's own bytes.
    void CopyFileToDisk(std::string folder, FILEINFO entry);
    void CopyFolderToDisk(std::string folder, FILEINFO entry);
    void CopyToDisk(std::string folder, const std::vector<FILEINFO>& entries);

    // Search result pane (SearchPane.cpp).
    void RefreshSearchResults();
    void GetSelectedResults(std::vector<int>& out);
    void DeleteSelectedResults();

    // The drive test of the copy and bulk copy commands: false, after saying
    // "Select a flash disk first", when no drive is open.
    bool DriveTest();

    // Handlers, bound in the constructor.
    void OnDiskSelected(wxCommandEvent& event);
    void OnPathEnter(wxCommandEvent& event);
    void OnTreeItemActivated(wxTreeEvent& event);
    void OnTreeItemExpanding(wxTreeEvent& event);
    void OnTreeKeyDown(wxTreeEvent& event);
    void OnSearchResultActivated(wxListEvent& event);
    void OnSearchResultRightClick(wxListEvent& event);
    void OnSearchResultContextMenu(wxContextMenuEvent& event);
    void OnSearchResultMenu(wxCommandEvent& event);
    void OnCopyToDisk(wxCommandEvent& event);
    void OnCopyToFloppy(wxCommandEvent& event);
    void OnNewFolder(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnSearch(wxCommandEvent& event);
    void OnHideSearchResults(wxCommandEvent& event);
    void OnBulkCopy(wxCommandEvent& event);
    void OnViewIcons(wxCommandEvent& event);
    void OnViewList(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnCheckFloppy(wxCommandEvent& event);
    void OnHome(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    // Size and maximize events alike.
    void OnSizeArrange(wxEvent& event);

private:
    friend class ExplorerFixture;

    FatFs drive;                        // the open flash drive, if any
    std::vector<FILEINFO> tree_entries; // listing buffer of the tree's fills

    wxToolBarToolBase* ToolBarItem4;    // "Copy to floppy..." tool
    wxToolBar* ToolBar1;                // the tool bar
    wxTreeCtrl* TreeCtrl1;              // floppies and folders
    wxToolBarToolBase* ToolBarItem3;    // "Copy to HDD..." tool
    wxListBrowser* ListContent;         // the list browser
    wxChoice* Choice1;                  // the drive letters
    wxSplitterWindow* SplitterWindow2;  // outer splitter: panes above the search results
    wxMenu* Menu3;                      // "View" menu
    wxMenuItem* MenuItem3;              // "Folder" item
    wxMenuItem* MenuItem8;              // "List" item
    wxMenu* MenuItem4;                  // "Copy to floppy" submenu
    wxMenuItem* MenuItem7;              // "Icons" item
    wxStaticText* StaticText1;          // "Flash drive" label
    wxStaticText* StaticText3;          // "Path" label
    wxToolBarToolBase* ToolBarItem6;    // "Search files" tool
    wxToolBarToolBase* ToolBarItem1;    // "Home" tool
    wxStatusBar* StatusBar1;            // the status bar
    wxMenuItem* MenuItem5;              // "Files..." item
    wxToolBarToolBase* ToolBarItem5;    // "Bulk Copy" tool
    wxMenuItem* MenuItem10;             // "Bulk copy..." item
    wxMenuItem* MenuItem6;              // "Copy to disk..." item
    wxMenu* MenuItem2;                  // "New" submenu
    wxSplitterWindow* SplitterWindow1;  // inner splitter: tree beside the list browser
    wxTextCtrl* TextCtrl1;              // the path box
    wxMenuItem* MenuItem11;             // "Search for files..." item
    wxMenuItem* MenuItem12;             // "Hide search results" item
    wxListCtrl* ListCtrl1;              // the search result list
    wxToolBarToolBase* ToolBarItem2;    // "Select all" tool
    wxMenu* Menu4;                      // "Search" menu
    wxMenu* Menu5;                      // "Bulk copy" menu
    wxToolBarToolBase* ToolBarItem7;    // "Hide search results" tool
    wxImageList* ImageList1;            // 16 x 16: folder, floppy, file; owned

    std::vector<FILEINFO> search_results;  // matches of every search on the open drive, in the order found
    MenuClick search_click;                // one menu per right click on the results

    DECLARE_EVENT_TABLE()
};
