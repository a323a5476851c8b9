// The explorer's window: its state at start-up, its identifiers, layout and
// menus, the small commands (Home, Backspace, Select all, New folder, the
// views, About, Quit), and every command before a drive is open.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include <wx/menu.h>
#include <wx/splitter.h>
#include <wx/toolbar.h>

#include "StoredTexts.h"
#include "WxText.h"
#include "explorer_fixture.h"

using Lines = std::vector<std::string>;

namespace {
const char* const kTitle = "Quorin flash floppy explorer";
const char* const kNoDrive = "Select a flash disk first";
}  // namespace

TEST_F(ExplorerFixture, StartsWithNoDriveOpen) {
    standard_drives();
    start();
    EXPECT_EQ((Lines{"E", "F"}), drive_letters());
    EXPECT_EQ(wxNOT_FOUND, drive_choice()->GetSelection());
    EXPECT_EQ(Lines{"/|-1"}, tree_lines());
    EXPECT_EQ(Lines{}, rows());
    // The report view, with the columns of a folder: the library's path is
    // still empty, not "/".
    EXPECT_TRUE(browser()->IsReportView());
    EXPECT_EQ((Lines{"File", "Size"}), columns());
    EXPECT_FALSE(search_results()->IsShown());
    auto* outer = dynamic_cast<wxSplitterWindow*>(wxWindow::FindWindowByName("ID_SPLITTERWINDOW2", frame));
    ASSERT_NE(nullptr, outer);
    EXPECT_FALSE(outer->IsSplit());
    EXPECT_FALSE(bulk_copy_enabled());
    EXPECT_EQ(kTitle, u8(frame->GetTitle()));
    EXPECT_EQ("wxID_ANY", u8(frame->GetName()));
    EXPECT_EQ("/", u8(path_box()->GetValue()));
    EXPECT_EQ("/", current_path());
    EXPECT_FALSE(drive().IsOpen());
    // The search result list's columns.
    ASSERT_EQ(2, search_results()->GetColumnCount());
    wxListItem col;
    col.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH);
    search_results()->GetColumn(0, col);
    EXPECT_EQ("#", u8(col.GetText()));
    search_results()->GetColumn(1, col);
    EXPECT_EQ("Path", u8(col.GetText()));
    EXPECT_EQ(300, col.GetWidth());
}

TEST_F(ExplorerFixture, IdentifiersAreDrawnInOrderAndControlsCarryTheirNames) {
    start();
    const long ids[] = {
        Quorin_explorerFrame::ID_STATICTEXT1,   Quorin_explorerFrame::ID_STATICTEXT3,
        Quorin_explorerFrame::ID_CHOICE1,       Quorin_explorerFrame::ID_TEXTCTRL1,
        Quorin_explorerFrame::ID_TREECTRL1,     Quorin_explorerFrame::ID_LIST_CONTENT,
        Quorin_explorerFrame::ID_SPLITTERWINDOW1, Quorin_explorerFrame::ID_LISTCTRL1,
        Quorin_explorerFrame::ID_SPLITTERWINDOW2, Quorin_explorerFrame::idMenuCopyToDisk,
        Quorin_explorerFrame::idMenuCopyFiles,  Quorin_explorerFrame::idMenuCopyToFloppy,
        Quorin_explorerFrame::idMenuNewFolder,  Quorin_explorerFrame::idMenuNew,
        Quorin_explorerFrame::idMenuQuit,       Quorin_explorerFrame::idMenuSearch,
        Quorin_explorerFrame::idMenuHideSearch, Quorin_explorerFrame::idMenuBulkCopy,
        Quorin_explorerFrame::idMenuViewIcons,  Quorin_explorerFrame::idMenuViewList,
        Quorin_explorerFrame::idMenuAbout,      Quorin_explorerFrame::ID_STATUSBAR1,
        Quorin_explorerFrame::idToolHome,       Quorin_explorerFrame::idToolSelectAll,
        Quorin_explorerFrame::idToolCopyToHdd,  Quorin_explorerFrame::idToolCopyToFloppy,
        Quorin_explorerFrame::idToolBulkCopy,   Quorin_explorerFrame::idToolSearch,
        Quorin_explorerFrame::idToolHideSearch, Quorin_explorerFrame::ID_TOOLBAR1,
        Quorin_explorerFrame::ID_SEARCH_CUT,    Quorin_explorerFrame::ID_SEARCH_COPY,
        Quorin_explorerFrame::ID_SEARCH_DELETE, Quorin_explorerFrame::ID_SPARE4,
        Quorin_explorerFrame::ID_SPARE5,        Quorin_explorerFrame::ID_SPARE6,
        Quorin_explorerFrame::ID_SPARE7,
    };
    ASSERT_EQ(37u, sizeof ids / sizeof ids[0]);
    // One after another from the toolkit's counter.
    for (size_t i = 1; i < sizeof ids / sizeof ids[0]; ++i) EXPECT_EQ(ids[i - 1] + 1, ids[i]) << i;

    struct Named {
        const char* name;
        long id;
    };
    const Named controls[] = {
        {"ID_STATICTEXT1", Quorin_explorerFrame::ID_STATICTEXT1},
        {"ID_STATICTEXT3", Quorin_explorerFrame::ID_STATICTEXT3},
        {"ID_CHOICE1", Quorin_explorerFrame::ID_CHOICE1},
        {"ID_TEXTCTRL1", Quorin_explorerFrame::ID_TEXTCTRL1},
        {"ID_TREECTRL1", Quorin_explorerFrame::ID_TREECTRL1},
        {"ID_LIST_CONTENT", Quorin_explorerFrame::ID_LIST_CONTENT},
        {"ID_SPLITTERWINDOW1", Quorin_explorerFrame::ID_SPLITTERWINDOW1},
        {"ID_LISTCTRL1", Quorin_explorerFrame::ID_LISTCTRL1},
        {"ID_SPLITTERWINDOW2", Quorin_explorerFrame::ID_SPLITTERWINDOW2},
        {"ID_STATUSBAR1", Quorin_explorerFrame::ID_STATUSBAR1},
        {"ID_TOOLBAR1", Quorin_explorerFrame::ID_TOOLBAR1},
    };
    for (const Named& c : controls) {
        wxWindow* w = wxWindow::FindWindowByName(c.name, frame);
        ASSERT_NE(nullptr, w) << c.name;
        EXPECT_EQ(c.id, w->GetId()) << c.name;
    }
    EXPECT_EQ(kTitle, stored_text(title_block));
}

TEST_F(ExplorerFixture, MenusAndToolsAreAsListed) {
    start();
    wxMenuBar* bar = frame->GetMenuBar();
    Lines menus;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) menus.push_back(u8(bar->GetMenuLabel(i)));
    EXPECT_EQ((Lines{"&File", "Search", "Bulk copy", "View", "Help"}), menus);
    // Items with their help texts, submenus with their items; no separators.
    std::function<void(wxMenu*, const std::string&, Lines&)> items = [&](wxMenu* m, const std::string& indent,
                                                                        Lines& out) {
        for (wxMenuItem* item : m->GetMenuItems()) {
            EXPECT_FALSE(item->IsSeparator());
            EXPECT_EQ(wxITEM_NORMAL, item->GetKind()) << u8(item->GetItemLabel());
            out.push_back(indent + u8(item->GetItemLabel()) + "|" + u8(item->GetHelp()));
            if (item->GetSubMenu()) items(item->GetSubMenu(), indent + "  ", out);
        }
    };
    Lines all;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) items(bar->GetMenu(i), "", all);
    EXPECT_EQ((Lines{"Copy to disk...|", "Copy to floppy|", "  Files...|", "New|", "  Folder|", "Check floppy...|",
                     "Quit\tAlt-F4|Quit the application", "Search for files...|", "Hide search results|",
                     "Bulk copy...|", "Icons|", "List|", "About\tF1|Show info about this application"}),
              all);

    wxToolBar* tools = frame->GetToolBar();
    Lines labels;
    for (size_t i = 0; i < tools->GetToolsCount(); ++i) {
        const wxToolBarToolBase* t = tools->GetToolByPos(static_cast<int>(i));
        labels.push_back(t->IsSeparator() ? "-" : u8(t->GetLabel()));
        if (!t->IsSeparator()) {
            EXPECT_TRUE(t->IsEnabled()) << u8(t->GetLabel());
            EXPECT_FALSE(t->GetNormalBitmap().IsOk()) << u8(t->GetLabel());
        }
    }
    EXPECT_EQ((Lines{"Home", "-", "Select all", "Copy to HDD...", "Copy to floppy...", "Bulk Copy", "-",
                     "Search files", "-", "Hide search results"}),
              labels);
}

TEST_F(ExplorerFixture, CopyCommandsWithNoDriveOpenOnlySaySelectADiskFirst) {
    start();
    wxTEST_DIALOG(tool("Copy to HDD..."), ExpectBox(wxOK, kNoDrive, "Error", wxOK | wxCENTRE).Parent(frame));
    wxTEST_DIALOG(tool("Copy to floppy..."), ExpectBox(wxOK, kNoDrive, "Error", wxOK | wxCENTRE).Parent(frame));
    wxTEST_DIALOG(tool("Bulk Copy"), ExpectBox(wxOK, kNoDrive, "Error", wxOK | wxCENTRE).Parent(frame));
    wxTEST_DIALOG(menu("&File", "Copy to disk..."),
                  ExpectBox(wxOK, kNoDrive, "Error", wxOK | wxCENTRE).Parent(frame));
    wxTEST_DIALOG(menu("&File", "Files..."), ExpectBox(wxOK, kNoDrive, "Error", wxOK | wxCENTRE).Parent(frame));
}

TEST_F(ExplorerFixture, EveryCommandIsSafeBeforeADriveIsOpen) {
    // A drive with a table is listed but not opened: the library object has
    // never opened one. None of these may touch it or show anything.
    standard_drives();
    start();
    tool("Home");
    tool("Select all");
    tool("Hide search results");
    menu("&File", "Folder");
    menu("View", "Icons");
    menu("View", "List");
    key(frame, WXK_BACK);
    enter_path("/");
    enter_path("/0");
    activate_row(0);
    wxTreeEvent activated(wxEVT_COMMAND_TREE_ITEM_ACTIVATED, tree(), tree()->GetRootItem());
    tree()->GetEventHandler()->ProcessEvent(activated);
    browser()->WaitListFill();
    browser()->StopListFill();
    frame->Sync();
    EXPECT_EQ(Lines{}, rows());
    EXPECT_EQ(Lines{"/|-1"}, tree_lines());
    EXPECT_EQ("/", current_path());
    EXPECT_FALSE(drive().IsOpen());
    // Nothing was written to the drive.
    EXPECT_EQ("", mtools("E.img", "mdir", 2, "-b ::"));
}

TEST_F(ExplorerFixture, HomeShowsTheParentFolderAndStaysAtTheFloppyList) {
    standard_drives();
    start();
    choose("E");
    enter_path("/3/letters");
    ASSERT_EQ("/3/letters", current_path());
    tool("Home");
    EXPECT_EQ("/3", current_path());
    EXPECT_EQ("/3", u8(path_box()->GetValue()));
    tool("Home");
    EXPECT_EQ("/", current_path());
    EXPECT_EQ("/", u8(path_box()->GetValue()));
    // The fill that Home waited for kept all its rows.
    EXPECT_EQ(5u, rows().size());
    tool("Home");
    EXPECT_EQ("/", current_path());
    finish_fill();
    EXPECT_EQ(5u, rows().size());
}

TEST_F(ExplorerFixture, BackspaceOnTheFrameShowsTheParentFolder) {
    standard_drives();
    start();
    choose("E");
    enter_path("/3/letters/deep");
    key(frame, WXK_BACK);
    EXPECT_EQ("/3/letters", current_path());
    key(frame, WXK_BACK);
    key(frame, WXK_BACK);
    EXPECT_EQ("/", current_path());
    finish_fill();
    EXPECT_EQ(5u, rows().size());
}

TEST_F(ExplorerFixture, SelectAllSelectsEveryRowDotDotIncluded) {
    standard_drives();
    start();
    choose("E");
    enter_path("/3/letters");
    finish_fill();
    ASSERT_EQ((Lines{"..|0|", "deep|0|", "old.txt|2|321 bytes"}), rows());
    tool("Select all");
    EXPECT_EQ(3, browser()->GetSelectedItemCount());
}

TEST_F(ExplorerFixture, NewFolderCreatesNewDirOnceAndSaysNothingTheSecondTime) {
    standard_drives();
    start();
    choose("E");
    enter_path("/2");
    menu("&File", "Folder");
    finish_fill();
    EXPECT_EQ((Lines{"new_dir|0|"}), rows());
    // new_dir exists now: nothing is created and nothing is said.
    menu("&File", "Folder");
    finish_fill();
    EXPECT_EQ((Lines{"new_dir|0|"}), rows());
    EXPECT_EQ("::/new_dir/\n", mtools("E.img", "mdir", 2, "-b ::"));
}

// Another program of the suite at work on the drive (a shell job): while it
// holds the drive's lock, or once it has laid the drive out or swapped its
// floppies since the explorer opened it, a write is not made and a box says
// why; once it is done, the write goes ahead.
TEST_F(ExplorerFixture, AWriteWaitsForNoOtherProgramOfTheSuite) {
    standard_drives();
    start();
    choose("E");
    enter_path("/2");
    finish_fill();
    const int holder = open(folder.file("E.img").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(0, flock(holder, LOCK_EX));
    wxTEST_DIALOG(menu("&File", "Folder"),
                  ExpectBox(wxOK, "E: is in use by another program", "Error", wxOK | wxICON_ERROR).Parent(frame));
    EXPECT_EQ("", mtools("E.img", "mdir", 2, "-b ::"));
    ASSERT_EQ(0, flock(holder, LOCK_UN));
    close(holder);
    menu("&File", "Folder");
    finish_fill();
    EXPECT_EQ("::/new_dir/\n", mtools("E.img", "mdir", 2, "-b ::"));

    // Floppy 4 made active by another program: slot 2 is still floppy 2, but
    // slot 0 and slot 3 have changed places under the explorer's view.
    {
        MyPartitionTable other;
        ASSERT_TRUE(other.OpenDisk("E"));
        ASSERT_TRUE(other.SetActiveEntry(3));
    }
    wxTEST_DIALOG(menu("&File", "Folder"),
                  ExpectBox(wxOK, "E: was changed by another program since it was opened; open it again first",
                            "Error", wxOK | wxICON_ERROR)
                      .Parent(frame));
    EXPECT_EQ("::/new_dir/\n", mtools("E.img", "mdir", 2, "-b ::"));
}

TEST_F(ExplorerFixture, NewFolderGoesToTheFolderOnShowAfterAnotherFloppyWasSelected) {
    standard_drives();
    start();
    choose("E");
    enter_path("/3");
    finish_fill();
    // Other work (a search, a fill of the floppy list) leaves the library in
    // another floppy.
    drive().ChangeDirectory("/4");
    menu("&File", "Folder");
    finish_fill();
    EXPECT_EQ("/3", current_path());
    EXPECT_NE(std::string::npos, mtools("E.img", "mdir", 3, "-b ::").find("::/new_dir/"));
    EXPECT_EQ("", mtools("E.img", "mdir", 4, "-b ::"));
    // Also right after the fill of the floppy list, which selects every
    // floppy in turn.
    enter_path("/");
    enter_path("/2");
    menu("&File", "Folder");
    finish_fill();
    EXPECT_EQ("::/new_dir/\n", mtools("E.img", "mdir", 2, "-b ::"));
    EXPECT_EQ("", mtools("E.img", "mdir", 4, "-b ::"));
}

TEST_F(ExplorerFixture, ViewMenuSwitchesBetweenIconsAndReport) {
    standard_drives();
    start();
    choose("E");
    menu("View", "Icons");
    finish_fill();
    EXPECT_FALSE(browser()->IsReportView());
    EXPECT_EQ((Lines{"0|1", "1|1", "2|1", "3|1", "4|1"}), rows());
    menu("View", "List");
    finish_fill();
    EXPECT_TRUE(browser()->IsReportView());
    EXPECT_EQ((Lines{"Floppy #", "Size, MB", "Free, MB"}), columns());
    EXPECT_EQ(5u, rows().size());
}

// Shown without a parent window (the toolkit then puts it over the active one).
TEST_F(ExplorerFixture, AboutShowsTheStoredText) {
    start();
    const std::string about = stored_text(about_block);
    EXPECT_NE(std::string::npos, about.find(kTitle));
    wxTEST_DIALOG(menu("Help", "About"),
                  ExpectBox(wxOK, wx_from_system(about), "About", wxOK | wxCENTRE));
}

TEST_F(ExplorerFixture, HideSearchResultsTwiceChangesNothing) {
    start();
    tool("Hide search results");
    menu("Search", "Hide search results");
    EXPECT_FALSE(search_results()->IsShown());
}

TEST_F(ExplorerFixture, TreePaneStartsTenPixelsWideAndKeepsItsWidth) {
    start();
    auto* inner = dynamic_cast<wxSplitterWindow*>(wxWindow::FindWindowByName("ID_SPLITTERWINDOW1", frame));
    ASSERT_NE(nullptr, inner);
    // On the screen and laid out, as a user first sees it.
    ready_for_input(inner);
    EXPECT_EQ(10, inner->GetSashPosition());
    const wxSize before = inner->GetSize();
    frame->SetSize(wxSize(1000, 700));
    EXPECT_TRUE(pump_until([&] { return inner->GetSize().x > before.x; })) << "the panes did not grow with the window";
    EXPECT_EQ(10, inner->GetSashPosition());
    // Maximized: as big as the screen. (With no window manager on the test
    // display, Maximize itself would leave the window as it is.)
    const wxSize grown = inner->GetSize();
    frame->SetSize(wxGetClientDisplayRect().GetSize());
    EXPECT_TRUE(pump_until([&] { return inner->GetSize().x > grown.x; })) << "the panes did not grow with the screen";
    EXPECT_EQ(10, inner->GetSashPosition());
}

namespace {
// A window manager (openbox) on the test's display while it lives, as a
// desktop has one: it frames the windows, and the toolkit lays them out
// again once it knows the frame's size. Started and stopped by its own
// process id.
class WindowManager {
public:
    WindowManager() {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe to hear the window manager start";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            // Its start-up command runs once its start-up is over, and says
            // so on its standard output, the pipe.
            dup2(ready[1], STDOUT_FILENO);
            execlp("openbox", "openbox", "--sm-disable", "--startup", "echo started", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        said_ = ready[0];
        EXPECT_GT(pid_, 0) << "no process for the window manager";
        // Openbox names itself on the root window before it takes map
        // requests: a window mapped in between is never managed and stays
        // off the screen. It manages every window mapped after its start-up
        // command ran.
        EXPECT_TRUE(pid_ > 0 && started()) << "openbox did not start (scripts/install-deps tests installs it)";
    }
    ~WindowManager() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (said_ >= 0) close(said_);
    }

private:
    // Whether the start-up command's line comes before openbox ends or 30 s pass.
    bool started() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string text;
        while (text.find("started\n") == std::string::npos) {
            using std::chrono::milliseconds;
            const auto left = std::chrono::duration_cast<milliseconds>(end - std::chrono::steady_clock::now());
            pollfd wait{said_, POLLIN, 0};
            const int polled = left.count() > 0 ? poll(&wait, 1, static_cast<int>(left.count())) : 0;
            if (polled < 0 && errno == EINTR) continue;
            if (polled <= 0) return false;
            char chunk[256];
            const ssize_t got = read(said_, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;  // it ended before its start-up was over
            text.append(chunk, static_cast<size_t>(got));
        }
        return true;
    }

    pid_t pid_ = -1;  // the window manager's process
    int said_ = -1;   // read end of its standard output
};

// Collects what the toolkit's own widgets complain about on the console
// (their critical messages and warnings) while it lives; they still go to
// the console too.
// The toolkit writes them as structured log records, whose writer a process
// can set only once: it is set on first use and then serves every collector.
class ToolkitComplaints {
public:
    ToolkitComplaints() {
        static const bool installed = install();
        EXPECT_TRUE(installed) << "the toolkit's log writer cannot be set";
        current() = this;
    }
    ~ToolkitComplaints() { current() = nullptr; }
    std::vector<std::string> messages;

private:
    struct Field {  // the toolkit's log field: key, value, length (-1: a text)
        const char* key;
        const void* value;
        long length;
    };
    static constexpr int kComplaint = (1 << 3) | (1 << 4);  // the toolkit's levels of critical messages and warnings
    using Writer = int (*)(int, const Field*, size_t, void*);
    static ToolkitComplaints*& current() {
        static ToolkitComplaints* collector = nullptr;
        return collector;
    }
    static Writer default_writer() {
        static const Writer writer = reinterpret_cast<Writer>(dlsym(RTLD_DEFAULT, "g_log_writer_default"));
        return writer;
    }
    static bool install() {
        using SetWriter = void (*)(Writer, void*, void (*)(void*));
        auto set = reinterpret_cast<SetWriter>(dlsym(RTLD_DEFAULT, "g_log_set_writer_func"));
        if (!set || !default_writer()) return false;
        set(&ToolkitComplaints::write, nullptr, nullptr);
        return true;
    }
    static int write(int level, const Field* fields, size_t count, void* data) {
        if ((level & kComplaint) && current()) {
            for (size_t i = 0; i < count; ++i)
                if (std::string(fields[i].key) == "MESSAGE")
                    current()->messages.push_back(static_cast<const char*>(fields[i].value));
        }
        return default_writer()(level, fields, count, data);
    }
};
}  // namespace

// Under a window manager, as on a desktop: the window opens with every tool
// of its tool bar in view, and the toolkit does not complain.
TEST_F(ExplorerFixture, TheWindowIsLaidOutWithoutComplaintsOfTheToolkit) {
    standard_drives();
    WindowManager window_manager;
    ToolkitComplaints complaints;
    start();
    ready_for_input(frame);
    // The bar spans the window once the window is laid out; all its tools
    // show when it is as wide as they want.
    wxToolBar* tools = frame->GetToolBar();
    ASSERT_NE(nullptr, tools);
    EXPECT_TRUE(pump_until([&] { return tools->GetSize().GetWidth() == frame->GetClientSize().GetWidth(); }))
        << "the tool bar was not laid out";
    EXPECT_GE(tools->GetSize().GetWidth(), tools->GetBestSize().GetWidth())
        << "the tool bar hides its last tools in a drop-down";
    bool painted = false;
    tree()->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        painted = true;
        event.Skip();
    });
    // The tree works out its extent and its scroll bars when the program is
    // idle; it is drawn afterwards.
    auto laid_out = [&](const std::function<bool()>& extent) {
        bool ready = false;
        return pump_until([&] {
            wxTheApp->ProcessIdle();
            if (!ready && extent()) {
                ready = true;
                painted = false;
                tree()->Refresh();
            }
            return ready && painted;
        });
    };
    auto wider_than_the_pane = [&] { return tree()->GetVirtualSize().GetWidth() > tree()->GetClientSize().GetWidth(); };
    // The tree pane, 10 pixels wide, holding only "/", and then the floppies.
    ASSERT_TRUE(laid_out(wider_than_the_pane));
    choose("E");
    finish_fill();
    ASSERT_TRUE(laid_out(wider_than_the_pane));
    EXPECT_EQ(std::vector<std::string>{}, complaints.messages);
    // Where the pane has room for it, the tree still scrolls sideways.
    auto* inner = dynamic_cast<wxSplitterWindow*>(wxWindow::FindWindowByName("ID_SPLITTERWINDOW1", frame));
    ASSERT_NE(nullptr, inner);
    inner->SetSashPosition(120);
    tree()->AppendItem(tree()->GetRootItem(), std::string(60, 'w'));
    ASSERT_TRUE(laid_out([&] { return tree()->GetClientSize().GetWidth() > 100 && wider_than_the_pane(); }));
    EXPECT_TRUE(tree()->HasScrollbar(wxHORIZONTAL));
    EXPECT_EQ(std::vector<std::string>{}, complaints.messages);
}

// The program itself, started as a user starts it on a desktop with a
// window manager, opened and closed again: it says nothing on the console.
TEST_F(ExplorerFixture, TheProgramSaysNothingOnTheConsoleUnderAWindowManager) {
    standard_drives();
    WindowManager window_manager;
    const std::string program = EXPLORER_PROGRAM;
    const std::string console = folder.file("console.txt");
    // Closed with Alt+F4 once its window is on the screen (the window
    // manager's close); its console is read once it has ended.
    const int status = fixtures::run(
        "QUORIN_DRIVES='" + folder.path() + "' timeout 60 '" + program + "' > '" + console + "' 2>&1 & pid=$!; " +
        "w=$(timeout 30 xdotool search --sync --onlyvisible --pid $pid --name '" + kTitle + "' | head -1) && " +
        "xdotool windowactivate --sync $w && xdotool key --clearmodifiers alt+F4; wait $pid");
    EXPECT_EQ(0, status) << "the program did not end by its window's close";
    EXPECT_EQ("", fixtures::slurp(console));
}

TEST_F(ExplorerFixture, QuitClosesTheWindow) {
    start();
    menu("&File", "Quit");
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
}

// A change of the active floppy that could be neither finished nor undone
// (the drive failing from its fourth write on) is put right when the drive
// is chosen, before anything is listed, and a box says so.
TEST_F(ExplorerFixture, ChoosingADriveFinishesOrUndoesAChangeLeftUnfinished) {
    standard_drives();
    const std::string listed = mtools("E.img", "mdir", 0, "-b ::");
    {
        MyPartitionTable pt;
        ASSERT_TRUE(pt.OpenDisk("E"));
        diskio_test::Faults failing;
        failing.ops = diskio_test::kWrite;
        failing.from = 4;
        diskio_test::fail(failing);
        EXPECT_FALSE(pt.SetActiveEntry(3));
        diskio_test::reset();
        pt.CloseDisk();
    }
    // Slot 0 holds floppy 3 now, whose own slot holds it too (the fixture's
    // mtools would open the drive through the library, and so put it right).
    start();
    wxTEST_DIALOG(choose("E"),
                  ExpectBox(wxOK,
                            "E: a change of the active floppy from floppy 0 to floppy 3 was left unfinished; it was "
                            "undone from the copies kept on this PC (floppy 0 is active)",
                            "Warning", wxOK | wxICON_EXCLAMATION)
                      .Parent(frame));
    EXPECT_EQ(listed, mtools("E.img", "mdir", 0, "-b ::"));
    EXPECT_EQ(0u, drive().GetPartitionTable()->active_entry);
}
