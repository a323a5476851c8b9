#include "commands_support.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

std::string text_of_pattern(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes = fixtures::pattern(count, seed);
    return std::string(bytes.begin(), bytes.end());
}

int ExpectDirDialog::OnInvoked(wxDirDialog* dlg) const {
    EXPECT_EQ("Save files to disk", u8(dlg->GetMessage())) << "message of the folder chooser";
    EXPECT_EQ(parent_, dlg->GetParent()) << "parent of the folder chooser";
    EXPECT_EQ("", u8(dlg->GetPath())) << "the folder chooser has no default path";
    if (path_.empty()) return wxID_CANCEL;
    dlg->SetPath(path_);
    // The native chooser takes up a folder asynchronously; accepting it is
    // what makes GetPath give the folder.
    pump_events(std::chrono::milliseconds(200));
    dlg->GTKOnAccept();
    EXPECT_EQ(u8(path_), u8(dlg->GetPath())) << "the folder chooser did not take the folder";
    return wxID_OK;
}

int ExpectFilesDialog::OnInvoked(wxFileDialog* dlg) const {
    EXPECT_EQ(u8(title_), u8(dlg->GetMessage())) << "title of the file chooser";
    long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE;
    EXPECT_EQ(style, dlg->GetWindowStyle() & style) << "style of the file chooser";
    EXPECT_EQ(parent_, dlg->GetParent()) << "parent of the file chooser";
    EXPECT_EQ("", u8(dlg->GetDirectory()));
    if (folder_.empty()) return wxID_CANCEL;
    // Choosing several files at once has no toolkit call; the native chooser
    // selects all files of the folder shown, as Ctrl+A does.
    using SelectAll = void (*)(void*);
    auto select_all = reinterpret_cast<SelectAll>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_select_all"));
    EXPECT_NE(nullptr, select_all);
    if (!select_all) return wxID_CANCEL;
    dlg->SetDirectory(folder_);
    pump_events(std::chrono::milliseconds(200));
    wxArrayString paths;
    EXPECT_TRUE(pump_until(
        [&] {
            select_all(dlg->GetHandle());
            pump_events(std::chrono::milliseconds(20));
            dlg->GetPaths(paths);
            return paths.size() == count_;
        },
        std::chrono::seconds(10)))
        << "the file chooser holds " << paths.size() << " files, not " << count_;
    return wxID_OK;
}

void CommandsFixture::put(int floppy, const std::string& path, const std::string& content, const std::string& image) {
    std::string source = pc_file("put.tmp", content);
    mtools(image, "mcopy", floppy, "-o '" + source + "' '::/" + path + "'");
}

std::string CommandsFixture::read_back(int floppy, const std::string& path, const std::string& image) {
    std::string target = folder.file("read_back.tmp");
    std::remove(target.c_str());
    int rc = fixtures::run("MTOOLS_SKIP_CHECK=1 mcopy -n -i '" + mtools_image(image, floppy) + "' '::/" + path +
                           "' '" + target + "'");
    if (rc != 0) return "<missing>";
    return pc_content(target);
}

Lines CommandsFixture::floppy_names(int floppy, const std::string& folder_path, const std::string& image) {
    std::string out;
    fixtures::run("MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8 mdir -a -b -i '" + mtools_image(image, floppy) + "' '::/" +
                      folder_path + "'",
                  &out);
    Lines names;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        // mdir -b gives full paths, folders ending in "/".
        bool dir = line.back() == '/';
        if (dir) line.pop_back();
        size_t last = line.rfind('/');
        std::string name = last == std::string::npos ? line : line.substr(last + 1);
        if (name == "." || name == "..") continue;
        names.push_back(name + (dir ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string CommandsFixture::pc_dir(const std::string& name) {
    std::string path = folder.file(name);
    mkdir(path.c_str(), 0777);
    return path;
}

void CommandsFixture::go(const std::string& path) {
    enter_path(path);
    finish_fill();
    EXPECT_EQ(path, current_path());
}

void CommandsFixture::select_names(const Lines& names) {
    finish_fill();
    wxListBrowser* list = browser();
    for (long i = 0; i < list->GetItemCount(); ++i) {
        bool want = std::find(names.begin(), names.end(), u8(list->GetItemText(i))) != names.end();
        list->SetItemState(i, want ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    }
    EXPECT_EQ(static_cast<int>(names.size()), list->GetSelectedItemCount()) << "not every name is listed: " << testing::PrintToString(row_names());
}

void CommandsFixture::press(int key_code, bool ctrl) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = key_code;
    event.SetControlDown(ctrl);
    event.SetEventObject(browser());
    event.SetId(browser()->GetId());
    browser()->GetEventHandler()->ProcessEvent(event);
}

void CommandsFixture::popup(long id) {
    wxCommandEvent event(wxEVT_COMMAND_MENU_SELECTED, static_cast<int>(id));
    event.SetEventObject(browser());
    browser()->OnPopupMenu(event);
}

void CommandsFixture::end_edit(const std::string& label, bool cancelled) {
    wxListEvent event(wxEVT_COMMAND_LIST_END_LABEL_EDIT, browser()->GetId());
    event.SetEventObject(browser());
    event.m_itemIndex = browser()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    event.m_item.SetText(wxString::FromUTF8(label));
    event.SetEditCanceled(cancelled);
    browser()->GetEventHandler()->ProcessEvent(event);
}

Lines CommandsFixture::row_names() {
    Lines out;
    for (long i = 0; i < browser()->GetItemCount(); ++i) out.push_back(u8(browser()->GetItemText(i)));
    return out;
}

bool CommandsFixture::is_dir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CommandsFixture::is_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string CommandsFixture::pc_content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

Lines CommandsFixture::pc_names(const std::string& path) {
    Lines out;
    DIR* dir = opendir(path.c_str());
    if (!dir) return out;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") out.push_back(name);
    }
    closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

MenuSpy::MenuSpy(wxWindow* window) : window_(window) { window_->Bind(wxEVT_MENU_OPEN, &MenuSpy::OnOpen, this); }

MenuSpy::~MenuSpy() { window_->Unbind(wxEVT_MENU_OPEN, &MenuSpy::OnOpen, this); }

void MenuSpy::OnOpen(wxMenuEvent& event) {
    event.Skip();
    wxMenu* menu = event.GetMenu();
    if (!menu) return;
    Lines lines;
    for (const wxMenuItem* item : menu->GetMenuItems())
        lines.push_back(item->IsSeparator() ? "-" : u8(item->GetItemLabelText()) + (item->GetHelp().empty() ? "" : "?"));
    menus.push_back(lines);
    long id = choose_;
    choose_ = 0;
    // Closed from the menu's own loop, once it has opened; the command, if
    // any, goes out from the menu as a chosen entry's would.
    wxTheApp->CallAfter([menu, id] {
        using Popdown = void (*)(void*);
        auto popdown = reinterpret_cast<Popdown>(dlsym(RTLD_DEFAULT, "gtk_menu_popdown"));
        if (popdown) popdown(menu->m_menu);
        if (id) menu->SendEvent(static_cast<int>(id));
    });
}

void right_click(wxWindow* window, wxPoint at, MenuSpy& spy) {
    size_t before = spy.menus.size();
    window->Raise();
    pump_events(std::chrono::milliseconds(50));
    wxPoint screen = window->ClientToScreen(at);
    // xdotool only queues the pointer's events with the X server and ends;
    // the menu opens once this thread handles them below.
    EXPECT_EQ(0, fixtures::run("xdotool mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y) +
                               " click 3"));
    // A click that opens no menu is only known by letting its events run a while.
    pump_until([&] { return spy.menus.size() > before; }, std::chrono::milliseconds(1500));
    pump_events(std::chrono::milliseconds(200));
}
