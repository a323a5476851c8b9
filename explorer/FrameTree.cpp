// The drive choice, opening the chosen drive, and the tree of floppies and
// folders: filled one level at a time, and brought to the list browser's
// folder through Sync.
#include <wx/msgdlg.h>

#include <utility>

#include "ExchangeNote.h"
#include "Quorin_explorerFrame.h"
#include "WxText.h"

namespace {

bool is_dot_entry(const std::string& name) { return name == "." || name == ".."; }

// A tree item's entry name as the library gave it, which every item but the
// root carries (FillTreeItem). The item's text is only how the toolkit shows
// it: a name with bytes that have no meaning in the code page shows as a
// stand-in, which names no entry.
class EntryName : public wxTreeItemData {
public:
    explicit EntryName(std::string name_) : name(std::move(name_)) {}
    const std::string name;
};

std::string item_name(wxTreeCtrl* tree, wxTreeItemId item) {
    const EntryName* entry = dynamic_cast<const EntryName*>(tree->GetItemData(item));
    return entry ? entry->name : std::string();
}

}  // namespace

void Quorin_explorerFrame::FillDiskList(wxChoice* choice) {
    std::vector<char> letters;
    DetectUsbDrives(letters);
    choice->Clear();
    for (char letter : letters) choice->Append(wxString(wxUniChar(letter)));
}

void Quorin_explorerFrame::OnDiskSelected(wxCommandEvent& event) {
    std::string name;
    if (!system_from_wx(Choice1->GetStringSelection(), name)) return;
    MenuItem10->Enable(false);
    if (!OpenSelectedDisk(name)) return;
    ListContent->Navigate(_T("/"));
    FillTreeItem("/", TreeCtrl1->GetRootItem());
    TreeCtrl1->Expand(TreeCtrl1->GetRootItem());
    MenuItem10->Enable(true);
}

bool Quorin_explorerFrame::OpenSelectedDisk(std::string drive_name) {
    ListContent->StopListFill();
    // What was cut or copied, and what a search found, name places on the
    // drive open until now.
    ListContent->ClearClipboard();
    search_results.clear();
    RefreshSearchResults();
    drive.CloseDisk();
    if (!drive.OpenDisk(drive_name)) {
        // The box of an unfinished change of the active floppy says why.
        if (!show_exchange_note(this))
            wxMessageBox("Could not open the flash drive.Make sure that the flash drive is inserted and is not used "
                         "by another application",
                         "Warning", wxICON_ERROR, this);
        // Nothing of the drive shown before may stay behind.
        ListContent->Reset();
        TreeCtrl1->DeleteChildren(TreeCtrl1->GetRootItem());
        return false;
    }
    show_exchange_note(this);
    if (!drive.IsValidPartitionTable()) {
        wxMessageBox("This USB Flash Drive has been Not initially formatted using flash drive formatting "
                     "tool.Please use flash drive formatting tool",
                     "Warning", wxICON_EXCLAMATION, this);
        ListContent->Reset();
        TreeCtrl1->DeleteChildren(TreeCtrl1->GetRootItem());
        drive.CloseDisk();
        return false;
    }
    // The FAT module reads floppies in sectors of 512 bytes only: on another
    // drive every folder, free count and copy would fail, one by one.
    const unsigned sector = drive.GetDiskGeometry()->bytes_per_sector;
    if (sector != 512) {
        wxMessageBox(wxString::Format("This flash disk has sectors of %u bytes: only flash disks with sectors of "
                                      "512 bytes can be browsed",
                                      sector),
                     "Warning", wxICON_EXCLAMATION, this);
        ListContent->Reset();
        TreeCtrl1->DeleteChildren(TreeCtrl1->GetRootItem());
        drive.CloseDisk();
        return false;
    }
    return true;
}

std::string Quorin_explorerFrame::GetTreeItemPath(wxTreeCtrl* tree, wxTreeItemId item) {
    wxTreeItemId root = tree->GetRootItem();
    if (item == root) return "/";
    std::string path = item_name(tree, item);
    for (wxTreeItemId up = tree->GetItemParent(item); up.IsOk() && up != root; up = tree->GetItemParent(up))
        path = item_name(tree, up) + "/" + path;
    return "/" + path;
}

void Quorin_explorerFrame::FillTreeItem(std::string path, wxTreeItemId item) {
    ListContent->WaitListFill();
    TreeCtrl1->DeleteChildren(item);
    // Nothing to list before a drive is open.
    if (!drive.IsOpen()) return;
    if (!drive.ReadDirectory(path, tree_entries, false)) {
        wxMessageBox("Could not read the directory", "Error", wxICON_ERROR, this);
        return;
    }
    std::vector<FILEINFO> inside;
    for (const FILEINFO& entry : tree_entries) {
        if (is_dot_entry(entry.name)) continue;
        wxTreeItemId child = TreeCtrl1->AppendItem(item, wx_from_system(entry.name), -1, -1, new EntryName(entry.name));
        if (!entry.is_directory) {
            TreeCtrl1->SetItemImage(child, IMAGE_FILE);
        } else if (path == "/") {
            TreeCtrl1->SetItemImage(child, IMAGE_FLOPPY);
        } else {
            TreeCtrl1->SetItemImage(child, IMAGE_FOLDER);
            if (drive.ReadDirectory(path + "/" + entry.name, inside, false)) {
                for (const FILEINFO& e : inside) {
                    if (!is_dot_entry(e.name)) {
                        TreeCtrl1->SetItemHasChildren(child, true);
                        break;
                    }
                }
            }
        }
    }
    // No expander on an item that turned out empty.
    if (TreeCtrl1->GetChildrenCount(item, false) == 0) TreeCtrl1->SetItemHasChildren(item, false);
}

void Quorin_explorerFrame::OnTreeItemExpanding(wxTreeEvent& event) {
    wxTreeItemId item = event.GetItem();
    FillTreeItem(GetTreeItemPath(TreeCtrl1, item), item);
}

void Quorin_explorerFrame::OnTreeItemActivated(wxTreeEvent& event) {
    wxTreeItemId selected = TreeCtrl1->GetSelection();
    wxTreeItemId item = event.GetItem();
    if (!item.IsOk()) return;
    if (selected.IsOk() && selected != TreeCtrl1->GetRootItem() &&
        TreeCtrl1->GetItemParent(selected) == TreeCtrl1->GetRootItem())
        ListContent->NavigatePath(GetTreeItemPath(TreeCtrl1, item));
    FillTreeItem(GetTreeItemPath(TreeCtrl1, item), item);
    // Filled first: this toolkit sends no expanding event for an item that
    // has no children yet.
    if (selected.IsOk()) TreeCtrl1->Expand(selected);
}

void Quorin_explorerFrame::OnTreeKeyDown(wxTreeEvent& event) {
    if (event.GetKeyCode() == WXK_BACK) {
        ListContent->Navigate(_T(".."));
        return;
    }
    event.Skip();
}

void Quorin_explorerFrame::Sync() {
    std::string copy = path;
    SyncTreeToPath(TreeCtrl1, copy);
}

bool Quorin_explorerFrame::SyncTreeToPath(wxTreeCtrl* tree, std::string path) {
    std::vector<std::string> components;
    size_t at = 0;
    while (at < path.size()) {
        while (at < path.size() && path[at] == '/') ++at;
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        components.push_back(path.substr(at, end - at));
        at = end;
    }
    wxTreeItemId current = tree->GetRootItem();
    for (const std::string& component : components) {
        wxTreeItemIdValue cookie;
        wxTreeItemId first = tree->GetFirstChild(current, cookie);
        wxTreeItemId match;
        for (wxTreeItemId child = first; child.IsOk(); child = tree->GetNextChild(current, cookie)) {
            if (item_name(tree, child) == component) {
                match = child;
                break;
            }
        }
        if (!match.IsOk()) return false;
        if (match != first && tree->IsExpanded(match)) FillTreeItem(GetTreeItemPath(tree, match), match);
        // This toolkit sends no expanding event for an item without children
        // (a floppy never has an expander): mark it, so that opening it fills
        // it through OnTreeItemExpanding.
        if (!tree->IsExpanded(match)) tree->SetItemHasChildren(match, true);
        tree->Expand(match);
        current = match;
    }
    return true;
}
