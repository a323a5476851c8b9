// The explorer's file list: one folder of the flash drive at a time, as large
// icons or as a report with sizes and free space. Its rows are made by a
// worker, ThreadListFill, and handed to the GUI thread in order; the list
// browser also holds the clipboard of its cut, copy and paste commands.
//
// The FatFs object is used by one thread at a time. While a fill runs only
// MyPartitionTable::IsOpen may be called on it; every other use is preceded
// by StopListFill (the list is read again right after) or WaitListFill (the
// rows shown must stay complete). RestorePlace does that and puts the object
// back at the folder on show.
#pragma once

#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FatAccess.h"
#include "ListRows.h"

// Image indexes, the same in the list browser's two image lists and in the
// main window's 16 x 16 list.
enum { IMAGE_FOLDER = 0, IMAGE_FLOPPY = 1, IMAGE_FILE = 2 };

// The list browser's notification towards the main window: whoever calls
// Sync writes path just before; Sync brings the window's tree to it.
class SyncObj {
public:
    virtual void Sync() = 0;
    std::string path;  // a flash-drive path such as /3/letters

protected:
    ~SyncObj() = default;  // never deleted through this interface
};

// A new image list of the three entry icons at 16 or 32 pixels, in the order
// of IMAGE_FOLDER, IMAGE_FLOPPY and IMAGE_FILE; the caller owns it. Each icon
// ("ico/folder.png", "ico/folder_16px.png", ...) is looked up in the working
// directory first and then next to the program. A missing or unreadable file
// gets a blank image of the list's size, so that the indexes after it stay.
wxImageList* make_entry_icons(int size);

class wxListBrowser;

// One row of a fill, as the fill thread hands it to the GUI thread.
struct ListFillRow {
    unsigned fill;                     // number of the fill that made it
    long row;                          // index of the entry in the listing
    std::string name;                  // the entry's name (code page 932)
    int image;                         // IMAGE_FOLDER, IMAGE_FLOPPY or IMAGE_FILE
    std::optional<std::string> second; // text of the second column, if any
    std::optional<std::string> third;  // text of the third column, if any
};

// Rows on their way from a fill to the GUI thread. Shared by the list
// browser and the hand-offs in flight, so a hand-off that runs after the list
// browser has gone finds browser null and drops its rows.
struct ListFillQueue {
    std::mutex lock;                // guards current_fill and rows
    unsigned current_fill = 0;      // the one fill whose rows are wanted
    std::vector<ListFillRow> rows;  // rows not yet taken by the GUI thread
    wxListBrowser* browser = nullptr;  // read and cleared on the GUI thread only
};

// Makes the rows of one folder: sizes of files (as the listing gives them),
// size and free space of floppies. Joinable; owned by the list browser, which
// waits for it before deleting it. It ends after its last row, or before the
// next row once its number is no longer the queue's current fill.
class ThreadListFill : public wxThread {
public:
    ThreadListFill(wxListBrowser* browser, const std::vector<FILEINFO>* listing, bool report_view, FatFs* fs,
                   std::shared_ptr<ListFillQueue> queue, unsigned fill);

    // The fill's work: makes the rows in order and hands each over, until the
    // last or until the fill is retired. Entry runs it on the thread; the
    // list browser runs it itself when no thread can be started.
    void MakeRows();

protected:
    ExitCode Entry() override;

private:
    // True once StopListFill has retired this fill's number.
    bool retired();
    // Puts a row into the queue; wakes the GUI thread when the queue was
    // empty. Never waits for the GUI thread.
    void hand_over(ListFillRow row);

    wxListBrowser* browser;                 // the list browser whose rows it makes
    const std::vector<FILEINFO>* listing;   // the list browser's listing, read only
    bool report_view;                       // the view when the fill started
    FatFs* fs;                              // the list browser's FAT access object
    std::shared_ptr<ListFillQueue> queue;   // where the rows go
    unsigned fill;                          // this fill's number
};

// Test seam: the next count fills find no thread to be had, as when the
// process is out of threads, and make their rows without one. Only tests
// call it.
void refuse_list_fill_threads(int count);

class wxListBrowser : public wxListCtrl {
public:
    // Popup command identifiers, drawn from the toolkit's counter at start-up.
    static const long ID_POPUP_COPY_TO_DISK;
    static const long ID_POPUP_COPY_FILES_HERE;
    static const long ID_POPUP_DELETE;
    static const long ID_POPUP_RENAME;
    static const long ID_POPUP_CUT;
    static const long ID_POPUP_COPY;
    static const long ID_POPUP_PASTE;
    static const long ID_POPUP_NEW_FOLDER;
    static const long ID_POPUP_FORMAT_FLOPPY;
    static const long ID_POPUP_CHECK_FLOPPY;

    // The creation arguments of wxListCtrl. A style without a view flag
    // gets the report view (the toolkit needs exactly one).
    wxListBrowser(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = wxLC_ICON,
                  const wxValidator& validator = wxDefaultValidator, const wxString& name = wxListCtrlNameStr);
    // Ends a running fill before the members go.
    virtual ~wxListBrowser();

    void SetFatFs(FatFs* fs);
    void SetPathCtrl(wxTextCtrl* path_ctrl);
    void SetSyncObj(SyncObj* sync_obj);
    void ResetSyncObj();
    // Tells the SyncObj, if any, to bring the tree to path.
    void NotifySync(std::string path);

    // 0 the icon view, 1 the report view; sets the columns for the folder
    // shown. No fill may run.
    void SetViewMode(int mode);
    bool IsReportView();
    std::string GetCurrentPath();

    // Reads the folder at path (absolute, or relative to the folder shown)
    // and starts its fill; false when it could not be read. The text the
    // path box shows for the folder on show, or for a folder above it, names
    // that folder, also when its name holds stand-ins.
    bool Navigate(wxString path);
    // The same for a path in the library's own text, as listings and
    // FatFs::GetPath give it: a name with bytes that have no meaning in the
    // code page (shown as a stand-in) reaches the library as it is.
    bool NavigatePath(const std::string& path);
    // Retires the running fill's number, so that it makes no further row and
    // none of its rows reaches the list, and waits for its thread to end.
    void StopListFill();
    // Waits until a running fill has finished by itself; its rows are all in
    // the list afterwards.
    void WaitListFill();
    // Shows the FAT access object's path in the path box and records it.
    void UpdatePathCtrl();
    // Ends a running fill (StopListFill when stop, else WaitListFill) and puts
    // the FAT access object back at the folder on show. False when no drive
    // is open: the command then has nothing to work on.
    bool RestorePlace(bool stop);

    // Clipboard and list commands.
    void SetClipboard(const std::vector<FILEINFO>& entries, bool cut);
    void GetSelectedEntries(std::vector<FILEINFO>& out);
    void Paste();
    void DeleteSelected();
    void NewFolder();
    void CopySelectedToDisk();
    // "Check floppy...": at "/" the selected floppies, else (or with none
    // selected) every floppy of the drive, and then the window of findings.
    void CheckFloppies();
    // Empties the clipboard: its entries name places on the drive that was
    // open when they were taken.
    void ClearClipboard();

    // Copies between the PC and the floppies. folder and pc_file are PC
    // paths, the host's own bytes (a trailing "/" on folder is allowed);
    // floppy_folder is a flash-drive path. Only names that pass between the
    // two are converted: a floppy name to a PC name, a PC file's own name to
    // a floppy name. CopyToDisk copies files and folders as one copy,
    // which never replaces a PC file it has written itself; the other two
    // are a copy of one entry each.
    void CopyFileToDisk(std::string folder, FILEINFO entry);
    void CopyFolderToDisk(std::string folder, FILEINFO entry);
    void CopyToDisk(std::string folder, const std::vector<FILEINFO>& entries);
    void CopyFileFromDisk(std::string floppy_folder, std::string pc_file);
    void CopyFilesFromDisk();

    // Empties the list and shows "/" with no drive behind it, as after a
    // failed opening.
    void Reset();

    void OnEndLabelEdit(wxListEvent& event);
    void OnItemActivated(wxListEvent& event);
    void OnItemRightClick(wxListEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnBackgroundRightClick(wxCommandEvent& event);
    // This toolkit sends a right click on the list as a context-menu event
    // (on an item and on the background alike); it tells the two apart.
    void OnContextMenu(wxContextMenuEvent& event);
    void OnPopupMenu(wxCommandEvent& event);

private:
    friend class ThreadListFill;
    friend class ExplorerFixture;

    // Ends an open label edit as Escape does: before the rows it lies over
    // are read anew or shown in another view.
    void CancelEdit();
    // Takes every queued row of the current fill into the control, in order.
    void TakeRows();
    // Starts the fill of listing.
    void StartListFill();
    // Navigate and NavigatePath: the folder at path, or, when path is null
    // (a text with no form in the library's code page), none.
    bool ShowFolder(const std::string* path);

    // The selected entries that a command acts on: "." and ".." are never
    // among them, though they may be highlighted.
    std::vector<FILEINFO> CommandEntries();
    // Cut (cut true) or Copy: the clipboard becomes the entries a command
    // acts on, taken from the library's folder.
    void TakeClipboard(bool cut);
    // "Format floppy": the floppy of listing row row, after the question.
    void FormatFloppy(long row);
    // The popup menus for the current state; null when a right click on the
    // background gets no menu. The caller owns the menu.
    wxMenu* MakeItemMenu();
    wxMenu* MakeBackgroundMenu();
    // Shows a popup menu at the mouse, with its commands going to
    // OnPopupMenu, and destroys it afterwards.
    void ShowPopup(wxMenu* menu);

    SyncObj* sync_obj;                  // told the new path after each command; not owned
    FatFs* fs;                          // the main window's FAT access object; not owned
    std::vector<FILEINFO> listing;      // the folder shown; row i is entry i
    std::string clipboard_folder;       // folder the clipboard entries came from; empty for search results
    std::vector<FILEINFO> clipboard;    // entries cut or copied
    bool clipboard_cut;                 // true when the entries are to be moved
    std::string current_path;           // absolute path of the folder shown
    wxImageList* small_images;          // 16 x 16, for the report view; owned
    wxImageList* large_images;          // 32 x 32, for the icon view; owned
    wxTextCtrl* path_ctrl;              // the main window's path box; not owned
    ThreadListFill* fill_thread;        // the fill of the last Navigate, or null
    std::shared_ptr<ListFillQueue> fill_queue;  // rows on their way to the control
    MenuClick context_click;            // one menu per right click
    long menu_row = -1;                 // the row the open item menu is about; -1 when none is open
};
