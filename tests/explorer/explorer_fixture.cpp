/*
 * Builds flash-drive images in a temporary drive folder, opens the explorer's frame on them, and
 * drives and reads that frame the way a user would. The images are laid out and formatted through
 * the partition-table library, then filled through the file library and through mtools. mtools
 * reaches each floppy by the byte offset of its partition-table entry. The input helpers build
 * each control's own command, key or list event and hand it straight to that control's event
 * handler, so the frame's handlers run synchronously. The readers turn the list, its columns, the
 * tree and the drive choice into plain strings that tests compare whole.
 */
#include "explorer_fixture.h"

#include <wx/menu.h>
#include <wx/toolbar.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "WxText.h"

ExplorerFixture::~ExplorerFixture() {
    // Quit has already scheduled the frame for destruction, so Destroy is called only when it has
    // not.
    if (frame && !wxTheApp->IsScheduledForDestruction(frame)) frame->Destroy();
    // Deletes the windows scheduled for destruction.
    wxTheApp->ProcessIdle();
    // Events still pending from the test are handled here, before the fixture and its drive folder
    // go away.
    pump_events(std::chrono::milliseconds(5));
}

void ExplorerFixture::prepare(const std::string& name, unsigned count, uint64_t floppy_bytes) {
    // The slot is the space one floppy gets on the drive: 720K gives 1 MiB and 1.44M gives 1.5
    // MiB. Any other size gets its own size plus 0x54000 bytes.
    const uint64_t slot = floppy_bytes == kFloppy720 ? kSlot720 : floppy_bytes == kFloppy144 ? kSlot144
                                                                                               : floppy_bytes + 0x54000;
    // Five 720K floppies make an image of 5 × 1 MiB + 1 MiB = 6 MiB.
    folder.add(name, count * slot + (1 << 20));
    MyPartitionTable pt;
    // The library opens a drive by its letter, which is the image name's first character: "E.img"
    // opens "E".
    ASSERT_TRUE(pt.OpenDisk(name.substr(0, 1)));
    ASSERT_TRUE(pt.CreateTable(count, floppy_bytes));
    ASSERT_TRUE(pt.FormatAll(true));
    pt.CloseDisk();
}

void ExplorerFixture::write_file(FatFs& fs, const std::string& path, const std::string& content) {
    FIL f;
    ASSERT_TRUE(fs.OpenFile(path, f, FA_WRITE | FA_CREATE_ALWAYS)) << path;
    std::string data = content;
    // An empty content skips the write, but FA_CREATE_ALWAYS has still created or truncated the
    // file.
    if (!data.empty()) {
        EXPECT_TRUE(fs.WriteFile(f, data.data(), static_cast<unsigned>(data.size()))) << path;
    }
    EXPECT_EQ(0, fs.CloseFile(f)) << path;
}

void ExplorerFixture::standard_drives() {
    prepare("E.img", 5);
    {
        FatFs fs;
        ASSERT_TRUE(fs.OpenDisk("E"));
        EXPECT_TRUE(fs.MakeDirectory("/0/A"));
        write_file(fs, "/0/A/inside.txt", "inside");
        EXPECT_TRUE(fs.MakeDirectory("/0/B"));
        write_file(fs, "/0/a.txt", std::string(100, 'a'));
        fs.CloseDisk();
    }
    // These PC files sit in the drive folder so that mcopy can copy them onto floppies 1 and 3
    // under long or Japanese names.
    std::string memo = pc_file("memo.txt", std::string(321, 'm'));
    std::string photo = pc_file("photo.jpg", std::string(4000, 'p'));
    mtools("E.img", "mcopy", 1, "'" + memo + "' '::日本語のメモ.txt'");
    mtools("E.img", "mmd", 1, "'::写真'");
    mtools("E.img", "mcopy", 1, "'" + photo + "' '::写真/富士山.jpg'");
    mtools("E.img", "mmd", 3, "::A ::letters ::letters/deep");
    mtools("E.img", "mcopy", 3, "'" + memo + "' ::A/one.txt");
    mtools("E.img", "mcopy", 3, "'" + memo + "' ::letters/old.txt");
    unprepared("F.img");
}

void ExplorerFixture::unprepared(const std::string& name, uint64_t bytes) { folder.add(name, bytes); }

std::string ExplorerFixture::mtools_image(const std::string& name, int floppy) {
    MyPartitionTable pt;
    EXPECT_TRUE(pt.OpenDisk(name.substr(0, 1)));
    // The byte offset is the entry's start sector × 512, so a start sector of 2048 gives
    // "name@@1048576".
    uint64_t start = pt.GetEntry(floppy)->start_sector;
    pt.CloseDisk();
    return folder.file(name) + "@@" + std::to_string(start * 512);
}

std::string ExplorerFixture::mtools(const std::string& name, const std::string& command, int floppy,
                                    const std::string& args) {
    std::string out;
    // The image spec is single-quoted for the shell, because folder paths may hold spaces.
    int rc = fixtures::mtools(command + " -i '" + mtools_image(name, floppy) + "' " + args, &out);
    EXPECT_EQ(0, rc) << command << " " << args << ": " << out;
    return out;
}

std::string ExplorerFixture::system_path(const std::string& utf8) {
    std::string out;
    EXPECT_TRUE(system_from_wx(wxString::FromUTF8(utf8), out)) << utf8;
    return out;
}

std::string ExplorerFixture::pc_file(const std::string& file, const std::string& content) {
    std::string path = folder.file(file);
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

uint64_t ExplorerFixture::mtools_free_bytes(const std::string& name, int floppy) {
    const std::string out = mtools(name, "mdir", floppy, "-a ::");
    const std::optional<uint64_t> free = fixtures::mdir_free_bytes(out);
    EXPECT_TRUE(free) << out;
    // When mdir prints no free count, the failure is recorded and 0 is returned.
    return free.value_or(0);
}

void ExplorerFixture::start() {
    frame = new Quorin_explorerFrame(nullptr, -1);
    frame->Show();
}

void ExplorerFixture::choose(const std::string& letter) {
    wxChoice* choice = drive_choice();
    int index = choice->FindString(letter);
    ASSERT_NE(wxNOT_FOUND, index) << letter << " is not listed";
    // SetSelection alone sends no event, so the selection event is built and processed by hand
    // with the index and text a real pick would carry.
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_COMMAND_CHOICE_SELECTED, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    event.SetString(choice->GetString(index));
    choice->GetEventHandler()->ProcessEvent(event);
}

void ExplorerFixture::menu(const char* menu_text, const char* item_text) {
    // FindMenuItem gives the item's id, which is the id the menu event must carry.
    int item = frame->GetMenuBar()->FindMenuItem(menu_text, item_text);
    ASSERT_NE(wxNOT_FOUND, item) << item_text;
    wxCommandEvent event(wxEVT_COMMAND_MENU_SELECTED, item);
    event.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(event);
}

void ExplorerFixture::tool(const char* label) {
    wxToolBar* bar = frame->GetToolBar();
    for (size_t i = 0; i < bar->GetToolsCount(); ++i) {
        const wxToolBarToolBase* t = bar->GetToolByPos(static_cast<int>(i));
        // Separators are skipped by IsButton, and the first button whose label matches is clicked.
        if (t->IsButton() && t->GetLabel() == label) {
            wxCommandEvent event(wxEVT_COMMAND_MENU_SELECTED, t->GetId());
            event.SetEventObject(bar);
            bar->GetEventHandler()->ProcessEvent(event);
            return;
        }
    }
    ADD_FAILURE() << "no tool " << label;
}

void ExplorerFixture::key(wxWindow* window, int key_code) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = key_code;
    event.SetEventObject(window);
    event.SetId(window->GetId());
    window->GetEventHandler()->ProcessEvent(event);
}

void ExplorerFixture::enter_path(const std::string& path) {
    // The box's value is set first, because the enter handler may read the control rather than the
    // event's string.
    path_box()->SetValue(wxString::FromUTF8(path));
    wxCommandEvent event(wxEVT_COMMAND_TEXT_ENTER, path_box()->GetId());
    event.SetEventObject(path_box());
    event.SetString(path_box()->GetValue());
    path_box()->GetEventHandler()->ProcessEvent(event);
}

void ExplorerFixture::activate_row(long row) {
    wxListEvent event(wxEVT_COMMAND_LIST_ITEM_ACTIVATED, browser()->GetId());
    event.SetEventObject(browser());
    event.m_itemIndex = row;
    browser()->GetEventHandler()->ProcessEvent(event);
}

void ExplorerFixture::finish_fill() {
    browser()->WaitListFill();
    // Hand-offs already queued find nothing left to show.
    pump_events(std::chrono::milliseconds(1));
}

std::vector<std::string> ExplorerFixture::rows() {
    wxListBrowser* list = browser();
    std::vector<std::string> out;
    const int columns = list->GetColumnCount();
    for (long i = 0; i < list->GetItemCount(); ++i) {
        wxListItem item;
        item.SetId(i);
        item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE);
        list->GetItem(item);
        // Column 0 is joined with its image index, and later columns are appended, so a file row
        // reads like "old.txt|2|321 bytes".
        std::string row = u8(item.GetText()) + "|" + std::to_string(item.GetImage());
        for (int c = 1; c < columns; ++c) row += "|" + u8(list->GetItemText(i, c));
        out.push_back(row);
    }
    return out;
}

std::vector<std::string> ExplorerFixture::columns() {
    std::vector<std::string> out;
    for (int c = 0; c < browser()->GetColumnCount(); ++c) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        browser()->GetColumn(c, item);
        out.push_back(u8(item.GetText()));
    }
    return out;
}

std::vector<std::string> ExplorerFixture::tree_lines() {
    std::vector<std::string> out;
    wxTreeCtrl* t = tree();
    std::function<void(wxTreeItemId, int)> walk = [&](wxTreeItemId item, int depth) {
        // Each depth level indents by two spaces.
        std::string line(static_cast<size_t>(depth) * 2, ' ');
        line += u8(t->GetItemText(item)) + "|" + std::to_string(t->GetItemImage(item));
        // "|-" marks an expanded item with children and "|+" a collapsed one. Items without
        // children get neither mark.
        if (t->ItemHasChildren(item)) line += t->IsExpanded(item) ? "|-" : "|+";
        out.push_back(line);
        // Children of collapsed items are left out, but the root's children are always walked,
        // even when the root is not expanded.
        if (!t->IsExpanded(item) && item != t->GetRootItem()) return;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = t->GetFirstChild(item, cookie); c.IsOk(); c = t->GetNextChild(item, cookie))
            walk(c, depth + 1);
    };
    walk(t->GetRootItem(), 0);
    return out;
}

std::vector<std::string> ExplorerFixture::drive_letters() {
    std::vector<std::string> out;
    for (const wxString& s : drive_choice()->GetStrings()) out.push_back(u8(s));
    return out;
}

namespace {
template <class T>
T* named(wxWindow* in, const char* name) {
    // A control that is missing, or of another type, gives null after a non-fatal failure is
    // recorded.
    T* w = dynamic_cast<T*>(wxWindow::FindWindowByName(name, in));
    EXPECT_NE(nullptr, w) << "no control " << name;
    return w;
}
}  // namespace

wxListBrowser* ExplorerFixture::browser() { return named<wxListBrowser>(frame, "ID_LIST_CONTENT"); }
wxTreeCtrl* ExplorerFixture::tree() { return named<wxTreeCtrl>(frame, "ID_TREECTRL1"); }
wxTextCtrl* ExplorerFixture::path_box() { return named<wxTextCtrl>(frame, "ID_TEXTCTRL1"); }
wxChoice* ExplorerFixture::drive_choice() { return named<wxChoice>(frame, "ID_CHOICE1"); }
wxListCtrl* ExplorerFixture::search_results() { return named<wxListCtrl>(frame, "ID_LISTCTRL1"); }

bool ExplorerFixture::bulk_copy_enabled() {
    wxMenuBar* bar = frame->GetMenuBar();
    // The same label is used for the menu title and, with an ellipsis, for its item.
    int item = bar->FindMenuItem("Bulk copy", "Bulk copy...");
    EXPECT_NE(wxNOT_FOUND, item);
    return bar->IsEnabled(item);
}
