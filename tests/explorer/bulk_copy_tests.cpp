// Bulk copy: the list of files, the run over the floppies with its progress
// window, and the summary. Every placement is checked against a first-fit
// model of the floppies, built from mtools' view of them before the run.
#include <wx/display.h>
#include <wx/progdlg.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include <dlfcn.h>

#include "BulkCopy.h"
#include "FatAccess.h"
#include "WxText.h"
#include "commands_support.h"
#include "explorer_fixture.h"
#include "western_names.h"

namespace {

constexpr uint64_t kCluster = 512;  // a 1.44M floppy's cluster

void click(wxButton* button) {
    wxCommandEvent event(wxEVT_COMMAND_BUTTON_CLICKED, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// One floppy's root as mtools sees it: free bytes and file sizes by name.
struct Floppy {
    uint64_t free = 0;
    std::map<std::string, uint64_t> files;  // upper-case name -> size
};

// What the run should do with one file.
struct Placement {
    int status;  // a BulkCopyStatus
    int floppy;  // where it was copied, -1 for none
    bool operator==(const Placement& o) const { return status == o.status && floppy == o.floppy; }
};

std::ostream& operator<<(std::ostream& os, const Placement& p) {
    return os << "{status " << p.status << ", floppy " << p.floppy << "}";
}

// Runs act on the GUI thread once, as soon as when() gives true. A run
// behind the progress window lets the GUI thread take only the native events
// as it goes (the toolkit's own queue waits), so when() is asked by a source
// of the toolkit's main loop underneath, GLib's, which those yields still
// run: the source is ready exactly while when() is true, so act comes at the
// first yield after the run has got there, however fast or slow the run is.
class Watch {
public:
    Watch(std::function<bool()> when, std::function<void()> act) : state(new State) {
        state->when = std::move(when);
        state->act = std::move(act);
        auto source_new = reinterpret_cast<void* (*)(const Funcs*, unsigned)>(dlsym(RTLD_DEFAULT, "g_source_new"));
        auto attach = reinterpret_cast<unsigned (*)(void*, void*)>(dlsym(RTLD_DEFAULT, "g_source_attach"));
        destroy = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "g_source_destroy"));
        unref = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "g_source_unref"));
        EXPECT_TRUE(source_new && attach && destroy && unref) << "no GLib main loop underneath the toolkit";
        if (!source_new || !attach || !destroy || !unref) return;
        static const Funcs funcs = {&Watch::prepare, &Watch::check, &Watch::dispatch, nullptr, nullptr, nullptr};
        source = static_cast<Source*>(source_new(&funcs, sizeof(Source)));
        source->state = state.get();
        attach(source, nullptr);  // the GUI thread's default context
    }
    ~Watch() {
        if (!source) return;
        destroy(source);
        unref(source);
    }
    bool done() const { return state->done; }

private:
    struct State {
        std::function<bool()> when;
        std::function<void()> act;
        bool done = false;
    };
    // GLib's GSourceFuncs.
    struct Funcs {
        int (*prepare)(void* source, int* timeout);
        int (*check)(void* source);
        int (*dispatch)(void* source, void* callback, void* data);
        void (*finalize)(void* source);
        void* closure_callback;
        void* closure_marshal;
    };
    // A GSource (GLib's part first: 96 bytes on this platform, given room)
    // with the watch's state after it.
    struct Source {
        void* glib[16];
        State* state;
    };
    static bool ready(void* source) {
        State* s = static_cast<Source*>(source)->state;
        return !s->done && s->when();
    }
    static int prepare(void* source, int* timeout) {
        *timeout = -1;  // never ready by time alone
        return ready(source);
    }
    static int check(void* source) { return ready(source); }
    static int dispatch(void* source, void*, void*) {
        State* s = static_cast<Source*>(source)->state;
        s->done = true;
        s->act();
        return 1;  // stays attached, never ready again
    }
    std::unique_ptr<State> state;
    Source* source = nullptr;
    void (*destroy)(void*) = nullptr;
    void (*unref)(void*) = nullptr;
};

uint64_t clusters(uint64_t bytes) { return (bytes + kCluster - 1) / kCluster; }

// The rule: each file from the start floppy on into the first floppy that
// takes it; a file after a skipped one starts where that one was skipped.
std::vector<Placement> first_fit(std::vector<Floppy> floppies, const std::vector<std::pair<std::string, uint64_t>>& files,
                                 int start, bool overwrite, uint64_t floppy_bytes) {
    std::vector<Placement> out;
    int cur = start;
    const int count = static_cast<int>(floppies.size());
    for (const auto& [raw_name, size] : files) {
        const std::string name = upper(raw_name);
        for (;;) {
            Floppy& f = floppies[cur];
            auto there = f.files.find(name);
            if (!overwrite && there != f.files.end()) {
                out.push_back({BULK_COPY_EXISTS, -1});
                break;
            }
            if (size > floppy_bytes) {
                out.push_back({BULK_COPY_TOO_LARGE, -1});
                break;
            }
            const uint64_t old = there != f.files.end() ? clusters(there->second) * kCluster : 0;
            if (clusters(size) * kCluster <= f.free + old) {
                f.free = f.free + old - clusters(size) * kCluster;
                f.files[name] = size;
                out.push_back({BULK_COPY_SUCCEEDED, cur});
                cur = start;
                break;
            }
            // A file of that name stays as it was: the library replaces it
            // only when the new content has room.
            if (cur < count - 1) {
                ++cur;
                continue;
            }
            out.push_back({BULK_COPY_FAILED, -1});
            cur = start;
            break;
        }
    }
    return out;
}

}  // namespace

class BulkCopyTest : public ExplorerFixture {
protected:
    void open_drive(unsigned count) {
        floppies = count;
        prepare("E.img", count, kFloppy144);
        start();
        choose("E");
        finish_fill();
        browser()->StopListFill();
    }

    DlgBulkCopy* new_dialog() {
        auto* dlg = new DlgBulkCopy(frame, -1);
        dlg->fs = &drive();
        // Shown (not modally), so that the boxes it opens have it as their parent.
        dlg->Show();
        dialogs.push_back(dlg);
        return dlg;
    }

    ~BulkCopyTest() override {
        for (DlgBulkCopy* dlg : dialogs) dlg->Destroy();
    }

    // Adds one PC file through the dialog's file chooser.
    void add(DlgBulkCopy* dlg, const std::string& path) {
        wxTEST_DIALOG(click(dlg->Button1),
                      ExpectFileDialog(wxString::FromUTF8(path), "Copy files to floppy",
                                       wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE, dlg, "All files (*.*)|*"));
    }

    // Puts the files in the list as the file chooser would.
    void set_files(DlgBulkCopy* dlg, const std::vector<std::string>& paths) {
        dlg->items.clear();
        for (const std::string& p : paths) dlg->items.push_back(BulkCopyItem{p, 0});
        dlg->RefreshList();
    }

    std::vector<std::string> list_rows(DlgBulkCopy* dlg) {
        std::vector<std::string> out;
        for (const wxString& s : dlg->ListBox1->GetStrings()) out.push_back(u8(s));
        return out;
    }

    // The summary's four lists as "#|File", and its cancelled line.
    struct Summary {
        std::vector<std::string> lists[4];
        std::string cancelled;
        bool shown = false;
    };

    static std::vector<std::string> rows_of(wxListCtrl* list) {
        std::vector<std::string> out;
        for (long i = 0; i < list->GetItemCount(); ++i)
            out.push_back(u8(list->GetItemText(i, 0)) + "|" + u8(list->GetItemText(i, 1)));
        return out;
    }

    // Presses OK and reads the summary that the run ends with.
    Summary run(DlgBulkCopy* dlg) {
        Summary s;
        wxTEST_DIALOG(click(dlg->Button3), ExpectDialog<DlgBulkCopySummary>([&](DlgBulkCopySummary* summary) {
                          EXPECT_EQ(dlg, summary->GetParent());
                          EXPECT_EQ("Summary", u8(summary->GetTitle()));
                          EXPECT_EQ(nullptr, dlg->progress) << "the progress window outlived the run";
                          s.shown = true;
                          s.lists[0] = rows_of(summary->ListCtrl1);
                          s.lists[1] = rows_of(summary->ListCtrl2);
                          s.lists[2] = rows_of(summary->ListCtrl3);
                          s.lists[3] = rows_of(summary->ListCtrl4);
                          if (summary->StaticText1->IsShown()) s.cancelled = u8(summary->StaticText1->GetLabel());
                          return wxID_CANCEL;
                      }));
        return s;
    }

    // The roots of all floppies, by mdir.
    std::vector<Floppy> snapshot() {
        std::vector<Floppy> out;
        for (unsigned i = 0; i < floppies; ++i) {
            Floppy f;
            std::istringstream lines(mtools("E.img", "mdir -a", static_cast<int>(i), "::"));
            std::string line;
            while (std::getline(lines, line)) {
                std::istringstream t(line);
                std::vector<std::string> tok;
                for (std::string w; t >> w;) tok.push_back(w);
                if (line.find("bytes free") != std::string::npos) {
                    std::string digits;
                    for (char c : line.substr(0, line.find("bytes free")))
                        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
                    f.free = std::stoull(digits);
                    continue;
                }
                // NAME [EXT] SIZE DATE TIME [long name]
                size_t date = 0;
                while (date < tok.size() && !(tok[date].size() == 10 && tok[date][4] == '-')) ++date;
                if (date < 2 || date >= tok.size() || tok[date - 1] == "<DIR>") continue;
                std::string name = tok[0] + (date == 3 ? "." + tok[1] : "");
                if (tok.size() > date + 2) name = line.substr(line.find(tok[date + 2], line.find(tok[date + 1]) + 1));
                f.files[upper(name)] = std::stoull(tok[date - 1]);
            }
            out.push_back(f);
        }
        return out;
    }

    // Where each name of the list lies now, by mdir (-1 for nowhere).
    std::vector<int> where(const std::vector<std::string>& names, const std::vector<Floppy>& before) {
        std::vector<Floppy> now = snapshot();
        std::vector<int> out;
        for (const std::string& n : names) {
            int at = -1;
            for (unsigned i = 0; i < floppies; ++i) {
                auto f = now[i].files.find(upper(n));
                auto b = before[i].files.find(upper(n));
                // New, or replaced (another size) by the run.
                if (f != now[i].files.end() && (b == before[i].files.end() || b->second != f->second)) at = static_cast<int>(i);
            }
            out.push_back(at);
        }
        return out;
    }

    // A PC file of the given size in the drive folder.
    std::string sized_file(const std::string& name, uint64_t size, char fill = 'x') {
        return pc_file(name, std::string(size, fill));
    }

    // Leaves about leave bytes free on floppy n with one file FILLER.BIN.
    void fill_floppy(int n, uint64_t leave) {
        const uint64_t free = mtools_free_bytes("E.img", n);
        mtools("E.img", "mcopy", n, "'" + sized_file("FILLER.BIN", free - leave) + "' ::FILLER.BIN");
    }

    // Checks the run's outcome for files (name and size each) against the
    // model of the floppies as they were.
    void expect_first_fit(DlgBulkCopy* dlg, const std::vector<std::pair<std::string, uint64_t>>& files,
                          const std::vector<Floppy>& before, int start, bool overwrite) {
        std::vector<Placement> expected = first_fit(before, files, start, overwrite, kFloppy144);
        std::vector<std::string> names;
        for (const auto& f : files) names.push_back(f.first);
        std::vector<int> at = where(names, before);
        std::vector<Placement> actual;
        for (size_t i = 0; i < files.size(); ++i)
            actual.push_back({dlg->items[i].status, dlg->items[i].status == BULK_COPY_SUCCEEDED ? at[i] : -1});
        EXPECT_EQ(expected, actual);
        // Nothing the run did not copy lies anywhere new.
        for (size_t i = 0; i < files.size(); ++i) {
            if (dlg->items[i].status != BULK_COPY_SUCCEEDED) {
                EXPECT_EQ(-1, at[i]) << files[i].first;
            }
        }
    }

    unsigned floppies = 0;
    std::vector<DlgBulkCopy*> dialogs;
};

TEST_F(BulkCopyTest, DialogLayoutAndOkWithAnEmptyList) {
    open_drive(3);
    DlgBulkCopy* dlg = new_dialog();
    EXPECT_EQ("Bulk copy", u8(dlg->GetTitle()));
    EXPECT_EQ("id", u8(dlg->GetName()));
    EXPECT_EQ(0, dlg->SpinCtrl1->GetMin());
    EXPECT_EQ(999, dlg->SpinCtrl1->GetMax());
    EXPECT_FALSE(dlg->CheckBox1->GetValue());
    EXPECT_TRUE(dlg->ListBox1->HasFlag(wxLB_EXTENDED));
    const std::pair<const char*, long> named[] = {
        {"ID_LISTBOX1", DlgBulkCopy::ID_LISTBOX1}, {"ID_BUTTON1", DlgBulkCopy::ID_BUTTON1},
        {"ID_BUTTON2", DlgBulkCopy::ID_BUTTON2},   {"ID_SPINCTRL1", DlgBulkCopy::ID_SPINCTRL1},
        {"ID_CHECKBOX1", DlgBulkCopy::ID_CHECKBOX1}, {"ID_BUTTON3", DlgBulkCopy::ID_BUTTON3},
        {"ID_CANCEL", DlgBulkCopy::ID_CANCEL}};
    for (const auto& [name, id] : named) {
        wxWindow* w = wxWindow::FindWindowByName(name, dlg);
        EXPECT_TRUE(w && w->GetId() == id) << name;
    }
    wxTEST_DIALOG(click(dlg->Button3),
                  ExpectBox(wxOK, "Select some files first", "Error", wxICON_ERROR).Parent(dlg));
    EXPECT_EQ(nullptr, dlg->progress);
}

TEST_F(BulkCopyTest, AddKeepsOneItemPerPath) {
    open_drive(2);
    DlgBulkCopy* dlg = new_dialog();
    const std::string a = sized_file("A.TXT", 10);
    ASSERT_EQ(0, fixtures::run("mkdir -p '" + folder.file("other") + "'"));
    const std::string other_a = pc_file("other/A.TXT", "other");
    add(dlg, a);
    add(dlg, a);
    EXPECT_EQ(std::vector<std::string>{a}, list_rows(dlg));
    // The same name from another folder is another file.
    add(dlg, other_a);
    EXPECT_EQ((std::vector<std::string>{a, other_a}), list_rows(dlg));
    // Cancelling the chooser changes nothing.
    wxTEST_DIALOG(click(dlg->Button1), ExpectFileDialog("", "Copy files to floppy", wxFD_OPEN, dlg, "All files (*.*)|*"));
    EXPECT_EQ(2u, dlg->items.size());
    // Both land on floppy 0: the second is skipped as existing with
    // "Overwrite files" off, and replaces the first with it on.
    Summary s = run(dlg);
    EXPECT_EQ(std::vector<std::string>{"0|" + a}, s.lists[0]);
    EXPECT_EQ(std::vector<std::string>{"0|" + other_a}, s.lists[3]);
    dlg->CheckBox1->SetValue(true);
    s = run(dlg);
    EXPECT_EQ((std::vector<std::string>{"0|" + a, "1|" + other_a}), s.lists[0]);
    EXPECT_EQ("other", [&] {
        std::string out;
        fixtures::mtools("mtype -i '" + mtools_image("E.img", 0) + "' ::A.TXT", &out);
        return out;
    }());
}

// Files chosen whose names no floppy can hold, among others: names with no
// form in the floppies' code page, and names with a character no floppy name
// may hold (the yen sign is the backslash of that code page). One box names
// them all, and the others are listed.
TEST_F(BulkCopyTest, AddNamesTheChosenFilesItCannotAdd) {
    open_drive(2);
    DlgBulkCopy* dlg = new_dialog();
    ASSERT_EQ(0, fixtures::run("mkdir -p '" + folder.file("chosen") + "'"));
    std::vector<std::string> added, refused;
    for (int i = 0; i < 23; ++i) added.push_back(sized_file("chosen/F" + std::to_string(10 + i) + ".TXT", 10));
    for (const char* name : {"日本語のメモ.txt", "写真.jpg"}) added.push_back(sized_file(std::string("chosen/") + name, 10));
    for (size_t i = 0; i < 4; ++i) refused.push_back(sized_file(std::string("chosen/") + western_files()[i].pc, 10));
    for (const char* name : {"a\\b.txt", "a:b.txt", "q?.txt", "s*.txt", "p|q.txt", "y\xc2\xa5" "en.txt"})
        refused.push_back(sized_file(std::string("chosen/") + name, 10));
    const size_t chosen = added.size() + refused.size();
    ASSERT_EQ(35u, chosen);
    // The box lists the refused files in the order the chooser gives them.
    const std::string first_line = "These files cannot be added: no floppy can hold their names";
    std::vector<std::string> box_lines;
    wxTEST_DIALOG(click(dlg->Button1),
                  ExpectFilesDialog(wxString::FromUTF8(folder.file("chosen")), chosen, dlg, "Copy files to floppy"),
                  ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
                      EXPECT_EQ("Error", u8(box->GetTitle()));
                      EXPECT_EQ(dlg, box->GetParent());
                      EXPECT_TRUE(box->GetMessageDialogStyle() & wxICON_ERROR);
                      std::istringstream lines(u8(box->GetMessage()));
                      for (std::string line; std::getline(lines, line);) box_lines.push_back(line);
                      return wxID_OK;
                  }));
    ASSERT_FALSE(box_lines.empty());
    EXPECT_EQ(first_line, box_lines[0]);
    std::vector<std::string> named(box_lines.begin() + 1, box_lines.end()), rows = list_rows(dlg);
    std::sort(named.begin(), named.end());
    std::sort(refused.begin(), refused.end());
    std::sort(rows.begin(), rows.end());
    std::sort(added.begin(), added.end());
    EXPECT_EQ(refused, named);
    EXPECT_EQ(added, rows);
    EXPECT_EQ(added.size(), dlg->items.size());
}

TEST_F(BulkCopyTest, RemoveSelectedRows) {
    open_drive(2);
    DlgBulkCopy* dlg = new_dialog();
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i) paths.push_back(folder.file("F" + std::to_string(i)));
    set_files(dlg, paths);
    dlg->ListBox1->SetSelection(1);
    dlg->ListBox1->SetSelection(2);
    click(dlg->Button2);
    EXPECT_EQ((std::vector<std::string>{paths[0], paths[3], paths[4]}), list_rows(dlg));
    EXPECT_EQ(3u, dlg->items.size());
    EXPECT_EQ(paths[3], dlg->items[1].path);
    // Nothing selected: nothing goes.
    click(dlg->Button2);
    EXPECT_EQ(3u, dlg->items.size());
    for (unsigned i = 0; i < 3; ++i) dlg->ListBox1->SetSelection(static_cast<int>(i));
    click(dlg->Button2);
    EXPECT_EQ(std::vector<std::string>{}, list_rows(dlg));
    EXPECT_TRUE(dlg->items.empty());
}

TEST_F(BulkCopyTest, StartFloppyOutsideTheDrive) {
    open_drive(10);
    DlgBulkCopy* dlg = new_dialog();
    set_files(dlg, {sized_file("A.TXT", 10)});
    dlg->items[0].status = BULK_COPY_EXISTS;
    dlg->SpinCtrl1->SetValue(999);
    // The box comes once the progress window has gone, not over it.
    auto progress_gone = [&] {
        EXPECT_EQ(nullptr, dlg->progress);
        for (wxWindow* w : wxTopLevelWindows)
            EXPECT_FALSE(dynamic_cast<wxProgressDialog*>(w) && w->IsShown()) << "the progress window is still up";
        EXPECT_TRUE(dlg->IsEnabled()) << "the progress window still holds the dialog";
    };
    wxTEST_DIALOG(click(dlg->Button3),
                  ExpectBox(wxOK, "Could not change directory", "Error", wxICON_ERROR).Parent(dlg).Meanwhile(progress_gone));
    EXPECT_EQ(nullptr, dlg->progress);
    EXPECT_EQ(BULK_COPY_EXISTS, dlg->items[0].status);
    EXPECT_FALSE(dlg->IsRunning());
    EXPECT_TRUE(dlg->Button3->IsEnabled());
    // The program stays usable: the same list runs from floppy 9.
    dlg->SpinCtrl1->SetValue(9);
    Summary s = run(dlg);
    EXPECT_EQ(1u, s.lists[0].size());
    EXPECT_NE(std::string::npos, mtools("E.img", "mdir -b", 9, "::").find("A.TXT"));
}

TEST_F(BulkCopyTest, NearlyFullStartFloppy) {
    open_drive(4);
    fill_floppy(0, 20 * 1024);
    DlgBulkCopy* dlg = new_dialog();
    const std::vector<std::pair<std::string, uint64_t>> files = {
        {"LARGE.BIN", 300 * 1024}, {"SMALL.BIN", 8 * 1024}, {"HUGE.BIN", 1400 * 1024}, {"SMALL2.BIN", 4 * 1024}};
    std::vector<std::string> paths;
    for (const auto& f : files) paths.push_back(sized_file(f.first, f.second));
    set_files(dlg, paths);
    std::vector<Floppy> before = snapshot();
    Summary s = run(dlg);
    expect_first_fit(dlg, files, before, 0, false);
    std::vector<int> at = where({"LARGE.BIN", "SMALL.BIN", "HUGE.BIN", "SMALL2.BIN"}, before);
    EXPECT_EQ((std::vector<int>{1, 0, 2, 0}), at);
    EXPECT_EQ(4u, s.lists[0].size());
    for (size_t i = 0; i < s.lists[0].size(); ++i) EXPECT_EQ(std::to_string(i) + "|" + paths[i], s.lists[0][i]);
}

TEST_F(BulkCopyTest, SkippedAndFailedFiles) {
    open_drive(3);
    mtools("E.img", "mcopy", 0, "'" + pc_file("SAME.TXT", "old") + "' ::SAME.TXT");
    fill_floppy(1, 10 * 1024);
    fill_floppy(2, 10 * 1024);
    DlgBulkCopy* dlg = new_dialog();
    ASSERT_EQ(0, fixtures::run("mkdir -p '" + folder.file("pc") + "'"));
    const std::vector<std::pair<std::string, uint64_t>> files = {
        {"BIG.BIN", kFloppy144 + 1},  // too large: not tried anywhere
        {"EXACT.BIN", kFloppy144},    // passes the size test, fits nowhere
        {"SAME.TXT", 3},              // exists on floppy 0
        {"MID.BIN", 1300 * 1024},     // floppy 0 has room
        {"NOWHERE.BIN", 600 * 1024},  // floppy 0 is now too full, and so are 1 and 2
        {"TINY.BIN", 100},
    };
    std::vector<std::string> paths;
    for (const auto& f : files) paths.push_back(sized_file("pc/" + f.first, f.second));
    set_files(dlg, paths);
    std::vector<Floppy> before = snapshot();
    Summary s = run(dlg);
    expect_first_fit(dlg, files, before, 0, false);
    EXPECT_EQ((std::vector<std::string>{"0|" + paths[3], "1|" + paths[5]}), s.lists[0]);
    EXPECT_EQ((std::vector<std::string>{"0|" + paths[1], "1|" + paths[4]}), s.lists[1]);
    EXPECT_EQ(std::vector<std::string>{"0|" + paths[0]}, s.lists[2]);
    EXPECT_EQ(std::vector<std::string>{"0|" + paths[2]}, s.lists[3]);
    // Failed attempts leave nothing behind, not even space taken.
    std::vector<Floppy> after = snapshot();
    EXPECT_EQ(before[1].free, after[1].free);
    EXPECT_EQ(before[2].free, after[2].free);
    for (const Floppy& f : after) {
        EXPECT_EQ(0u, f.files.count("EXACT.BIN"));
        EXPECT_EQ(0u, f.files.count("NOWHERE.BIN"));
        EXPECT_EQ(0u, f.files.count("BIG.BIN"));
    }
}

// A file that fits on no floppy of a drive of many, all full: "Failed", and
// every floppy's root folder is byte for byte as it was. The copy is refused
// before its entry is made, so no entry is made and removed again on each of
// them.
TEST_F(BulkCopyTest, AFileThatFitsNowhereLeavesEveryRootFolderAsItWas) {
    open_drive(64);
    for (int n = 0; n < 64; ++n) fill_floppy(n, 0);
    // Floppy n's root folder, where its boot sector places it.
    auto root_folder = [&](int n) {
        const std::string at = mtools_image("E.img", n);
        const uint64_t start = std::stoull(at.substr(at.find("@@") + 2));
        const std::vector<uint8_t> boot = fixtures::read_bytes(folder.file("E.img"), start, 512);
        auto le16 = [&](size_t i) { return static_cast<uint64_t>(boot[i] | boot[i + 1] << 8); };
        const uint64_t first = le16(14) + boot[16] * le16(22);  // BPB_RsvdSecCnt + BPB_NumFATs * BPB_FATSz16
        return fixtures::read_bytes(folder.file("E.img"), start + first * 512, le16(17) * 32);  // BPB_RootEntCnt
    };
    std::vector<std::vector<uint8_t>> before;
    for (int n = 0; n < 64; ++n) before.push_back(root_folder(n));
    DlgBulkCopy* dlg = new_dialog();
    const std::string file = sized_file("NOWHERE.BIN", 10 * 1024);
    set_files(dlg, {file});
    Summary s = run(dlg);
    EXPECT_EQ(std::vector<std::string>{"0|" + file}, s.lists[1]);
    EXPECT_EQ(BULK_COPY_FAILED, dlg->items[0].status);
    std::vector<int> changed;
    for (int n = 0; n < 64; ++n)
        if (root_folder(n) != before[n]) changed.push_back(n);
    EXPECT_EQ(std::vector<int>{}, changed) << "the floppies whose root folders were written";
}

// With "Overwrite files" on, a floppy file of the PC file's name stays when
// the attempt failed before it opened the destination.
TEST_F(BulkCopyTest, UnreadablePcFileLeavesTheFloppyFile) {
    open_drive(2);
    mtools("E.img", "mcopy", 0, "'" + pc_file("KEEP.TXT", "floppy's own") + "' ::KEEP.TXT");
    DlgBulkCopy* dlg = new_dialog();
    ASSERT_EQ(0, fixtures::run("mkdir -p '" + folder.file("gone") + "'"));
    set_files(dlg, {folder.file("gone/KEEP.TXT"), sized_file("NEXT.TXT", 5)});
    std::remove(folder.file("gone/KEEP.TXT").c_str());
    dlg->CheckBox1->SetValue(true);
    Summary s = run(dlg);
    EXPECT_EQ(std::vector<std::string>{"0|" + folder.file("gone/KEEP.TXT")}, s.lists[1]);
    EXPECT_EQ(std::vector<std::string>{"0|" + folder.file("NEXT.TXT")}, s.lists[0]);
    std::string out;
    fixtures::mtools("mtype -i '" + mtools_image("E.img", 0) + "' ::KEEP.TXT", &out);
    EXPECT_EQ("floppy's own", out);
    // A replacement that fits nowhere leaves the file it would have replaced.
    fill_floppy(1, 2048);
    set_files(dlg, {sized_file("KEEP.TXT", kFloppy144)});
    std::vector<Floppy> before = snapshot();
    run(dlg);
    expect_first_fit(dlg, {{"KEEP.TXT", kFloppy144}}, before, 0, true);
    EXPECT_EQ(BULK_COPY_FAILED, dlg->items[0].status);
    out.clear();
    fixtures::mtools("mtype -i '" + mtools_image("E.img", 0) + "' ::KEEP.TXT", &out);
    EXPECT_EQ("floppy's own", out);
}

// A folder of the PC file's name cannot be replaced by the file: the file
// goes on to the next floppy, and the folder stays where it was.
TEST_F(BulkCopyTest, AFolderOfTheSameNameStays) {
    open_drive(2);
    mtools("E.img", "mmd", 0, "::DOCS");
    DlgBulkCopy* dlg = new_dialog();
    set_files(dlg, {sized_file("DOCS", 100)});
    for (bool overwrite : {false, true}) {
        dlg->CheckBox1->SetValue(overwrite);
        run(dlg);
        EXPECT_EQ(BULK_COPY_SUCCEEDED, dlg->items[0].status) << "overwrite " << overwrite;
        EXPECT_NE(std::string::npos, mtools("E.img", "mdir -a", 0, "::").find("<DIR>")) << "overwrite " << overwrite;
        EXPECT_NE(std::string::npos, mtools("E.img", "mdir -b", 1, "::").find("/DOCS")) << "overwrite " << overwrite;
        mtools("E.img", "mdel", 1, "::DOCS");
    }
}

TEST_F(BulkCopyTest, ManyFilesOverManyFloppies) {
    open_drive(6);
    fill_floppy(2, 100 * 1024);
    mtools("E.img", "mcopy", 3, "'" + pc_file("F07.BIN", "there") + "' ::F07.BIN");
    DlgBulkCopy* dlg = new_dialog();
    std::vector<std::pair<std::string, uint64_t>> files;
    std::vector<std::string> paths;
    uint32_t seed = 7;
    for (int i = 0; i < 30; ++i) {
        seed = seed * 1103515245u + 12345u;
        char name[16];
        std::snprintf(name, sizeof name, "F%02d.BIN", i);
        const uint64_t size = 20 * 1024 + (seed >> 8) % (300 * 1024);
        files.push_back({name, size});
        paths.push_back(sized_file(name, size));
    }
    set_files(dlg, paths);
    for (int start : {1, 0}) {
        dlg->SpinCtrl1->SetValue(start);
        std::vector<Floppy> before = snapshot();
        run(dlg);
        expect_first_fit(dlg, files, before, start, false);
    }
}

TEST_F(BulkCopyTest, CancelInTheMiddle) {
    open_drive(3);
    DlgBulkCopy* dlg = new_dialog();
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i) paths.push_back(sized_file("C" + std::to_string(i) + ".BIN", 1000));
    set_files(dlg, paths);
    dlg->items[15].status = BULK_COPY_SUCCEEDED;  // an earlier run's outcome
    // Presses the progress window's Cancel once the run has copied a few files.
    Watch watch([&] { return dlg->progress && dlg->items[5].status == BULK_COPY_SUCCEEDED; },
                [&] {
                    wxWindow* cancel = wxWindow::FindWindowById(wxID_CANCEL, dlg->progress);
                    ASSERT_NE(nullptr, cancel);
                    wxCommandEvent event(wxEVT_COMMAND_BUTTON_CLICKED, wxID_CANCEL);
                    event.SetEventObject(cancel);
                    cancel->GetEventHandler()->ProcessEvent(event);
                });
    Summary s = run(dlg);
    EXPECT_TRUE(watch.done());
    size_t done = 0;
    while (done < dlg->items.size() && dlg->items[done].status == BULK_COPY_SUCCEEDED) ++done;
    ASSERT_GE(done, 6u);
    ASSERT_LT(done, 20u) << "the run was not cancelled";
    for (size_t i = done; i < dlg->items.size(); ++i) EXPECT_EQ(BULK_COPY_CANCELLED, dlg->items[i].status) << i;
    std::vector<std::string> succeeded;
    for (size_t i = 0; i < done; ++i) succeeded.push_back(std::to_string(i) + "|" + paths[i]);
    EXPECT_EQ(succeeded, s.lists[0]);
    EXPECT_EQ("Cancelled: " + std::to_string(20 - done) + " file(s) were not copied.", s.cancelled);
    // The copies made before the cancel stay; the others were never made.
    const std::string names = mtools("E.img", "mdir -b", 0, "::");
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(i < done, names.find("/C" + std::to_string(i) + ".BIN") != std::string::npos) << i;
}

// The progress window keeps its size for a long path: the text is shortened
// in the middle to fit, and Cancel stays on the screen inside the window,
// where a click of the pointer reaches it. An "&" of the path shows as
// itself.
TEST_F(BulkCopyTest, TheProgressWindowKeepsItsSizeForALongPath) {
    open_drive(2);
    DlgBulkCopy* dlg = new_dialog();
    // One folder whose name makes each file's path 150 characters long.
    const size_t base = folder.file("").size();
    const std::string words = "Quarterly reports of the northern branch office ";
    std::string long_folder;
    while (long_folder.size() < 150 - base - std::string("R&D/C00.BIN").size())
        long_folder += words[long_folder.size() % words.size()];
    long_folder += "R&D";
    ASSERT_EQ(0, fixtures::run("mkdir -p '" + folder.file(long_folder) + "'"));
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "/C%02d.BIN", i);
        paths.push_back(sized_file(long_folder + name, 1000));
        ASSERT_EQ(150u, paths.back().size());
    }
    set_files(dlg, paths);
    // In the middle of the screen, as the program's window puts it; the
    // progress window comes up centred on it.
    dlg->CentreOnScreen();
    wxSize size;
    wxRect window, cancel_rect, screen;
    std::string message;
    // Once a few long texts have been shown, the window is measured and its
    // Cancel clicked as a user would.
    Watch watch([&] { return dlg->progress && dlg->items[3].status == BULK_COPY_SUCCEEDED; },
                [&] {
                    wxWindow* cancel = wxWindow::FindWindowById(wxID_CANCEL, dlg->progress);
                    ASSERT_NE(nullptr, cancel);
                    size = dlg->progress->GetSize();
                    window = dlg->progress->GetScreenRect();
                    cancel_rect = cancel->GetScreenRect();
                    screen = wxDisplay(dlg->progress).GetGeometry();
                    for (wxWindow* child : dlg->progress->GetChildren())
                        if (auto* line = dynamic_cast<wxStaticText*>(child)) {
                            message = u8(line->GetLabelText());
                            break;
                        }
                    const wxPoint at(cancel_rect.x + cancel_rect.width / 2, cancel_rect.y + cancel_rect.height / 2);
                    EXPECT_EQ(0, fixtures::run("xdotool mousemove " + std::to_string(at.x) + " " +
                                               std::to_string(at.y) + " click 1"));
                });
    Summary s = run(dlg);
    ASSERT_TRUE(watch.done());
    EXPECT_EQ("500x200", std::to_string(size.x) + "x" + std::to_string(size.y));
    EXPECT_TRUE(window.Contains(cancel_rect)) << "Cancel at " << cancel_rect.x << "," << cancel_rect.y << " "
                                              << cancel_rect.width << "x" << cancel_rect.height << ", window at "
                                              << window.x << "," << window.y << " " << window.width << "x"
                                              << window.height;
    EXPECT_TRUE(screen.Contains(cancel_rect)) << "Cancel at " << cancel_rect.x << "," << cancel_rect.y
                                              << ", screen " << screen.width << "x" << screen.height;
    // The text keeps its start and its end: what is copied, and which file.
    ASSERT_GT(message.size(), 20u) << message;
    EXPECT_EQ(0u, message.find("Copying file " + folder.file("").substr(0, 5))) << message;
    EXPECT_NE(std::string::npos, message.find("...")) << message;
    EXPECT_EQ("R&D/C0", message.substr(message.size() - 11, 6)) << message;
    EXPECT_EQ(".BIN", message.substr(message.size() - 4)) << message;
    EXPECT_LT(message.size(), 150u) << message;
    // The click reached Cancel: the run stopped there.
    EXPECT_FALSE(s.cancelled.empty()) << "the run was not cancelled";
    EXPECT_NE(BULK_COPY_CANCELLED, dlg->items[3].status);
    EXPECT_EQ(BULK_COPY_CANCELLED, dlg->items.back().status);
}

// While the last file is still being tried on later floppies, neither the
// dialog's buttons nor the frame act.
TEST_F(BulkCopyTest, NothingActsWhileTheLastFileIsTried) {
    open_drive(4);
    for (int n = 0; n < 3; ++n) fill_floppy(n, 4096);
    DlgBulkCopy* dlg = new_dialog();
    const std::string last = sized_file("LAST.BIN", 200 * 1024);
    set_files(dlg, {sized_file("FIRST.BIN", 100), last});
    bool checked = false;
    Watch watch([&] { return dlg->progress && dlg->items[0].status == BULK_COPY_SUCCEEDED; },
                [&] {
                    checked = true;
                    EXPECT_TRUE(dlg->IsRunning());
                    EXPECT_TRUE(dlg->progress->IsShown());
                    EXPECT_FALSE(frame->IsEnabled());
                    for (wxButton* b : {dlg->Button1, dlg->Button2, dlg->Button3, dlg->Cancel})
                        EXPECT_FALSE(b->IsEnabled());
                    // Clicks that reach the handlers anyway change nothing.
                    dlg->ListBox1->SetSelection(0);
                    click(dlg->Button2);
                    click(dlg->Button3);
                    click(dlg->Cancel);
                    dlg->Close();
                    EXPECT_EQ(2u, dlg->items.size());
                    EXPECT_TRUE(dlg->IsShown());
                });
    Summary s = run(dlg);
    EXPECT_TRUE(checked);
    EXPECT_EQ((std::vector<std::string>{"0|" + folder.file("FIRST.BIN"), "1|" + last}), s.lists[0]);
    EXPECT_NE(std::string::npos, mtools("E.img", "mdir -b", 3, "::").find("LAST.BIN"));
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_TRUE(dlg->Button3->IsEnabled());
}

TEST_F(BulkCopyTest, TheFramesBulkCopyCommand) {
    start();
    wxTEST_DIALOG(tool("Bulk Copy"), ExpectBox(wxOK, "Select a flash disk first", "Error", wxOK | wxCENTRE).Parent(frame));
    prepare("E.img", 3, kFloppy144);
    frame->FillDiskList(drive_choice());
    choose("E");
    finish_fill();
    enter_path("/1");
    finish_fill();
    const std::string file = sized_file("VIA.TXT", 10);
    wxTEST_DIALOG(menu("Bulk copy", "Bulk copy..."), ExpectDialog<DlgBulkCopy>([&](DlgBulkCopy* dlg) {
                      EXPECT_EQ(&drive(), dlg->fs);
                      EXPECT_EQ(frame, dlg->GetParent());
                      EXPECT_FALSE(fill_running());
                      dlg->items.push_back(BulkCopyItem{file, 0});
                      run(dlg);
                      return wxID_CANCEL;
                  }));
    finish_fill();
    EXPECT_EQ("/", current_path());
    EXPECT_TRUE(tree()->IsExpanded(tree()->GetRootItem()));
    EXPECT_NE(std::string::npos, mtools("E.img", "mdir -b", 0, "::").find("VIA.TXT"));
}
