// The search: the search dialog and its presets, the searches it runs behind
// the progress box (ranges, folders, Cancel, searches that end at once), and
// the result pane with its commands.
#include <atomic>
#include <filesystem>
#include <functional>

#include "FatAccess.h"
#include "SearchDialogs.h"
#include "WxText.h"
#include "commands_support.h"
#include "explorer_fixture.h"
#include "seam.h"
#include "western_names.h"

namespace {

void click(wxButton* button) {
    wxCommandEvent event(wxEVT_COMMAND_BUTTON_CLICKED, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

void select(wxRadioButton* radio) {
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_COMMAND_RADIOBUTTON_SELECTED, radio->GetId());
    event.SetEventObject(radio);
    event.SetInt(1);
    radio->GetEventHandler()->ProcessEvent(event);
}

// One search as the user sets it up.
struct Query {
    std::string text;
    bool in_floppies = false;
    int begin = 0;
    int end = 0;
    std::string path = "/";
    bool subdirectories = true;
    bool exact = false;
    bool case_sensitive = false;
};

// Fails the test on every message box or dialog shown while it lives and
// answers it at once, so that the test goes on to show what the answer did:
// a question with Yes, as the user who met it did, a box with OK, any other
// dialog with Cancel.
class NoBoxHook : public GuiTestHook {
public:
    NoBoxHook() : GuiTestHook(__FILE__, __LINE__, "without_a_box") {}

protected:
    int Enter(wxDialog* dlg) override {
        if (shown_for_real(dlg)) return wxID_NONE;
        auto* box = dynamic_cast<wxMessageDialog*>(dlg);
        ADD_FAILURE() << "unexpected " << (box ? "message box \"" + u8(box->GetMessage()) + "\"" : "dialog")
                      << " (caption \"" << u8(dlg->GetTitle()) << "\")";
        if (!box) return wxID_CANCEL;
        return (box->GetMessageDialogStyle() & wxYES_NO) != 0 ? wxID_YES : wxID_OK;
    }
};

void without_a_box(const std::function<void()>& action) {
    NoBoxHook hook;
    action();
}

std::vector<std::string> paths_of(const std::vector<FILEINFO>& found) {
    std::vector<std::string> out;
    for (const FILEINFO& f : found) out.push_back(f.name + (f.is_directory ? "/" : ""));
    return out;
}

}  // namespace

class SearchTest : public CommandsFixture {
protected:
    // A drive E: of count 1.44M floppies, opened in the window.
    void open_drive(unsigned count) {
        prepare("E.img", count, kFloppy144);
        start();
        choose("E");
        finish_fill();
    }

    // Runs the search command; setup works the new dialog before OK.
    void search(const std::function<void(DlgSearch*)>& setup) {
        wxTEST_DIALOG(menu("Search", "Search for files..."), ExpectDialog<DlgSearch>([&](DlgSearch* dlg) {
                          setup(dlg);
                          click(dlg->Button1);
                          return wxID_CANCEL;
                      }));
    }

    void search(const Query& q) {
        search([&](DlgSearch* dlg) {
            dlg->TextCtrl1->SetValue(wxString::FromUTF8(q.text));
            if (q.in_floppies) {
                select(dlg->RadioButton1);
                dlg->SpinCtrl1->SetValue(q.begin);
                dlg->SpinCtrl2->SetValue(q.end);
            } else {
                select(dlg->RadioButton2);
                dlg->TextCtrl2->SetValue(wxString::FromUTF8(q.path));
            }
            dlg->CheckBox1->SetValue(q.exact);
            dlg->CheckBox2->SetValue(q.subdirectories);
            dlg->CheckBox3->SetValue(q.case_sensitive);
        });
    }

    // The result pane's rows as "#|path|image".
    std::vector<std::string> pane_rows() {
        wxListCtrl* list = search_results();
        std::vector<std::string> out;
        for (long i = 0; i < list->GetItemCount(); ++i) {
            wxListItem item;
            item.SetId(i);
            item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE);
            list->GetItem(item);
            out.push_back(u8(item.GetText()) + "|" + u8(list->GetItemText(i, 1)) + "|" +
                          std::to_string(item.GetImage()));
        }
        return out;
    }

    void select_result(long row) {
        search_results()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }

    void select_no_result() {
        for (long i = 0; i < search_results()->GetItemCount(); ++i)
            search_results()->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    }

    // A point inside result row `row`, in the result list's own coordinates.
    wxPoint result_point(long row) {
        wxRect rect;
        EXPECT_TRUE(search_results()->GetItemRect(row, rect)) << "row " << row;
        return wxPoint(rect.x + 20, rect.y + rect.height / 2);
    }

    // A point of the result list below every row.
    wxPoint below_results() {
        const wxSize size = search_results()->GetClientSize();
        return wxPoint(size.x / 2, size.y - 10);
    }

    void pane_command(long id) {
        wxCommandEvent event(wxEVT_COMMAND_MENU_SELECTED, static_cast<int>(id));
        event.SetEventObject(frame);
        frame->OnSearchResultMenu(event);
    }

    // Bare names in a floppy folder, by mtools.
    std::string names(int floppy, const std::string& dir = "::") {
        return mtools("E.img", "mdir -b", floppy, dir);
    }
};

TEST_F(SearchTest, NewDialogSearchesTheFolderOnShow) {
    open_drive(10);
    mtools("E.img", "mmd", 3, "::DOCS");
    enter_path("/3/DOCS");
    finish_fill();
    wxTEST_DIALOG(menu("Search", "Search for files..."), ExpectDialog<DlgSearch>([&](DlgSearch* dlg) {
                      EXPECT_EQ("Search for files", u8(dlg->GetTitle()));
                      EXPECT_EQ("id", u8(dlg->GetName()));
                      EXPECT_TRUE(dlg->RadioButton2->GetValue());
                      EXPECT_FALSE(dlg->RadioButton1->GetValue());
                      EXPECT_EQ("/3/DOCS", u8(dlg->TextCtrl2->GetValue()));
                      EXPECT_TRUE(dlg->TextCtrl2->IsEnabled());
                      EXPECT_FALSE(dlg->SpinCtrl1->IsEnabled());
                      EXPECT_FALSE(dlg->SpinCtrl2->IsEnabled());
                      EXPECT_EQ(0, dlg->SpinCtrl1->GetValue());
                      EXPECT_EQ(100, dlg->SpinCtrl1->GetMax());
                      EXPECT_EQ(10, dlg->SpinCtrl2->GetValue());
                      EXPECT_EQ(10, dlg->SpinCtrl2->GetMax());
                      EXPECT_EQ(0, dlg->SpinCtrl2->GetMin());
                      EXPECT_TRUE(dlg->CheckBox2->GetValue());
                      EXPECT_FALSE(dlg->CheckBox1->GetValue());
                      EXPECT_FALSE(dlg->CheckBox3->GetValue());
                      EXPECT_EQ("", u8(dlg->TextCtrl1->GetValue()));
                      EXPECT_EQ("Enter full or part of the file name.\nCase-sensitive.",
                                u8(dlg->TextCtrl1->GetToolTipText()));
                      // The controls by their window names and identifiers.
                      const std::pair<const char*, long> named[] = {
                          {"ID_STATICTEXT1", DlgSearch::ID_STATICTEXT1}, {"ID_TEXTCTRL1", DlgSearch::ID_TEXTCTRL1},
                          {"ID_RADIOBUTTON1", DlgSearch::ID_RADIOBUTTON1}, {"ID_RADIOBUTTON2", DlgSearch::ID_RADIOBUTTON2},
                          {"ID_SPINCTRL1", DlgSearch::ID_SPINCTRL1}, {"ID_SPINCTRL2", DlgSearch::ID_SPINCTRL2},
                          {"ID_TEXTCTRL2", DlgSearch::ID_TEXTCTRL2}, {"ID_CHECKBOX3", DlgSearch::ID_CHECKBOX3},
                          {"ID_BUTTON1", DlgSearch::ID_BUTTON1}, {"ID_CANCEL", DlgSearch::ID_CANCEL}};
                      for (const auto& [name, id] : named) {
                          wxWindow* w = wxWindow::FindWindowByName(name, dlg);
                          EXPECT_TRUE(w && w->GetId() == id) << name;
                      }
                      // The range can go no further than its limits.
                      select(dlg->RadioButton1);
                      EXPECT_TRUE(dlg->SpinCtrl1->IsEnabled());
                      EXPECT_TRUE(dlg->SpinCtrl2->IsEnabled());
                      EXPECT_FALSE(dlg->TextCtrl2->IsEnabled());
                      dlg->SpinCtrl1->SetValue(150);
                      dlg->SpinCtrl2->SetValue(50);
                      EXPECT_EQ(100, dlg->SpinCtrl1->GetValue());
                      EXPECT_EQ(10, dlg->SpinCtrl2->GetValue());
                      select(dlg->RadioButton2);
                      EXPECT_FALSE(dlg->SpinCtrl1->IsEnabled());
                      EXPECT_TRUE(dlg->TextCtrl2->IsEnabled());
                      click(dlg->Cancel);
                      return wxID_CANCEL;
                  }));
    // Cancelled, the command still shows the pane, empty.
    EXPECT_TRUE(search_results()->IsShown());
    EXPECT_EQ(std::vector<std::string>{}, pane_rows());
    EXPECT_TRUE(search_vector().empty());
}

TEST_F(SearchTest, FloppyRanges) {
    open_drive(10);
    for (int i = 0; i < 10; ++i) mtools("E.img", "mcopy", i, "'" + pc_file("MATCH.TXT", "x") + "' ::MATCH.TXT");
    struct Case {
        const char* what;
        int begin, end;
        std::vector<std::string> found;
    } cases[] = {
        {"2 to 5 searches 2, 3 and 4", 2, 5, {"/2/MATCH.TXT", "/3/MATCH.TXT", "/4/MATCH.TXT"}},
        {"Begin equal to End searches nothing", 4, 4, {}},
        {"Begin above the number of floppies searches nothing", 12, 10, {}},
        {"the whole range", 0, 10, {"/0/MATCH.TXT", "/1/MATCH.TXT", "/2/MATCH.TXT", "/3/MATCH.TXT", "/4/MATCH.TXT",
                                    "/5/MATCH.TXT", "/6/MATCH.TXT", "/7/MATCH.TXT", "/8/MATCH.TXT", "/9/MATCH.TXT"}},
    };
    for (const Case& c : cases) {
        search_vector().clear();
        Query q;
        q.text = "match";
        q.in_floppies = true;
        q.begin = c.begin;
        q.end = c.end;
        search(q);
        EXPECT_EQ(c.found, paths_of(search_vector())) << c.what;
    }
}

// A floppy the search cannot read (its table entry places it past the
// drive's end) is named in one box once the search has ended; the other
// floppies are searched once each.
TEST_F(SearchTest, FloppiesThatCannotBeReadAreNamedInABox) {
    prepare("E.img", 4, kFloppy144);
    for (int i : {0, 3}) mtools("E.img", "mcopy", i, "'" + pc_file("MATCH.TXT", "x") + "' ::MATCH.TXT");
    uint64_t entries = 0;
    {
        MyPartitionTable table;
        ASSERT_TRUE(table.OpenDisk("E"));
        entries = 512ull * table.pt_sector() + 20;  // 12 bytes an entry, its start first
    }
    const uint32_t past_end = static_cast<uint32_t>(std::filesystem::file_size(folder.file("E.img")) / 512 + 1000);
    for (int n : {1, 2})
        fixtures::write_bytes(folder.file("E.img"), entries + 12 * n,
                              {uint8_t(past_end), uint8_t(past_end >> 8), uint8_t(past_end >> 16), uint8_t(past_end >> 24)});
    start();
    choose("E");
    finish_fill();
    const std::string why = "the drive's table places the floppy over the table or past the drive's end";
    Query q;
    q.text = "match";
    q.in_floppies = true;
    q.begin = 0;
    q.end = 4;
    wxTEST_DIALOG(menu("Search", "Search for files..."), ExpectDialog<DlgSearch>([&](DlgSearch* dlg) {
                      dlg->TextCtrl1->SetValue(wxString::FromUTF8(q.text));
                      select(dlg->RadioButton1);
                      dlg->SpinCtrl1->SetValue(q.begin);
                      dlg->SpinCtrl2->SetValue(q.end);
                      click(dlg->Button1);
                      return wxID_CANCEL;
                  }),
                  ExpectBox(wxOK,
                            "Some floppies could not be searched:\nFloppy 1: " + why + "\nFloppy 2: " + why,
                            "Error", wxOK | wxICON_ERROR));
    EXPECT_EQ((std::vector<std::string>{"/0/MATCH.TXT", "/3/MATCH.TXT"}), paths_of(search_vector()));
    // A search that reads every floppy it meets shows no box.
    search_vector().clear();
    q.begin = 3;
    without_a_box([&] { search(q); });
    EXPECT_EQ((std::vector<std::string>{"/3/MATCH.TXT"}), paths_of(search_vector()));
}

TEST_F(SearchTest, SearchBelowAFolder) {
    open_drive(5);
    mtools("E.img", "mmd", 3, "::DOCS");
    mtools("E.img", "mmd", 3, "::DOCS/SUB");
    const std::string note = pc_file("NOTE.TXT", "n");
    mtools("E.img", "mcopy", 3, "'" + note + "' ::NOTE0.TXT");
    mtools("E.img", "mcopy", 3, "'" + note + "' ::DOCS/NOTE1.TXT");
    mtools("E.img", "mcopy", 3, "'" + note + "' ::DOCS/SUB/NOTE2.TXT");
    mtools("E.img", "mcopy", 1, "'" + note + "' ::NOTE3.TXT");
    struct Case {
        const char* what;
        std::string path;
        bool subdirectories;
        std::vector<std::string> found;
    } cases[] = {
        // Depth first in listing order: SUB was made before NOTE1.TXT.
        {"a folder and below", "/3/DOCS", true, {"/3/DOCS/SUB/NOTE2.TXT", "/3/DOCS/NOTE1.TXT"}},
        {"a folder alone", "/3/DOCS", false, {"/3/DOCS/NOTE1.TXT"}},
        {"every floppy from /", "/", true, {"/1/NOTE3.TXT", "/3/DOCS/SUB/NOTE2.TXT", "/3/DOCS/NOTE1.TXT", "/3/NOTE0.TXT"}},
        {"/ without subfolders finds nothing", "/", false, {}},
    };
    for (const Case& c : cases) {
        search_vector().clear();
        Query q;
        q.text = "note";
        q.path = c.path;
        q.subdirectories = c.subdirectories;
        search(q);
        EXPECT_EQ(c.found, paths_of(search_vector())) << c.what;
    }
    // The options reach the search: whole names and letter case.
    search_vector().clear();
    Query exact;
    exact.text = "note1.txt";
    exact.exact = true;
    search(exact);
    EXPECT_EQ(std::vector<std::string>{"/3/DOCS/NOTE1.TXT"}, paths_of(search_vector()));
    search_vector().clear();
    exact.case_sensitive = true;
    search(exact);
    EXPECT_EQ(std::vector<std::string>{}, paths_of(search_vector()));
}

// The search thread can be over before the progress box has even been
// shown; its close must still come through, every time.
TEST_F(SearchTest, SearchThatEndsBeforeTheBoxShows) {
    open_drive(2);
    mtools("E.img", "mcopy", 0, "'" + pc_file("A.TXT", "a") + "' ::A.TXT");
    Query q;
    q.text = "a.txt";
    q.path = "/0";
    q.subdirectories = false;
    for (int i = 0; i < 100; ++i) {
        search(q);
        ASSERT_EQ(static_cast<size_t>(i + 1), search_vector().size()) << "run " << i;
    }
    for (const FILEINFO& f : search_vector()) EXPECT_EQ("/0/A.TXT", f.name);
}

// Cancel as soon as the box is up, in a search of 1024 floppies: the search
// ends early, by itself, and keeps what it had found.
TEST_F(SearchTest, CancelAtOnceKeepsTheMatchesFound) {
    prepare("E.img", 1024, kFloppy720);
    {
        FatFs fs;
        ASSERT_TRUE(fs.OpenDisk("E"));
        const std::string file = pc_file("HIT.TXT", "hit");
        for (int i = 0; i < 1024; ++i) ASSERT_TRUE(fs.CopyFileToFloppy(file, "/" + std::to_string(i) + "/HIT.TXT", true));
        fs.CloseDisk();
    }
    start();
    choose("E");
    finish_fill();
    std::atomic<bool> pressed{false};
    search([&](DlgSearch* dlg) {
        dlg->TextCtrl1->SetValue("hit");
        dlg->TextCtrl2->SetValue("/");
        // The search thread waits at its first read of the drive until
        // Cancel has been pressed, so the search is surely still running.
        diskio_test::hold_transfers(true);
        // Runs once the progress box's own loop runs.
        wxTheApp->CallAfter([&pressed] {
            for (wxWindow* w : wxTopLevelWindows) {
                auto* box = dynamic_cast<DlgSearchProgress*>(w);
                if (box && box->IsModal()) {
                    EXPECT_EQ("Searching... Please wait", u8(box->StaticText1->GetLabel()));
                    click(box->Button1);
                    pressed = true;
                }
            }
            diskio_test::hold_transfers(false);
        });
    });
    diskio_test::hold_transfers(false);
    EXPECT_TRUE(pressed);
    const std::vector<FILEINFO>& found = search_vector();
    EXPECT_LT(found.size(), 1024u) << "the search ran to its end";
    // What it found is what a full search finds first, in order.
    for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ("/" + std::to_string(i) + "/HIT.TXT", found[i].name);
    // The next search is not cut short by the earlier Cancel.
    search_vector().clear();
    Query q;
    q.text = "hit";
    q.in_floppies = true;
    q.begin = 0;
    q.end = 100;
    search(q);
    EXPECT_EQ(100u, search_vector().size());
}

TEST_F(SearchTest, SearchesAppendAndThePaneNumbersOn) {
    open_drive(3);
    mtools("E.img", "mmd", 1, "::LETTERS");
    mtools("E.img", "mcopy", 1, "'" + pc_file("OLD", "o") + "' ::LETTERS/OLD");
    mtools("E.img", "mcopy", 2, "'" + pc_file("MEMO.TXT", "m") + "' ::MEMO.TXT");
    Query letters;
    letters.text = "l";
    search(letters);
    EXPECT_EQ((std::vector<std::string>{"0|/1/LETTERS|0", "1|/1/LETTERS/OLD|2"}), pane_rows());
    Query memo;
    memo.text = "memo";
    search(memo);
    EXPECT_EQ((std::vector<std::string>{"0|/1/LETTERS|0", "1|/1/LETTERS/OLD|2", "2|/2/MEMO.TXT|2"}), pane_rows());
    // Hiding keeps the rows; the next search shows the pane again.
    menu("Search", "Hide search results");
    EXPECT_FALSE(search_results()->IsShown());
    wxTEST_DIALOG(menu("Search", "Search for files..."), ExpectDialog<DlgSearch>([&](DlgSearch* dlg) {
                      click(dlg->Cancel);
                      return wxID_CANCEL;
                  }));
    EXPECT_TRUE(search_results()->IsShown());
    EXPECT_EQ(3u, pane_rows().size());
}

TEST_F(SearchTest, NoDriveNoSearch) {
    start();
    wxTEST_DIALOG(menu("Search", "Search for files..."),
                  ExpectBox(wxOK, "Select a flash disk first", "Error", wxOK | wxCENTRE).Parent(frame));
    wxTEST_DIALOG(tool("Search files"),
                  ExpectBox(wxOK, "Select a flash disk first", "Error", wxOK | wxCENTRE).Parent(frame));
    // The menu key on the result list, which holds no match: nothing opens
    // and nothing is said (a real click: AnotherDriveEmptiesThePane).
    wxContextMenuEvent menu_key(wxEVT_CONTEXT_MENU, search_results()->GetId(), wxDefaultPosition);
    menu_key.SetEventObject(search_results());
    without_a_box([&] { search_results()->GetEventHandler()->ProcessEvent(menu_key); });
}

// Also a match in a folder whose name a Western PC wrote: its bytes have no
// meaning in the code page, so the pane and the path box show a stand-in.
TEST_F(SearchTest, ActivatingAMatchShowsItsFolder) {
    open_drive(5);
    mtools("E.img", "mmd", 3, "::LETTERS");
    mtools("E.img", "mcopy", 3, "'" + pc_file("OLD", "o") + "' ::LETTERS/OLD");
    const WesternName& western = western_folders()[0];
    mtools("E.img", "mmd", 4, std::string("'::") + western.pc + "'");
    mtools("E.img", "mcopy", 4, "'" + pc_file("in.txt", "inside") + "' '::" + western.pc + "/in.txt'");
    Query q;
    q.text = "l";
    search(q);
    q.text = "";  // every entry below the path
    q.path = "/4";
    search(q);
    const std::string shown = std::string("/4/") + western.shown;
    ASSERT_EQ((std::vector<std::string>{"0|/3/LETTERS|0", "1|/3/LETTERS/OLD|2", "2|" + shown + "|0",
                                        "3|" + shown + "/in.txt|2"}),
              pane_rows());
    const std::string western_folder = search_vector()[2].name;
    const std::pair<long, std::string> cases[] = {
        {1, "/3/LETTERS"}, {0, "/3/LETTERS"}, {3, western_folder}, {2, western_folder}};
    for (const auto& [row, folder] : cases) {
        enter_path("/0");
        finish_fill();
        select_result(row);
        wxListEvent event(wxEVT_COMMAND_LIST_ITEM_ACTIVATED, search_results()->GetId());
        event.SetEventObject(search_results());
        event.m_itemIndex = row;
        without_a_box([&] { search_results()->GetEventHandler()->ProcessEvent(event); });
        finish_fill();
        EXPECT_EQ(folder, current_path()) << "row " << row;
        EXPECT_EQ(u8(wx_from_system(folder)), u8(path_box()->GetValue())) << "row " << row;
    }
    EXPECT_EQ((std::vector<std::string>{"..|0|", "in.txt|2|6 bytes"}), rows()) << "the folder's rows";
}

TEST_F(SearchTest, DeletingMatches) {
    open_drive(3);
    mtools("E.img", "mmd", 1, "::KEEP");
    const std::string k = pc_file("K.TXT", "k");
    mtools("E.img", "mcopy", 1, "'" + k + "' ::KEEP/K1.TXT");
    mtools("E.img", "mcopy", 1, "'" + k + "' ::K2.TXT");
    mtools("E.img", "mcopy", 2, "'" + k + "' ::K3.TXT");
    Query q;
    q.text = "k";
    search(q);
    ASSERT_EQ((std::vector<std::string>{"0|/1/KEEP|0", "1|/1/KEEP/K1.TXT|2", "2|/1/K2.TXT|2", "3|/2/K3.TXT|2"}),
              pane_rows());
    // A file: gone from the floppy, and the rows below move up, renumbered.
    select_result(1);
    wxTEST_DIALOG(pane_command(Quorin_explorerFrame::ID_SEARCH_DELETE),
                  ExpectBox(wxYES, "Are you sure want to delete selected file(s)?", "Delete files",
                            wxYES_NO | wxICON_EXCLAMATION));
    EXPECT_EQ((std::vector<std::string>{"0|/1/KEEP|0", "1|/1/K2.TXT|2", "2|/2/K3.TXT|2"}), pane_rows());
    EXPECT_EQ("", names(1, "::KEEP"));
    // A folder that still holds a file: it stays, and so does its row.
    mtools("E.img", "mcopy", 1, "'" + k + "' ::KEEP/K4.TXT");
    select_result(0);
    wxTEST_DIALOG(pane_command(Quorin_explorerFrame::ID_SEARCH_DELETE),
                  ExpectBox(wxYES, "Are you sure want to delete selected file(s)?", "Delete files"),
                  ExpectBox(wxOK, "Could not delete file", "Error", wxICON_ERROR));
    EXPECT_EQ(3u, pane_rows().size());
    EXPECT_NE(std::string::npos, names(1).find("KEEP"));
    // No answers Yes: nothing goes.
    select_result(2);
    wxTEST_DIALOG(pane_command(Quorin_explorerFrame::ID_SEARCH_DELETE),
                  ExpectBox(wxNO, "Are you sure want to delete selected file(s)?", "Delete files"));
    EXPECT_EQ(3u, pane_rows().size());
    EXPECT_NE(std::string::npos, names(2).find("K3.TXT"));
}

// A command of the pane's menu with no match selected says so and does
// nothing else: no question, no folder chooser, the clipboard as it was.
TEST_F(SearchTest, PaneCommandsWithNoMatchSelected) {
    open_drive(2);
    put(0, "C.TXT", "c");
    Query q;
    q.text = "c.txt";
    search(q);
    ASSERT_EQ(1u, pane_rows().size());
    select_result(0);
    pane_command(Quorin_explorerFrame::ID_SEARCH_COPY);
    ASSERT_EQ(1u, clipboard().size());
    select_no_result();
    const std::string target = pc_dir("target");
    const std::pair<const char*, long> commands[] = {
        {"Delete", Quorin_explorerFrame::ID_SEARCH_DELETE},
        {"Copy to disk", Quorin_explorerFrame::idMenuCopyToDisk},
        {"Cut", Quorin_explorerFrame::ID_SEARCH_CUT},
        {"Copy", Quorin_explorerFrame::ID_SEARCH_COPY},
    };
    for (const auto& [what, id] : commands) {
        wxTEST_DIALOG(pane_command(id),
                      ExpectBox(wxOK, "Select some files first", "Error", wxOK | wxCENTRE).Parent(frame));
        EXPECT_EQ("c", read_back(0, "C.TXT")) << what;
        EXPECT_EQ(Lines{}, pc_names(target)) << what;
        ASSERT_EQ(1u, clipboard().size()) << what;
        EXPECT_EQ("/0/C.TXT", clipboard()[0].name) << what;
        EXPECT_FALSE(clipboard_cut()) << what;
        EXPECT_EQ(1u, pane_rows().size()) << what;
    }
    // Selected, the match goes to the PC folder.
    select_result(0);
    wxTEST_DIALOG(pane_command(Quorin_explorerFrame::idMenuCopyToDisk),
                  ExpectDirDialog(wxString::FromUTF8(target), frame));
    EXPECT_EQ("c", pc_content(target + "/C.TXT"));
}

// The rows are built anew after every search and every Delete from the
// pane; the first right click after that acts on the match it lands on, as
// does every later one, whatever was selected before.
TEST_F(SearchTest, ARightClickActsOnTheMatchUnderThePointer) {
    open_drive(2);
    put(0, "HIT1.TXT", "one");
    put(0, "HIT2.TXT", "two");
    put(1, "HIT3.TXT", "three");
    const std::vector<std::string> all{"0|/0/HIT1.TXT|2", "1|/0/HIT2.TXT|2", "2|/1/HIT3.TXT|2"};
    auto fresh_search = [&] {
        search_vector().clear();
        Query q;
        q.text = "hit";
        search(q);
        ASSERT_EQ(all, pane_rows());
    };
    const Lines pane_menu{"Copy to disk", "Cut", "Copy", "-", "Delete"};
    MenuSpy spy(frame);
    // Right-clicks a row, chooses id from the one menu that opens, and
    // tells which rows are selected afterwards.
    auto right_click_row = [&](long row, long id) {
        const size_t before = spy.menus.size();
        spy.choose(id);
        right_click(search_results(), result_point(row), spy);
        EXPECT_EQ(before + 1, spy.menus.size()) << "one menu for one click on row " << row;
        if (spy.menus.size() > before) {
            EXPECT_EQ(pane_menu, spy.menus[before]);
        }
        std::vector<int> selected;
        frame->GetSelectedResults(selected);
        return selected;
    };

    fresh_search();
    without_a_box([&] { EXPECT_EQ(std::vector<int>{2}, right_click_row(2, Quorin_explorerFrame::ID_SEARCH_COPY)); });
    ASSERT_EQ(1u, clipboard().size());
    EXPECT_EQ("/1/HIT3.TXT", clipboard()[0].name);
    EXPECT_FALSE(clipboard_cut());

    fresh_search();
    without_a_box([&] { EXPECT_EQ(std::vector<int>{1}, right_click_row(1, Quorin_explorerFrame::ID_SEARCH_CUT)); });
    ASSERT_EQ(1u, clipboard().size());
    EXPECT_EQ("/0/HIT2.TXT", clipboard()[0].name);
    EXPECT_TRUE(clipboard_cut());
    EXPECT_EQ("two", read_back(0, "HIT2.TXT")) << "a cut moves nothing before a paste";

    fresh_search();
    const std::string target = pc_dir("target");
    wxTEST_DIALOG(right_click_row(2, Quorin_explorerFrame::idMenuCopyToDisk),
                  ExpectDirDialog(wxString::FromUTF8(target), frame));
    EXPECT_EQ(Lines{"HIT3.TXT"}, pc_names(target));
    EXPECT_EQ("three", pc_content(target + "/HIT3.TXT"));

    // Beside the rows a click points at no match: no menu, whatever is
    // selected, straight after a search and later.
    fresh_search();
    for (bool row_selected : {false, true}) {
        if (row_selected) select_result(1);
        const size_t before = spy.menus.size();
        spy.choose(Quorin_explorerFrame::ID_SEARCH_DELETE);
        without_a_box([&] { right_click(search_results(), below_results(), spy); });
        spy.choose(0);
        EXPECT_EQ(before, spy.menus.size()) << "a menu beside the rows, row selected: " << row_selected;
        EXPECT_EQ("two", read_back(0, "HIT2.TXT"));
        EXPECT_EQ(all, pane_rows());
    }

    // Another row selected before: the click's row is the one deleted.
    fresh_search();
    select_result(2);
    const ExpectBox question(wxYES, "Are you sure want to delete selected file(s)?", "Delete files",
                             wxYES_NO | wxICON_EXCLAMATION);
    wxTEST_DIALOG(right_click_row(0, Quorin_explorerFrame::ID_SEARCH_DELETE), question);
    EXPECT_EQ("<missing>", read_back(0, "HIT1.TXT"));
    EXPECT_EQ((std::vector<std::string>{"0|/0/HIT2.TXT|2", "1|/1/HIT3.TXT|2"}), pane_rows());
    // Straight after a Delete from the pane, its rows built anew.
    wxTEST_DIALOG(right_click_row(1, Quorin_explorerFrame::ID_SEARCH_DELETE), question);
    EXPECT_EQ("<missing>", read_back(1, "HIT3.TXT"));
    EXPECT_EQ("two", read_back(0, "HIT2.TXT"));
    EXPECT_EQ(std::vector<std::string>{"0|/0/HIT2.TXT|2"}, pane_rows());
    without_a_box([&] { right_click_row(0, Quorin_explorerFrame::ID_SEARCH_COPY); });
    ASSERT_EQ(1u, clipboard().size());
    EXPECT_EQ("/0/HIT2.TXT", clipboard()[0].name);
}

TEST_F(SearchTest, CutFromThePaneAndPasteElsewhere) {
    open_drive(5);
    mtools("E.img", "mcopy", 3, "'" + pc_file("MOVE.TXT", "moving") + "' ::MOVE.TXT");
    Query q;
    q.text = "move";
    search(q);
    ASSERT_EQ(1u, pane_rows().size());
    select_result(0);
    pane_command(Quorin_explorerFrame::ID_SEARCH_CUT);
    EXPECT_EQ("", clipboard_folder());
    ASSERT_EQ(1u, clipboard().size());
    EXPECT_EQ("/3/MOVE.TXT", clipboard()[0].name);
    EXPECT_TRUE(clipboard_cut());
    // Nothing moves before the paste.
    EXPECT_NE(std::string::npos, names(3).find("MOVE.TXT"));
    enter_path("/4");
    finish_fill();
    wxKeyEvent paste(wxEVT_KEY_DOWN);
    paste.m_keyCode = 'V';
    paste.SetControlDown(true);
    paste.SetEventObject(browser());
    browser()->GetEventHandler()->ProcessEvent(paste);
    finish_fill();
    EXPECT_NE(std::string::npos, names(4).find("MOVE.TXT"));
    EXPECT_EQ(std::string::npos, names(3).find("MOVE.TXT"));
    // Copy leaves the match where it was.
    pane_command(Quorin_explorerFrame::ID_SEARCH_COPY);
    EXPECT_FALSE(clipboard_cut());
}

// The matches name places on the drive they were found on: opening another
// drive through the drive choice, or failing to, empties the pane, and no
// command of the pane reaches the new drive through them.
TEST_F(SearchTest, AnotherDriveEmptiesThePane) {
    prepare("E.img", 2, kFloppy144);
    prepare("F.img", 2, kFloppy144);
    unprepared("G.img");
    put(0, "README.TXT", "on E", "E.img");
    put(0, "README.TXT", "on F", "F.img");
    start();
    choose("E");
    finish_fill();
    Query q;
    q.text = "readme";
    search(q);
    ASSERT_EQ(std::vector<std::string>{"0|/0/README.TXT|2"}, pane_rows());
    const wxPoint where_the_match_was = result_point(0);
    choose("F");
    finish_fill();
    EXPECT_EQ(std::vector<std::string>{}, pane_rows());
    EXPECT_TRUE(search_vector().empty());
    EXPECT_TRUE(search_results()->IsShown()) << "the pane stays on show, empty";

    const std::string target = pc_dir("target");
    MenuSpy spy(frame);
    for (long id : {Quorin_explorerFrame::ID_SEARCH_DELETE, Quorin_explorerFrame::idMenuCopyToDisk,
                    Quorin_explorerFrame::ID_SEARCH_CUT}) {
        spy.choose(id);
        without_a_box([&] { right_click(search_results(), where_the_match_was, spy); });
        spy.choose(0);
        EXPECT_EQ(0u, spy.menus.size()) << "command " << id;
        EXPECT_EQ("on F", read_back(0, "README.TXT", "F.img")) << "command " << id;
        EXPECT_EQ(Lines{}, pc_names(target)) << "command " << id;
        EXPECT_TRUE(clipboard().empty()) << "command " << id;
    }
    // F's own matches are numbered from 0.
    search(q);
    EXPECT_EQ(std::vector<std::string>{"0|/0/README.TXT|2"}, pane_rows());

    // A drive that does not open empties the pane too; with no drive open a
    // right click beside the matches (there are none) opens nothing and says
    // nothing.
    wxTEST_DIALOG(choose("G"), ExpectBox(wxOK,
                                         "This USB Flash Drive has been Not initially formatted using flash drive "
                                         "formatting tool.Please use flash drive formatting tool",
                                         "Warning"));
    EXPECT_EQ(std::vector<std::string>{}, pane_rows());
    EXPECT_TRUE(search_vector().empty());
    without_a_box([&] { right_click(search_results(), where_the_match_was, spy); });
    EXPECT_EQ(0u, spy.menus.size());
    EXPECT_EQ("on F", read_back(0, "README.TXT", "F.img"));
}
