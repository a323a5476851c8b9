#include "commands_support.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>

std::string text_of_pattern(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes = fixtures::pattern(count, seed);
    return std::string(bytes.begin(), bytes.end());
}

namespace {

// The folder the native chooser would give if accepted now ("" for none).
wxString chosen_folder(wxDirDialog* dlg) {
    using GetFilename = char* (*)(void*);
    using Free = void (*)(void*);
    static auto get_filename = reinterpret_cast<GetFilename>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_filename"));
    static auto release = reinterpret_cast<Free>(dlsym(RTLD_DEFAULT, "g_free"));
    EXPECT_TRUE(get_filename && release) << "no native file chooser underneath the toolkit";
    if (!get_filename || !release) return wxString();
    char* name = get_filename(dlg->GetHandle());
    wxString folder = name ? wxString::FromUTF8(name) : wxString();
    release(name);
    return folder;
}

}  // namespace

int ExpectDirDialog::OnInvoked(wxDirDialog* dlg) const {
    EXPECT_EQ("Save files to disk", u8(dlg->GetMessage())) << "message of the folder chooser";
    EXPECT_EQ(parent_, dlg->GetParent()) << "parent of the folder chooser";
    EXPECT_EQ("", u8(dlg->GetPath())) << "the folder chooser has no default path";
    if (path_.empty()) return wxID_CANCEL;
    dlg->SetPath(path_);
    // The native chooser takes up a folder asynchronously, once it has read
    // the folder around it; accepting it is what makes GetPath give the
    // folder, and accepting it before it holds one crashes the toolkit.
    const bool taken = pump_until([&] { return chosen_folder(dlg) == path_; });
    EXPECT_TRUE(taken) << "the folder chooser did not take " << u8(path_) << "; it holds " << u8(chosen_folder(dlg));
    if (!taken) return wxID_CANCEL;
    dlg->GTKOnAccept();
    EXPECT_EQ(u8(path_), u8(dlg->GetPath())) << "the folder chooser did not give the folder";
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
    // The chooser lists the folder asynchronously: select again until all
    // of its files are there.
    wxArrayString paths;
    EXPECT_TRUE(pump_until([&] {
        select_all(dlg->GetHandle());
        pump_events(std::chrono::milliseconds(20));
        dlg->GetPaths(paths);
        return paths.size() == count_;
    })) << "the file chooser holds " << paths.size() << " files, not " << count_;
    return wxID_OK;
}

void CommandsFixture::put(int floppy, const std::string& path, const std::string& content, const std::string& image) {
    std::string source = pc_file("put.tmp", content);
    mtools(image, "mcopy", floppy, "-o '" + source + "' '::/" + path + "'");
}

std::string CommandsFixture::read_back(int floppy, const std::string& path, const std::string& image) {
    std::string target = folder.file("read_back.tmp");
    std::remove(target.c_str());
    int rc = fixtures::mtools("mcopy -n -i '" + mtools_image(image, floppy) + "' '::/" + path + "' '" + target + "'");
    if (rc != 0) return "<missing>";
    return pc_content(target);
}

Lines CommandsFixture::floppy_names(int floppy, const std::string& folder_path, const std::string& image) {
    std::string out;
    fixtures::mtools("mdir -a -b -i '" + mtools_image(image, floppy) + "' '::/" + folder_path + "'", &out);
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

std::string CommandsFixture::pc_content(const std::string& path) { return fixtures::slurp(path); }

Lines CommandsFixture::pc_names(const std::string& path) { return fixtures::names_in(path); }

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

namespace {

// Counts the context-menu requests a window gets while it lives. Bound
// after the window's own handlers, it is called before them, and sees every
// request even when those handle it.
class ContextMenuRequests {
public:
    explicit ContextMenuRequests(wxWindow* window) : window_(window) {
        window_->Bind(wxEVT_CONTEXT_MENU, &ContextMenuRequests::OnRequest, this);
    }
    ~ContextMenuRequests() { window_->Unbind(wxEVT_CONTEXT_MENU, &ContextMenuRequests::OnRequest, this); }
    int count = 0;

private:
    void OnRequest(wxContextMenuEvent& event) {
        event.Skip();
        ++count;
    }
    wxWindow* window_;
};

// Sets how close in time two clicks at one place must come to make a
// double click, and gives the time it replaces (in ms).
int set_double_click_time(int ms) {
    using GetSettings = void* (*)();
    using Get = void (*)(void*, const char*, ...);
    using Set = void (*)(void*, const char*, ...);
    static auto settings = reinterpret_cast<GetSettings>(dlsym(RTLD_DEFAULT, "gtk_settings_get_default"));
    static auto get = reinterpret_cast<Get>(dlsym(RTLD_DEFAULT, "g_object_get"));
    static auto set = reinterpret_cast<Set>(dlsym(RTLD_DEFAULT, "g_object_set"));
    EXPECT_TRUE(settings && get && set) << "no toolkit settings underneath the toolkit";
    if (!settings || !get || !set) return ms;
    int before = 0;
    get(settings(), "gtk-double-click-time", &before, nullptr);
    set(settings(), "gtk-double-click-time", ms, nullptr);
    return before;
}

}  // namespace

void right_click(wxWindow* window, wxPoint at, MenuSpy&) {
    ContextMenuRequests requests(window);
    ready_for_input(window);
    // Each click stands alone, however soon it follows the one before.
    const int double_click_time = set_double_click_time(0);
    wxPoint screen = window->ClientToScreen(at);
    // xdotool only queues the pointer's events with the X server and ends;
    // the menu opens once this thread handles them below.
    EXPECT_EQ(0, fixtures::run("xdotool mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y) +
                               " click 3"));
    // The click has been handled once the window's request for a context
    // menu has: a menu it opened has come and gone inside that handling, as
    // the spy closes it from the menu's own loop.
    EXPECT_TRUE(pump_until([&] { return requests.count > 0; })) << "the click did not reach the window";
    // What the handling left queued for later runs too.
    pump_events(std::chrono::milliseconds(0));
    set_double_click_time(double_click_time);
}

void menu_key(wxWindow* window, MenuSpy&) {
    ContextMenuRequests requests(window);
    EXPECT_EQ(0, fixtures::run("xdotool key Menu"));
    EXPECT_TRUE(pump_until([&] { return requests.count > 0; })) << "the menu key did not reach the window";
    pump_events(std::chrono::milliseconds(0));
}
