// The list browser's commands: clipboard, paste, delete, rename, new folder,
// format one floppy, copy the selection to the PC; the keys and the popup
// menus that reach them; the main window's "Copy to disk..." command.
//
// Every command starts with the list fill ended and the FAT access object at
// the folder on show (RestorePlace), gathers the entries it acts on ("." and
// ".." never among them), makes its library calls and then re-reads the list
// once.
#include <wx/dirdlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "DriveWriteLock.h"
#include "FatAccess.h"
#include "FloppyCheck.h"
#include "LossQuestion.h"
#include "ListRows.h"
#include "Quorin_explorerFrame.h"
#include "WxText.h"
#include "wxListBrowser.h"

const long wxListBrowser::ID_POPUP_COPY_TO_DISK = wxNewId();
const long wxListBrowser::ID_POPUP_COPY_FILES_HERE = wxNewId();
const long wxListBrowser::ID_POPUP_DELETE = wxNewId();
const long wxListBrowser::ID_POPUP_RENAME = wxNewId();
const long wxListBrowser::ID_POPUP_CUT = wxNewId();
const long wxListBrowser::ID_POPUP_COPY = wxNewId();
const long wxListBrowser::ID_POPUP_PASTE = wxNewId();
const long wxListBrowser::ID_POPUP_NEW_FOLDER = wxNewId();
const long wxListBrowser::ID_POPUP_FORMAT_FLOPPY = wxNewId();
const long wxListBrowser::ID_POPUP_CHECK_FLOPPY = wxNewId();

namespace {

bool is_dot_entry(const FILEINFO& entry) { return entry.name == "." || entry.name == ".."; }

void error_box(const wxString& text, wxWindow* parent) { wxMessageBox(text, "Error", wxOK | wxICON_ERROR, parent); }

// The library's text for the failure just seen, or, when it set none, the
// explorer's own.
wxString failure_text(FatFs& fs, const std::string& own) {
    std::string text = fs.GetLastErrorString();
    return wx_from_system(text.empty() ? own : text);
}

// The folder names of an absolute flash-drive path, each with the path up to
// it: "/3/a/b" gives "/3", "/3/a", "/3/a/b".
std::vector<std::string> path_prefixes(const std::string& path) {
    std::vector<std::string> out;
    std::string walked;
    size_t at = 0;
    while (at < path.size()) {
        while (at < path.size() && path[at] == '/') ++at;
        if (at >= path.size()) break;
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        walked += "/" + path.substr(at, end - at);
        out.push_back(walked);
        at = end;
    }
    return out;
}

// A flash-drive path as the user reads it: each run of "/" as one (a paste
// at the floppy list makes "//2").
std::string shown_path(const std::string& path) {
    std::string out;
    for (char c : path)
        if (c != '/' || out.empty() || out.back() != '/') out += c;
    return out;
}

// Whether two floppy names are one name as the floppy compares them: letters
// in either case.
bool same_name(const std::string& a, const std::string& b) {
    return wx_from_system(a).CmpNoCase(wx_from_system(b)) == 0;
}

// The overwrite question of a paste whose copy found dest taken. It names the
// source; but a name can meet an entry through the entry's 8.3 alias alone
// (LONGFI~1.TXT pasted where Long File Name.txt lies), and then it names the
// entry that would be replaced, as the list shows it.
wxString overwrite_question(FatFs& fs, const FILEINFO& entry, const std::string& source, const std::string& target,
                            const std::string& dest) {
    const wxString tail = "\" already exists. Do you want to overwrite it?";
    std::string listed;
    if (fs.GetListedName(dest, listed) && !same_name(listed, FatFs::path_get_filename(entry.name)))
        return (fs.IsDirectory(dest) ? "Folder \"" : "File \"") + wx_from_system(shown_path(target + "/" + listed)) +
               tail;
    return (entry.is_directory ? "Folder \"" : "File \"") + wx_from_system(source) + tail;
}

const char kSameFolder[] = "Source and destination folder is same. Please select a different folder";
const char kDeleteQuestion[] = "Are you sure want to delete selected file(s)?";

}  // namespace

void wxListBrowser::SetClipboard(const std::vector<FILEINFO>& entries, bool cut) {
    clipboard_folder.clear();
    clipboard = entries;
    clipboard_cut = cut;
}

void wxListBrowser::GetSelectedEntries(std::vector<FILEINFO>& out) {
    out.clear();
    for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        if (row < static_cast<long>(listing.size())) out.push_back(listing[row]);
    }
}

std::vector<FILEINFO> wxListBrowser::CommandEntries() {
    std::vector<FILEINFO> entries;
    GetSelectedEntries(entries);
    entries.erase(std::remove_if(entries.begin(), entries.end(), is_dot_entry), entries.end());
    return entries;
}

void wxListBrowser::TakeClipboard(bool cut) {
    clipboard = CommandEntries();
    clipboard_cut = cut;
    clipboard_folder = fs->GetPath();
}

void wxListBrowser::ClearClipboard() {
    clipboard_folder.clear();
    clipboard.clear();
    clipboard_cut = false;
}

void wxListBrowser::Paste() {
    if (!fs || !fs->IsOpen()) return;
    DriveWriteLock lock(*fs, this);
    if (!lock) return;
    std::vector<FILEINFO> selected = CommandEntries();
    std::string target = fs->GetPath();
    if (selected.size() == 1 && selected[0].is_directory) target += "/" + selected[0].name;
    std::vector<std::string> target_chain = path_prefixes(target);

    for (size_t i = 0; i < clipboard.size(); ++i) {
        const FILEINFO& entry = clipboard[i];
        if (is_dot_entry(entry)) continue;
        std::string source = clipboard_folder + "/" + entry.name;
        std::string dest = target + "/" + FatFs::path_get_filename(entry.name);
        // Onto itself, or a folder into itself or below it.
        bool same = fs->IsSameEntry(source, dest);
        if (entry.is_directory)
            for (const std::string& folder : target_chain) same = same || fs->IsSameEntry(source, folder);
        if (same) {
            error_box(kSameFolder, this);
            return;
        }
        // A source that has gone (a cut pasted before) is not copied: the
        // folder copy would make an empty folder in its name.
        if (entry.is_directory && !fs->IsDirectory(source)) {
            error_box(wx_from_system("Could not copy \"" + source + "\": the folder is not there"), this);
            continue;
        }
        // Whatever a failed copy leaves is removed only when it was not there before.
        bool dest_was_there = fs->IsDirectory(dest) || fs->CheckFileExists(dest);
        auto copy = [&](bool overwrite) {
            fs->SetLastErrorString("");
            return entry.is_directory ? fs->CopyFolderInternal(source, dest, overwrite)
                                      : fs->CopyFileInternal(source, dest, overwrite);
        };
        std::string own_failure = "Could not copy \"" + source + "\" to \"" + dest + "\"";
        if (!copy(false)) {
            if (fs->GetLastErrorCode() == ERR_TARGET_EXISTS) {
                if (!ask_before_loss(overwrite_question(*fs, entry, source, target, dest), "Warning", this)) continue;
                if (!copy(true)) {
                    error_box(failure_text(*fs, own_failure), this);
                    continue;
                }
            } else {
                error_box(failure_text(*fs, own_failure), this);
                if (!dest_was_there && (fs->IsDirectory(dest) || fs->CheckFileExists(dest))) fs->Delete(dest);
                continue;
            }
        }
        if (clipboard_cut) {
            fs->SetLastErrorString("");
            if (!fs->Delete(source)) error_box(failure_text(*fs, "Could not delete \"" + source + "\""), this);
        }
    }
}

void wxListBrowser::DeleteSelected() {
    if (!fs || !fs->IsOpen()) return;
    // The lock first: the floppy is then read afresh for the deletion.
    DriveWriteLock lock(*fs, this);
    if (!lock || !RestorePlace(false) || fs->GetPath() == "/") return;
    for (const FILEINFO& entry : CommandEntries()) {
        if (!fs->Delete(entry.name)) {
            error_box("Could not delete file", this);
            return;
        }
    }
    Navigate(".");
}

void wxListBrowser::NewFolder() {
    if (!fs || !fs->IsOpen()) return;
    DriveWriteLock lock(*fs, this);
    if (!lock || !RestorePlace(false)) return;
    if (fs->GetFreeSpace() == 0) {
        error_box("Not enough free space to create a folder", this);
        return;
    }
    if (fs->MakeDirectory("new_dir")) return;
    for (int i = 0; i < 100; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "new_dir_%d", i);
        if (fs->MakeDirectory(name)) return;
    }
}

void wxListBrowser::CopySelectedToDisk() {
    std::vector<FILEINFO> entries = CommandEntries();
    if (entries.empty()) {
        wxMessageBox("Select some files first", "Error", wxOK | wxCENTRE, this);
        return;
    }
    if (!RestorePlace(false)) return;
    wxDirDialog dialog(this, "Save files to disk", wxEmptyString, wxDD_DEFAULT_STYLE);
    if (dialog.ShowModal() != wxID_OK) return;
    // The PC folder as the host names it; the copies join names to it.
    const std::string folder = pc_from_wx(dialog.GetPath());
    if (folder.empty()) {
        error_box("The folder \"" + dialog.GetPath() + "\" cannot be used as a destination; please choose another",
                  this);
        return;
    }
    CopyToDisk(folder, entries);
}

void wxListBrowser::CheckFloppies() {
    // The check is the drive object's only user while it runs.
    if (!RestorePlace(false)) return;
    std::vector<int> floppies;
    if (current_path == "/")
        for (const FILEINFO& entry : CommandEntries()) floppies.push_back(static_cast<int>(StrToU64(entry.name, 10)));
    check_floppies_in_window(wxGetTopLevelParent(this), *fs, floppies,
                             [this](const std::string& pc_folder, const std::string& path) {
                                 FILEINFO entry;
                                 entry.name = path;
                                 entry.is_directory = fs->IsDirectory(path);
                                 CopyToDisk(pc_folder, {entry});
                             });
}

void wxListBrowser::FormatFloppy(long row) {
    // The floppy is the row's own entry, whatever else is selected.
    if (row < 0 || row >= static_cast<long>(listing.size()) || current_path != "/") return;
    const std::string name = listing[row].name;
    if (!ask_before_loss("Are you sure want to format selected floppy? All data will be erased (floppy " +
                             wx_from_system(name) + ")",
                         "Format floppy", this))
        return;
    DriveWriteLock lock(*fs, this);
    if (!lock) return;
    unsigned long long n = StrToU64(name, 10);
    char label[32];
    std::snprintf(label, sizeof label, "FLOPPY%d", static_cast<int>(n));
    if (!fs->FormatPartition(static_cast<int>(n), false, label))
        wxMessageBox("An error occured while trying to format a floppy", "Format floppy", wxOK | wxICON_ERROR, this);
}

void wxListBrowser::OnEndLabelEdit(wxListEvent& event) {
    if (event.IsEditCancelled()) return;  // Escape: nothing, whatever the label says
    if (!RestorePlace(false)) return;
    // The entry is the one whose label was edited: a click that ends the
    // edit may already have moved the selection to another row.
    const long row = event.GetIndex();
    if (row < 0 || row >= static_cast<long>(listing.size())) {
        error_box("No file selected", this);
        return;
    }
    const FILEINFO entry = listing[row];
    const wxString typed = event.GetLabel();
    // The row shows the name as the toolkit can; a label left as shown is
    // no new name, also where the shown form stands in for bytes that have
    // no meaning in the code page.
    if (typed.empty() || typed == wx_from_system(entry.name)) return;
    std::string label;
    bool convertible = system_from_wx(typed, label);
    if (convertible && label == entry.name) return;
    // The floppies are named by their numbers, ".." is no entry of its own,
    // and a new name is a name: it never moves the entry into a folder.
    bool separator = typed.find('/') != wxString::npos || typed.find('\\') != wxString::npos;
    if (!convertible || separator || current_path == "/" || is_dot_entry(entry)) {
        event.Veto();
        error_box("Could not rename file", this);
        return;
    }
    // The lock, then the folder read afresh: another program may have
    // written to the floppy since the list was read.
    DriveWriteLock lock(*fs, this);
    if (!lock || !fs->ChangeDirectory(current_path)) {
        event.Veto();
        return;
    }
    std::string in_floppy = fs->GetInFloppyPath();
    if (!fs->Rename(entry.name, in_floppy + "/" + label)) {
        // The row keeps the entry's own name: a name left on it that the
        // entry does not have would show two rows alike, and a command on
        // the row would act on an entry the user did not mean.
        event.Veto();
        error_box("Could not rename file", this);
        return;
    }
    // The list is read anew once the toolkit has finished with the edit: it
    // is still taking the edit down while this runs, and the rows must stay
    // as they are until it has. By then the window may be on its way out or
    // showing another folder, which needs no re-read.
    const std::string folder = current_path;
    CallAfter([this, folder] {
        if (IsBeingDeleted() || current_path != folder) return;
        Navigate(".");
    });
}

void wxListBrowser::OnKeyDown(wxKeyEvent& event) {
    int key = event.GetKeyCode();
    bool ctrl = event.ControlDown();
    bool letter = key == 'C' || key == 'c' || key == 'X' || key == 'x' || key == 'V' || key == 'v';
    bool paste = ctrl && (key == 'V' || key == 'v');
    // Only the keys whose commands use the drive end a fill. Every other key
    // (the control's own: arrows, pages, Home, End, letters that move the
    // selection; and C, X, V without Ctrl, which do nothing) goes on at once,
    // also while a fill runs. It changes nothing on the drive nor the folder
    // on show, so the tree is left as it is: bringing it along would reach
    // the drive, and so wait for the fill, through the tree's own fills.
    const bool uses_drive = key == WXK_BACK || key == WXK_DELETE || key == WXK_F2 || (ctrl && letter);
    if (!uses_drive) {
        if (!letter) event.Skip();
        return;
    }
    // The keys that re-read the list in every case cut the fill short.
    if (!RestorePlace(key == WXK_BACK || paste)) {
        if (!letter) event.Skip();
        return;
    }
    bool at_root = fs->GetPath() == "/";
    if (key == WXK_BACK) {
        Navigate("..");
    } else if (key == WXK_DELETE) {
        if (!at_root && ask_before_loss(kDeleteQuestion, "Delete files", this)) DeleteSelected();
    } else if (key == WXK_F2) {
        if (!at_root) {
            long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
            if (row != -1) EditLabel(row);
            return;
        }
    } else {
        if (key == 'C' || key == 'c') TakeClipboard(false);
        if (key == 'X' || key == 'x') TakeClipboard(true);
        if (paste) {
            Paste();
            Navigate(".");
        }
    }
    // current_path, not the library's path: a fill may run by now.
    NotifySync(current_path);
}

wxMenu* wxListBrowser::MakeItemMenu() {
    wxMenu* menu = new wxMenu();
    menu->Append(ID_POPUP_COPY_TO_DISK, "Copy to disk", wxEmptyString);
    if (current_path != "/") {
        menu->Append(ID_POPUP_CUT, "Cut", wxEmptyString);
        menu->Append(ID_POPUP_COPY, "Copy", wxEmptyString);
        std::vector<FILEINFO> selected = CommandEntries();
        if (!clipboard.empty() && selected.size() == 1 && selected[0].is_directory)
            menu->Append(ID_POPUP_PASTE, "Paste", wxEmptyString);
        menu->AppendSeparator();
        menu->Append(ID_POPUP_RENAME, "Rename", wxEmptyString);
        menu->Append(ID_POPUP_DELETE, "Delete", wxEmptyString);
    } else {
        menu->Append(ID_POPUP_CHECK_FLOPPY, "Check floppy...", wxEmptyString);
        menu->AppendSeparator();
        menu->Append(ID_POPUP_FORMAT_FLOPPY, "Format floppy", wxEmptyString);
    }
    return menu;
}

wxMenu* wxListBrowser::MakeBackgroundMenu() {
    if (GetSelectedItemCount() > 0 || current_path == "/" || !fs || !fs->IsOpen()) return nullptr;
    wxMenu* menu = new wxMenu();
    menu->Append(ID_POPUP_COPY_FILES_HERE, "Copy files here...", wxEmptyString);
    if (!clipboard.empty()) menu->Append(ID_POPUP_PASTE, "Paste", wxEmptyString);
    menu->AppendSeparator();
    menu->Append(ID_POPUP_NEW_FOLDER, "New folder", wxEmptyString);
    return menu;
}

void wxListBrowser::ShowPopup(wxMenu* menu) {
    std::unique_ptr<wxMenu> owned(menu);
    menu->Connect(wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(wxListBrowser::OnPopupMenu), nullptr, this);
    PopupMenu(menu);
}

// The item menu comes from the context-menu event (OnContextMenu): this
// toolkit sends both for a click on an item, and one click gets one menu.
void wxListBrowser::OnItemRightClick(wxListEvent& event) { event.Skip(); }

void wxListBrowser::OnBackgroundRightClick(wxCommandEvent& event) {
    wxMenu* menu = MakeBackgroundMenu();
    if (!menu) {
        event.Skip();
        return;
    }
    ShowPopup(menu);
}

void wxListBrowser::OnContextMenu(wxContextMenuEvent& event) {
    const MenuClick::Turn turn(context_click, this);
    if (!turn.Mine()) return;
    // A menu key gives no position: the menu is then about the selection,
    // and its row is the focused one when that is selected, else the first
    // selected one. A focused row that is not selected is not acted on.
    long row;
    if (event.GetPosition() == wxDefaultPosition) {
        row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
        if (row != -1 && GetItemState(row, wxLIST_STATE_SELECTED) == 0) row = -1;
        if (row == -1) row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    } else {
        row = list_row_at(this, event.GetPosition());
    }
    // The menu acts on selected rows only (a right click selects its row
    // first): with none, the background's menu, which has no floppy command.
    const bool on_item = row != -1 && GetItemState(row, wxLIST_STATE_SELECTED) != 0;
    wxMenu* menu = on_item ? MakeItemMenu() : MakeBackgroundMenu();
    if (!menu) {
        event.Skip();
        return;
    }
    // The menu's commands are handled before it closes.
    menu_row = on_item ? row : -1;
    ShowPopup(menu);
    menu_row = -1;
}

void wxListBrowser::OnPopupMenu(wxCommandEvent& event) {
    long id = event.GetId();
    bool rename = id == ID_POPUP_RENAME;
    if (!RestorePlace(!rename)) return;
    bool at_root = fs->GetPath() == "/";
    if (id == ID_POPUP_DELETE) {
        if (!at_root && ask_before_loss(kDeleteQuestion, "Delete files", this)) DeleteSelected();
    } else if (rename) {
        if (!at_root) {
            long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
            if (row != -1) EditLabel(row);
            return;
        }
    } else if (id == ID_POPUP_COPY_TO_DISK) {
        CopySelectedToDisk();
    } else if (id == ID_POPUP_COPY_FILES_HERE) {
        CopyFilesFromDisk();
    } else if (id == ID_POPUP_NEW_FOLDER) {
        NewFolder();
    } else if (id == ID_POPUP_COPY) {
        TakeClipboard(false);
    } else if (id == ID_POPUP_CUT) {
        TakeClipboard(true);
    } else if (id == ID_POPUP_PASTE) {
        Paste();
    } else if (id == ID_POPUP_FORMAT_FLOPPY) {
        if (at_root) FormatFloppy(menu_row);
    } else if (id == ID_POPUP_CHECK_FLOPPY) {
        CheckFloppies();
    }
    // The folder on show, read again; a command's own re-read may have
    // started a fill, so the library's path is not asked.
    std::string path = current_path;
    NavigatePath(path);
    NotifySync(current_path);
}

void Quorin_explorerFrame::OnCopyToDisk(wxCommandEvent&) {
    if (!DriveTest()) return;
    ListContent->CopySelectedToDisk();
}
