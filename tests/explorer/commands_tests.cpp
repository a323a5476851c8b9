// The list browser's commands, from the keys and the popup menus: cut, copy
// and paste with the same-entry test and the overwrite question, delete,
// rename, new folder, format one floppy, and the menus themselves.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "FloppyCheck.h"
#include "WxText.h"
#include "commands_support.h"
#include "drive_folder.h"
#include "western_names.h"

namespace {

const char kSameFolder[] = "Source and destination folder is same. Please select a different folder";
const char kDeleteQuestion[] = "Are you sure want to delete selected file(s)?";

ExpectBox same_folder() { return ExpectBox(wxOK, kSameFolder, "Error", wxICON_ERROR); }
ExpectBox delete_question(int answer) {
    return ExpectBox(answer, kDeleteQuestion, "Delete files", wxYES_NO | wxICON_EXCLAMATION);
}

}  // namespace

class Commands : public CommandsFixture {
protected:
    // A drive E: of 4 floppies of 1.44 MB, open in the window at "/".
    void open_four() {
        prepare("E.img", 4, kFloppy144);
        start();
        choose("E");
        finish_fill();
    }

    // Input through the X server, as a user gives it: xdotool with args.
    static void x_input(const std::string& args) { EXPECT_EQ(0, fixtures::run("xdotool " + args)) << args; }

    // Brings the window up and waits until it is on the screen, so that the
    // pointer and the keys meet it as it is now.
    static void raise(wxWindow* window) { ready_for_input(window); }

    // Moves the pointer to a point of a window's client area, then clicks the
    // left button there; keys (such as "ctrl") are held down meanwhile.
    static void left_click(wxWindow* window, wxPoint at, const std::string& held = "") {
        raise(window);
        const wxPoint screen = window->ClientToScreen(at);
        std::string click = "click 1";
        if (!held.empty()) click = "keydown " + held + " click 1 keyup " + held;
        x_input("mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y) + " " + click);
    }

    // Gives the list browser the keyboard, with the pointer resting on it.
    void focus_list() {
        raise(browser());
        const wxPoint screen = browser()->ClientToScreen(wxPoint(browser()->GetClientSize().x / 2, 4));
        x_input("mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y));
        browser()->SetFocus();
        EXPECT_TRUE(pump_until([&] { return browser()->HasFocus(); })) << "the list did not take the keyboard";
    }

    // A point inside row i of the list browser, near the start of its name.
    wxPoint row_point(long row) {
        wxRect rect;
        browser()->GetItemRect(row, rect);
        return wxPoint(rect.x + 10, rect.y + rect.height / 2);
    }
    // A point of the list browser where no row lies.
    wxPoint empty_space() { return wxPoint(browser()->GetClientSize().x - 20, browser()->GetClientSize().y - 20); }

    // Starts the label edit of the selected row with F2 and, unless text is
    // empty, types text over the name.
    void start_edit(const std::string& text) {
        focus_list();
        x_input("key F2");
        ASSERT_TRUE(pump_until([&] { return browser()->GetEditControl() != nullptr; })) << "F2 started no edit";
        if (text.empty()) return;
        x_input("key ctrl+a");
        x_input("type --delay 10 '" + text + "'");
        EXPECT_TRUE(pump_until([&] {
            wxTextCtrl* edit = browser()->GetEditControl();
            return edit && u8(edit->GetValue()) == text;
        })) << "the edit does not hold " << text;
    }
    // Waits until the label edit has ended.
    void edit_ended() {
        EXPECT_TRUE(pump_until([&] { return browser()->GetEditControl() == nullptr; })) << "the edit goes on";
    }

    // Marks the rows shown now, so that a re-read is told by rows without
    // the mark.
    void mark_rows() {
        for (long i = 0; i < browser()->GetItemCount(); ++i) browser()->SetItemData(i, kMark);
    }
    bool rows_marked() {
        for (long i = 0; i < browser()->GetItemCount(); ++i)
            if (browser()->GetItemData(i) == kMark) return true;
        return false;
    }
    // Waits until the marked rows have been read anew and the fill has ended.
    void reread() {
        EXPECT_TRUE(pump_until([&] { return !rows_marked(); })) << "the list was not read again";
        finish_fill();
    }

    // Cuts (keys "ctrl+x") or copies ("ctrl+c") the selected rows with the
    // keys, through the X server, and waits until the clipboard holds them.
    void take_with_keys(const char* keys) {
        browser()->ClearClipboard();
        const size_t selected = static_cast<size_t>(browser()->GetSelectedItemCount());
        focus_list();
        x_input(std::string("key ") + keys);
        EXPECT_TRUE(pump_until([&] { return clipboard().size() == selected && selected > 0; }))
            << keys << " took " << clipboard().size() << " entries, not " << selected;
    }
    // Pastes with Ctrl+V through the X server and waits until the paste has
    // read the folder on show again (which must have rows to tell it by).
    void paste_with_keys() {
        focus_list();
        EXPECT_GT(browser()->GetItemCount(), 0) << "no rows to tell the paste's re-read by";
        mark_rows();
        x_input("key ctrl+v");
        reread();
    }

    static constexpr wxUIntPtr kMark = 0x5eed;
};

TEST_F(Commands, PastingWhereTheEntriesLieIsRefused) {
    open_four();
    put(0, "a.txt", "a");
    mtools("E.img", "mmd", 0, "::/d ::/d/inner");
    go("/0");
    // A file copied and pasted in its own folder.
    select_names({"a.txt"});
    press('C', true);
    EXPECT_EQ("/0", clipboard_folder());
    EXPECT_FALSE(clipboard_cut());
    select_names({});
    wxTEST_DIALOG(press('V', true), same_folder());
    // The same with one selected folder that is the clipboard's folder
    // itself: pasting d into d, or below it, never starts.
    select_names({"d"});
    press('C', true);
    select_names({"d"});
    wxTEST_DIALOG(press('V', true), same_folder());
    go("/0/d");
    select_names({"inner"});
    wxTEST_DIALOG(press('V', true), same_folder());
    EXPECT_EQ((Lines{"inner/"}), floppy_names(0, "d"));
    EXPECT_EQ((Lines{}), floppy_names(0, "d/inner"));
    EXPECT_EQ((Lines{"a.txt", "d/"}), floppy_names(0, ""));
}

TEST_F(Commands, ACutPastedOntoItselfByAnotherSpellingKeepsTheFile) {
    open_four();
    put(3, "a.txt", "the only copy");
    mtools("E.img", "mmd", 3, "'::/Long folder name'");
    put(3, "Long folder name/b.txt", "b");
    // A search result, cut and pasted into the folder it lies in.
    go("/3");
    browser()->SetClipboard({FILEINFO{"/3/a.txt", false}}, true);
    wxTEST_DIALOG(press('V', true), same_folder());
    EXPECT_EQ("the only copy", read_back(3, "a.txt"));
    // Cut in /3, pasted in /03: the same floppy by another number.
    go("/3");
    select_names({"a.txt"});
    press('X', true);
    go("/03");
    wxTEST_DIALOG(press('V', true), same_folder());
    EXPECT_EQ("the only copy", read_back(3, "a.txt"));
    // Cut in the folder by its long name, pasted into it by its 8.3 alias.
    go("/3/Long folder name");
    select_names({"b.txt"});
    press('X', true);
    go("/3/LONGFO~1");
    wxTEST_DIALOG(press('V', true), same_folder());
    EXPECT_EQ("b", read_back(3, "Long folder name/b.txt"));
}

// A cut file pasted onto a file of its name: the answer to the overwrite
// question, and whether the copy can be made, decide what is left where.
// Each case has its own pair of floppies, source 2k and destination 2k+1.
TEST_F(Commands, ACutPastedOntoAFileInTheWay) {
    const std::string big = text_of_pattern(300000);
    // A file's content in few words: the big one, or a short text as it is.
    auto what = [&](const std::string& content) {
        if (content == big) return std::string("the 300000 bytes");
        return content.size() <= 64 ? content : std::to_string(content.size()) + " other bytes";
    };
    struct Case {
        const char* why;
        bool fill_destination;  // the destination floppy has no byte free
        int answer;             // to the overwrite question
        bool full_box;          // the copy fails for want of space
        bool source_stays;
        bool destination_replaced;
    };
    const Case cases[] = {
        {"No: nothing is copied and nothing deleted", false, wxNO, false, true, false},
        {"Yes: the destination is replaced, then the source deleted", false, wxYES, false, false, true},
        {"Yes onto a full floppy: the copy fails, so the source stays", true, wxYES, true, true, false},
    };
    prepare("E.img", 2 * std::size(cases), kFloppy720);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const int source = static_cast<int>(2 * k), destination = source + 1;
        put(source, "a.txt", big);
        put(destination, "a.txt", "small");
        if (cases[k].fill_destination) {
            put(destination, "fill.bin", text_of_pattern(mtools_free_bytes("E.img", destination), 2));
            ASSERT_EQ(0u, mtools_free_bytes("E.img", destination));
        }
    }
    start();
    choose("E");
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.why);
        const int source = static_cast<int>(2 * k), destination = source + 1;
        go("/" + std::to_string(source));
        select_names({"a.txt"});
        press('X', true);
        go("/" + std::to_string(destination));
        const ExpectBox question(c.answer,
                                 "File \"/" + std::to_string(source) + "/a.txt\" already exists. Do you want to overwrite it?",
                                 "Warning", wxYES_NO | wxICON_EXCLAMATION);
        if (c.full_box) {
            wxTEST_DIALOG(press('V', true), question,
                          ExpectBox(wxOK, "Not enough space to write all data to floppy", "Error", wxICON_ERROR));
        } else {
            wxTEST_DIALOG(press('V', true), question);
        }
        EXPECT_EQ(c.source_stays ? "the 300000 bytes" : "<missing>", what(read_back(source, "a.txt")));
        EXPECT_EQ(c.destination_replaced ? "the 300000 bytes" : "small", what(read_back(destination, "a.txt")));
        finish_fill();
        EXPECT_EQ(c.fill_destination ? (Lines{"a.txt", "fill.bin"}) : (Lines{"a.txt"}), row_names());
        EXPECT_TRUE(clipboard_cut());
    }
}

// A folder's question says "Folder": a file of the folder's name is in the way.
TEST_F(Commands, TheOverwriteQuestionForAFolderSaysFolder) {
    open_four();
    mtools("E.img", "mmd", 0, "::/d");
    put(2, "d", "a file named d");
    go("/0");
    select_names({"d"});
    press('C', true);
    go("/2");
    wxTEST_DIALOG(press('V', true), ExpectBox(wxNO, "Folder \"/0/d\" already exists. Do you want to overwrite it?",
                                              "Warning", wxYES_NO | wxICON_EXCLAMATION));
    EXPECT_EQ("a file named d", read_back(2, "d"));
}

// A cut file whose name meets a file in the destination only through that
// file's 8.3 alias: the question names the file that would be replaced, as
// the list shows it. A name that differs only in case is the same name, and
// the question names the source. Each case has its own floppy, with the file
// to cut in its folder dos.
TEST_F(Commands, TheOverwriteQuestionNamesTheEntryAnAliasWouldReplace) {
    struct Case {
        const char* why;
        const char* in_the_way;  // in the floppy's root
        const char* cut;         // in dos
        bool alias;              // the question names the entry in the way
        int answer;
    };
    const Case cases[] = {
        {"the alias of a long name, No", "Long File Name.txt", "LONGFI~1.TXT", true, wxNO},
        {"the alias of a long name, Yes", "Long File Name.txt", "LONGFI~1.TXT", true, wxYES},
        {"the same name in other letters", "A.TXT", "a.txt", false, wxNO},
    };
    prepare("E.img", std::size(cases), kFloppy720);
    for (size_t n = 0; n < std::size(cases); ++n) {
        const int floppy = static_cast<int>(n);
        put(floppy, cases[n].in_the_way, "in the way");
        mtools("E.img", "mmd", floppy, "::/dos");
        put(floppy, std::string("dos/") + cases[n].cut, "cut");
    }
    start();
    choose("E");
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.why);
        const int floppy = static_cast<int>(n);
        const std::string root = "/" + std::to_string(floppy);
        go(root + "/dos");
        ASSERT_EQ((Lines{"..", c.cut}), row_names());
        select_names({c.cut});
        take_with_keys("ctrl+x");
        go(root);
        ASSERT_EQ((Lines{c.in_the_way, "dos"}), row_names());
        const std::string named = c.alias ? root + "/" + c.in_the_way : root + "/dos/" + c.cut;
        wxTEST_DIALOG(paste_with_keys(),
                      ExpectBox(c.answer, "File \"" + named + "\" already exists. Do you want to overwrite it?",
                                "Warning", wxYES_NO | wxICON_EXCLAMATION));
        const bool replaced = c.answer == wxYES;
        EXPECT_EQ(replaced ? "cut" : "in the way", read_back(floppy, c.in_the_way));
        EXPECT_EQ(replaced ? Lines{} : Lines{c.cut}, floppy_names(floppy, "dos"));
        EXPECT_EQ((Lines{c.in_the_way, "dos/"}), floppy_names(floppy, ""));
        EXPECT_EQ((Lines{c.in_the_way, "dos"}), row_names());
    }
}

TEST_F(Commands, ACutPastedTwiceFindsItsSourcesGoneAndCreatesNothing) {
    open_four();
    put(0, "a.txt", "a");
    put(0, "b.txt", "b");
    mtools("E.img", "mmd", 0, "::/d");
    go("/0");
    select_names({"a.txt", "b.txt", "d"});
    press('X', true);
    go("/1");
    press('V', true);
    EXPECT_EQ((Lines{"a.txt", "b.txt", "d/"}), floppy_names(1, ""));
    EXPECT_EQ(Lines{}, floppy_names(0, ""));
    go("/2");
    // The library sets no text for these failures: the boxes name what failed.
    wxTEST_DIALOG(press('V', true),
                  ExpectBox(wxOK, "Could not copy \"/0/a.txt\" to \"/2/a.txt\"", "Error", wxICON_ERROR),
                  ExpectBox(wxOK, "Could not copy \"/0/b.txt\" to \"/2/b.txt\"", "Error", wxICON_ERROR),
                  ExpectBox(wxOK, "Could not copy \"/0/d\": the folder is not there", "Error", wxICON_ERROR));
    EXPECT_EQ(Lines{}, floppy_names(2, ""));
    EXPECT_EQ(3u, clipboard().size()) << "a paste leaves the clipboard as it is";
    EXPECT_TRUE(clipboard_cut());
}

TEST_F(Commands, AFailedCopyRemovesOnlyWhatItCreated) {
    prepare("E.img", 2, kFloppy720);
    put(0, "a.txt", "a");
    put(0, "big.bin", text_of_pattern(500000));
    mtools("E.img", "mmd", 1, "::/a.txt");  // a folder in the way of the file a.txt
    put(1, "filler.bin", text_of_pattern(400000));
    start();
    choose("E");
    go("/0");
    select_names({"a.txt", "big.bin"});
    press('C', true);
    go("/1");
    // The folder was there before the paste: it stays. The big file does
    // not fit: what the attempt made of it is removed.
    wxTEST_DIALOG(press('V', true),
                  ExpectBox(wxOK, "Could not copy \"/0/a.txt\" to \"/1/a.txt\"", "Error", wxICON_ERROR),
                  ExpectBox(wxOK, "Not enough space to write all data to floppy", "Error", wxICON_ERROR));
    EXPECT_EQ((Lines{"a.txt/", "filler.bin"}), floppy_names(1, ""));
}

// A folder paste that cannot copy everything: the files it copied are whole,
// nothing is left of the others (no empty file), its box says what was not
// copied in the library's words, and a cut keeps its source. /s/tree holds
// a.bin, b.bin and c.bin of 200 000 bytes each, then sub/ with three files;
// it is pasted into floppy d, which holds a folder tree already. Each case
// has its own pair of floppies.
TEST_F(Commands, AFolderPasteThatCannotCopyEverythingSaysWhatItLeftOut) {
    const std::string out_of_space = "/tree/c.bin: not enough space on the floppy";
    const std::string blocked = "/tree/sub: a file of that name is in the way";
    struct Case {
        const char* why;
        bool sub_in_the_way;  // floppy d's tree holds a file named sub
        bool cut;
        Lines pasted;         // what d's tree holds afterwards
    };
    const Lines three{"a.bin", "b.bin", "c.bin"};
    const Case cases[] = {
        {"floppy d has room for two of the big files", false, false, {"a.bin", "b.bin", "sub/"}},
        {"the same, cut", false, true, {"a.bin", "b.bin", "sub/"}},
        {"a file sub stands where the folder sub must go", true, false, {"a.bin", "b.bin", "c.bin", "sub"}},
        {"the same, cut", true, true, {"a.bin", "b.bin", "c.bin", "sub"}},
    };
    prepare("E.img", 2 * std::size(cases), kFloppy720);
    auto big = [](const std::string& name) { return text_of_pattern(200000, static_cast<uint32_t>(name[0])); };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const int s = static_cast<int>(2 * k), d = s + 1;
        mtools("E.img", "mmd", s, "::/tree ::/tree/sub");
        for (const std::string& name : three) put(s, "tree/" + name, big(name));
        for (const char* name : {"x.txt", "y.txt", "z.txt"}) put(s, std::string("tree/sub/") + name, name);
        mtools("E.img", "mmd", d, "::/tree");
        if (cases[k].sub_in_the_way) {
            put(d, "tree/sub", "a file named sub");
        } else {
            // Room for the folder's entries, a.bin and b.bin, not for c.bin.
            put(d, "filler.bin", text_of_pattern(mtools_free_bytes("E.img", d) - 450 * 1024));
        }
    }
    start();
    choose("E");
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.why);
        const int s = static_cast<int>(2 * k), d = s + 1;
        const std::string source = "/" + std::to_string(s);
        go(source);
        select_names({"tree"});
        take_with_keys(c.cut ? "ctrl+x" : "ctrl+c");
        go("/" + std::to_string(d));
        const std::string text = "Could not copy everything in \"" + source + "/tree\". Not copied:\n" + source +
                                 (c.sub_in_the_way ? blocked : out_of_space);
        wxTEST_DIALOG(paste_with_keys(), ExpectBox(wxOK, text, "Error", wxICON_ERROR));
        EXPECT_EQ(c.pasted, floppy_names(d, "tree"));
        for (const std::string& name : c.pasted) {
            if (name.back() == '/' || name == "sub") continue;
            EXPECT_TRUE(read_back(d, "tree/" + name) == big(name)) << name << " is not whole";
        }
        if (c.sub_in_the_way) {
            EXPECT_EQ("a file named sub", read_back(d, "tree/sub"));
        } else {
            EXPECT_EQ((Lines{"x.txt", "y.txt", "z.txt"}), floppy_names(d, "tree/sub"));
        }
        // The source is as it was.
        EXPECT_EQ((Lines{"a.bin", "b.bin", "c.bin", "sub/"}), floppy_names(s, "tree"));
        EXPECT_EQ((Lines{"x.txt", "y.txt", "z.txt"}), floppy_names(s, "tree/sub"));
        for (const std::string& name : three) EXPECT_TRUE(read_back(s, "tree/" + name) == big(name)) << name;
    }
}

TEST_F(Commands, CopyingAFloppyAtTheTopMakesAFolderOfItAndCuttingItCannotDeleteTheRoot) {
    open_four();
    put(3, "f.txt", "f");
    mtools("E.img", "mmd", 3, "::/sub");
    put(3, "sub/g.txt", "g");
    go("/");
    select_names({"3"});
    press('C', true);
    EXPECT_EQ("/", clipboard_folder());
    go("/0");
    press('V', true);
    EXPECT_EQ((Lines{"f.txt", "sub/"}), floppy_names(0, "3"));
    EXPECT_EQ("g", read_back(0, "3/sub/g.txt"));
    // A floppy pasted into itself, or into a folder of it.
    go("/3");
    wxTEST_DIALOG(press('V', true), same_folder());
    select_names({"sub"});
    wxTEST_DIALOG(press('V', true), same_folder());
    EXPECT_EQ((Lines{"f.txt", "sub/"}), floppy_names(3, ""));
    // Ctrl+V at "/" with a floppy selected pastes into that floppy's root.
    go("/");
    select_names({"3"});
    press('X', true);
    select_names({"2"});
    wxTEST_DIALOG(press('V', true),
                  ExpectBox(wxOK, "Could not delete \"//3\"", "Error", wxICON_ERROR));
    EXPECT_EQ((Lines{"f.txt", "sub/"}), floppy_names(2, "3"));
    EXPECT_EQ((Lines{"f.txt", "sub/"}), floppy_names(3, ""));
}

TEST_F(Commands, MovingAFolderThatHoldsFilesCopiesItAndSaysTheSourceStays) {
    open_four();
    mtools("E.img", "mmd", 0, "::/d");
    put(0, "d/a.txt", "a");
    go("/0");
    select_names({"d"});
    press('X', true);
    go("/1");
    wxTEST_DIALOG(press('V', true), ExpectBox(wxOK, "Could not delete \"/0/d\"", "Error", wxICON_ERROR));
    EXPECT_EQ("a", read_back(1, "d/a.txt"));
    EXPECT_EQ("a", read_back(0, "d/a.txt"));
}

TEST_F(Commands, TwoSelectedEntriesOneAFolderPasteIntoTheFolderOnShow) {
    open_four();
    put(0, "a.txt", "a");
    mtools("E.img", "mmd", 1, "::/d");
    put(1, "e.txt", "e");
    go("/0");
    select_names({"a.txt"});
    press('C', true);
    go("/1");
    select_names({"d", "e.txt"});
    press('V', true);
    EXPECT_EQ((Lines{"a.txt", "d/", "e.txt"}), floppy_names(1, ""));
    // One selected folder is the target.
    select_names({"d"});
    press('V', true);
    EXPECT_EQ((Lines{"a.txt"}), floppy_names(1, "d"));
}

TEST_F(Commands, DeleteAtTheTopDoesNothingAndSelectAllLeavesDotDotOut) {
    open_four();
    go("/");
    select_names({"1"});
    press(WXK_DELETE);  // no question at all
    press(WXK_F2);
    EXPECT_FALSE(browser()->GetEditControl()) << "no label edit at the floppy list";
    popup(wxListBrowser::ID_POPUP_DELETE);
    finish_fill();
    EXPECT_EQ((Lines{"0", "1", "2", "3"}), row_names());

    mtools("E.img", "mmd", 1, "::/d ::/d/e");
    put(1, "d/a.txt", "a");
    put(1, "d/e/b.txt", "b");
    go("/1/d/e");
    ASSERT_EQ((Lines{"..", "b.txt"}), row_names());
    tool("Select all");
    EXPECT_EQ(2, browser()->GetSelectedItemCount()) << "the row .. is highlighted too";
    wxTEST_DIALOG(press(WXK_DELETE), delete_question(wxYES));
    finish_fill();
    EXPECT_EQ(Lines{".."}, row_names());
    EXPECT_EQ((Lines{"a.txt", "e/"}), floppy_names(1, "d"));
    // Copying ".." to the PC copies nothing at all.
    tool("Select all");
    std::string pc = pc_dir("pc");
    wxTEST_DIALOG(tool("Copy to HDD..."), ExpectBox(wxOK, "Select some files first", "Error", wxOK | wxCENTRE));
    EXPECT_EQ(Lines{}, pc_names(pc));
}

TEST_F(Commands, TheSecondOfThreeDeletesFailingEndsTheCommand) {
    open_four();
    put(1, "a.txt", "a");
    mtools("E.img", "mmd", 1, "::/b");
    put(1, "b/inside.txt", "i");
    put(1, "c.txt", "c");
    go("/1");
    ASSERT_EQ((Lines{"a.txt", "b", "c.txt"}), row_names());
    select_names({"a.txt", "b", "c.txt"});
    wxTEST_DIALOG(press(WXK_DELETE), delete_question(wxYES),
                  ExpectBox(wxOK, "Could not delete file", "Error", wxICON_ERROR));
    EXPECT_EQ((Lines{"b/", "c.txt"}), floppy_names(1, ""));
    EXPECT_EQ((Lines{"a.txt", "b", "c.txt"}), row_names()) << "not read again until the next re-read";
    // No to the question deletes nothing; the menu re-reads in any case.
    select_names({"c.txt"});
    wxTEST_DIALOG(popup(wxListBrowser::ID_POPUP_DELETE), delete_question(wxNO));
    finish_fill();
    EXPECT_EQ((Lines{"b", "c.txt"}), row_names());
}

TEST_F(Commands, RenamingByTheLabel) {
    open_four();
    put(1, "a.txt", "a");
    mtools("E.img", "mmd", 1, "::/d");
    put(1, "d/x.txt", "x");
    go("/1");
    select_names({"a.txt"});
    // The same name, an empty one, or an edit cancelled with Escape,
    // whatever label it carries: nothing happens.
    end_edit("a.txt");
    end_edit("");
    end_edit("escaped.txt", true);
    EXPECT_EQ((Lines{"a.txt", "d/"}), floppy_names(1, ""));
    mark_rows();
    end_edit("b.txt");
    reread();
    EXPECT_EQ((Lines{"d", "b.txt"}), row_names()) << "the new name takes a new place in the folder";
    EXPECT_EQ("a", read_back(1, "b.txt"));
    // A new name is a name: one with a separator would move the entry into
    // a folder.
    for (const char* moving : {"d/moved.txt", "d\\moved.txt", "/moved.txt", "../moved.txt"}) {
        SCOPED_TRACE(moving);
        select_names({"b.txt"});
        wxTEST_DIALOG(end_edit(moving), ExpectBox(wxOK, "Could not rename file", "Error", wxICON_ERROR));
        EXPECT_EQ((Lines{"b.txt", "d/"}), floppy_names(1, ""));
        EXPECT_EQ((Lines{"x.txt"}), floppy_names(1, "d"));
    }
    // In a folder the new name is a path from the floppy's root.
    go("/1/d");
    select_names({"x.txt"});
    mark_rows();
    end_edit("y.txt");
    reread();
    EXPECT_EQ((Lines{"..", "y.txt"}), row_names());
    EXPECT_EQ((Lines{"y.txt"}), floppy_names(1, "d"));
    // A name in use already.
    put(1, "d/z.txt", "z");
    go("/1/d");
    select_names({"y.txt"});
    wxTEST_DIALOG(end_edit("z.txt"), ExpectBox(wxOK, "Could not rename file", "Error", wxICON_ERROR));
    // ".." and the floppies are not renamed.
    select_names({".."});
    wxTEST_DIALOG(end_edit("up"), ExpectBox(wxOK, "Could not rename file", "Error", wxICON_ERROR));
    go("/");
    select_names({"1"});
    wxTEST_DIALOG(end_edit("9"), ExpectBox(wxOK, "Could not rename file", "Error", wxICON_ERROR));
    select_names({});
    wxTEST_DIALOG(end_edit("9"), ExpectBox(wxOK, "No file selected", "Error", wxICON_ERROR));
    // F2 starts the edit of the first selected row.
    go("/1");
    select_names({"d"});
    press(WXK_F2);
    ASSERT_TRUE(browser()->GetEditControl());
    EXPECT_EQ("d", u8(browser()->GetEditControl()->GetValue()));
    browser()->EndEditLabel(true);
}

// Each way a user ends a label edit: one of a.txt, b.txt and c.txt gets
// zzz.txt typed over its name. Whatever the edit's end does to the selection
// and the focus, the entry renamed is the one edited, and the list is read
// again once the toolkit has finished with the edit.
TEST_F(Commands, ARenameEndedAnyWayRenamesTheEditedEntryAndReadsTheListAgain) {
    enum class End { enter, escape, other_row, path_box, empty_space };
    struct Case {
        const char* how;
        const char* edited;
        End end;
        bool renamed;
    };
    const Case cases[] = {
        {"Enter", "a.txt", End::enter, true},
        {"Escape cancels the edit", "a.txt", End::escape, false},
        // A plain click ends the edit before the selection moves; a Ctrl+click
        // adds its row to the selection first, so that the first selected row
        // is another than the edited one when the edit ends.
        {"a Ctrl+click on the row of a.txt, which joins the selection before the edit ends", "c.txt",
         End::other_row, true},
        {"a click on the path box, which takes the focus", "a.txt", End::path_box, true},
        {"a click in the list where no row lies", "a.txt", End::empty_space, true},
    };
    prepare("E.img", 5, kFloppy720);
    for (int n = 0; n < 5; ++n)
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) put(n, name, std::string("content of ") + name);
    start();
    choose("E");
    int floppy = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const int n = floppy++;
        go("/" + std::to_string(n));
        ASSERT_EQ((Lines{"a.txt", "b.txt", "c.txt"}), row_names());
        select_names({c.edited});
        start_edit("zzz.txt");
        mark_rows();
        switch (c.end) {
        case End::enter: x_input("key Return"); break;
        case End::escape: x_input("key Escape"); break;
        case End::other_row: left_click(browser(), row_point(0), "ctrl"); break;
        case End::path_box: left_click(path_box(), wxPoint(path_box()->GetClientSize().x / 2, 5)); break;
        case End::empty_space: left_click(browser(), empty_space()); break;
        }
        edit_ended();
        if (c.renamed) {
            reread();
            // The others keep their names and contents; the new name comes last.
            Lines others;
            for (const char* name : {"a.txt", "b.txt", "c.txt"})
                if (std::string(name) != c.edited) others.push_back(name);
            Lines now = others;
            now.push_back("zzz.txt");
            EXPECT_EQ(now, floppy_names(n, ""));
            EXPECT_EQ(std::string("content of ") + c.edited, read_back(n, "zzz.txt"));
            for (const std::string& name : others) EXPECT_EQ("content of " + name, read_back(n, name));
            EXPECT_EQ(now, row_names()) << "the list shows the folder as it is now";
        } else {
            pump_events(std::chrono::milliseconds(0));
            EXPECT_TRUE(rows_marked()) << "nothing to read again";
            EXPECT_EQ((Lines{"a.txt", "b.txt", "c.txt"}), floppy_names(n, ""));
            EXPECT_EQ((Lines{"a.txt", "b.txt", "c.txt"}), row_names());
        }
        EXPECT_EQ("/" + std::to_string(n), current_path());
        // The window still answers: the next command works in it.
        select_names({"b.txt"});
        press('C', true);
        ASSERT_EQ(1u, clipboard().size());
        EXPECT_EQ("b.txt", clipboard()[0].name);
    }
}

// A new name the library refuses (one in use, "..", characters no floppy
// name may hold, one too long) leaves the row with the entry's own name, so
// no two rows read alike and a command on the row acts on its own entry.
TEST_F(Commands, ARefusedRenamePutsTheEntrysOwnNameBackOnItsRow) {
    prepare("E.img", 1, kFloppy720);
    put(0, "a.txt", "a");
    put(0, "b.txt", "b");
    start();
    choose("E");
    go("/0");
    for (const std::string& name : {std::string("b.txt"), std::string(".."), std::string("a:b.txt"),
                                    std::string("q*?.txt"), std::string(300, 'n')}) {
        SCOPED_TRACE(name.substr(0, 12));
        select_names({"a.txt"});
        start_edit(name);
        wxTEST_DIALOG(
            {
                x_input("key Return");
                edit_ended();
            },
            ExpectBox(wxOK, "Could not rename file", "Error", wxICON_ERROR));
        pump_events(std::chrono::milliseconds(0));
        EXPECT_EQ((Lines{"a.txt", "b.txt"}), row_names());
        EXPECT_EQ((Lines{"a.txt", "b.txt"}), floppy_names(0, ""));
    }
    // Delete on the row deletes its own entry.
    select_names({"a.txt"});
    wxTEST_DIALOG(press(WXK_DELETE), delete_question(wxYES));
    finish_fill();
    EXPECT_EQ((Lines{"b.txt"}), floppy_names(0, ""));
    EXPECT_EQ("b", read_back(0, "b.txt"));
}

// A change of view, or any other reading of the list, while a rename is
// open ends the edit as Escape does: no edit box is left over another row,
// and nothing is renamed.
TEST_F(Commands, AViewChangeDuringARenameEndsTheEdit) {
    prepare("E.img", 1, kFloppy720);
    put(0, "a.txt", "a");
    put(0, "b.txt", "b");
    start();
    choose("E");
    go("/0");
    for (const char* view : {"Icons", "List"}) {
        SCOPED_TRACE(view);
        select_names({"a.txt"});
        start_edit("zzz.txt");
        // Through the menu bar from the keyboard, the edit keeping the focus.
        x_input(std::string("key F10 Right Right Right Down ") + (std::string(view) == "List" ? "Down " : "") +
                "Return");
        edit_ended();
        finish_fill();
        EXPECT_EQ(std::string(view) == "List", browser()->IsReportView());
        EXPECT_EQ((Lines{"a.txt", "b.txt"}), row_names());
        EXPECT_EQ((Lines{"a.txt", "b.txt"}), floppy_names(0, ""));
    }
}

// The list is read again after a rename once the toolkit is done with the
// edit; by then the list may show another folder, or the window may be gone.
TEST_F(Commands, TheReReadAfterARenameIsLeftOutWhenTheFolderOrTheWindowHasGone) {
    open_four();
    put(1, "a.txt", "a");
    put(2, "b.txt", "b");
    go("/1");
    select_names({"a.txt"});
    end_edit("c.txt");
    go("/2");
    mark_rows();
    pump_events(std::chrono::milliseconds(0));
    EXPECT_TRUE(rows_marked()) << "the folder now on show is not read again";
    EXPECT_EQ("/2", current_path());
    EXPECT_EQ(Lines{"b.txt"}, row_names());
    EXPECT_EQ("a", read_back(1, "c.txt"));
    // The window closed right after the edit.
    select_names({"b.txt"});
    end_edit("d.txt");
    frame->Destroy();
    wxTheApp->ProcessIdle();
    frame = nullptr;
    pump_events(std::chrono::milliseconds(0));
    EXPECT_EQ("b", read_back(2, "d.txt"));
}

// A floppy name with a byte that has no meaning in the library's code page
// (written by a Western PC: CAF and E acute in cp850) shows as a stand-in;
// an edit that leaves the stand-in as it is renames nothing.
TEST_F(Commands, AnEditThatKeepsTheShownStandInRenamesNothing) {
    prepare("E.img", 1, kFloppy720);
    put(0, "CAFE.TXT", "cafe");
    const std::string image = folder.file("E.img");
    const std::string at = mtools_image("E.img", 0);
    const uint64_t offset = std::stoull(at.substr(at.find("@@") + 2));
    // The name's fourth letter becomes the byte 0x90; the root folder lies
    // in the floppy's first 16 KiB.
    auto find_entry = [&](uint8_t fourth) {
        std::vector<uint8_t> bytes = fixtures::read_bytes(image, offset, 16384);
        const std::vector<uint8_t> entry{'C', 'A', 'F', fourth, ' ', ' ', ' ', ' ', 'T', 'X', 'T'};
        auto found = std::search(bytes.begin(), bytes.end(), entry.begin(), entry.end());
        return found == bytes.end() ? int64_t(-1) : int64_t(found - bytes.begin());
    };
    const int64_t entry = find_entry('E');
    ASSERT_NE(-1, entry) << "mcopy wrote no short name CAFE.TXT";
    fixtures::write_bytes(image, offset + entry + 3, {0x90});
    start();
    choose("E");
    go("/0");
    ASSERT_EQ(Lines{"CAF%90.TXT"}, row_names());
    select_names({"CAF%90.TXT"});
    start_edit("");
    x_input("key Return");
    edit_ended();
    pump_events(std::chrono::milliseconds(0));
    EXPECT_EQ(entry, find_entry(0x90)) << "the entry keeps its own name";
    finish_fill();
    EXPECT_EQ(Lines{"CAF%90.TXT"}, row_names());
}

// Every name a Western PC wrote is one the list's commands can act on: each
// folder opens with Enter, the tree follows it, and a menu command reads it
// again; the entries paste onto another floppy as they are, a stand-in is
// renamed, and one delete takes every file.
TEST_F(Commands, WesternNamesOpenPasteRenameAndDelete) {
    open_four();
    Lines rows_expected, files_shown;
    for (const WesternName& w : western_files()) {
        put(0, w.pc, w.pc);
        rows_expected.push_back(std::string(w.shown) + "|2|" + std::to_string(std::string(w.pc).size()) + " bytes");
        files_shown.push_back(w.shown);
    }
    for (const WesternName& w : western_folders()) {
        mtools("E.img", "mmd", 0, std::string("'::/") + w.pc + "'");
        put(0, std::string(w.pc) + "/in.txt", w.pc);
        rows_expected.push_back(std::string(w.shown) + "|0|");
    }
    const Lines on_floppy = floppy_names(0, "");
    ASSERT_EQ(western_files().size() + western_folders().size(), on_floppy.size());
    go("/0");
    ASSERT_EQ(rows_expected, rows()) << "each name readable, each file with its size";

    // Each folder opens, and Backspace leads back.
    for (size_t k = 0; k < western_folders().size(); ++k) {
        const WesternName& w = western_folders()[k];
        SCOPED_TRACE(w.pc);
        const long row = static_cast<long>(western_files().size() + k);
        ASSERT_EQ(w.shown, u8(browser()->GetItemText(row)));
        browser()->EnsureVisible(row);
        raise(browser());
        ASSERT_TRUE(wxRect(browser()->GetClientSize()).Contains(row_point(row))) << "the row is not in view";
        left_click(browser(), row_point(row));
        ASSERT_TRUE(pump_until([&] {
            return browser()->GetSelectedItemCount() == 1 &&
                   browser()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) == row;
        })) << "the click did not select the folder";
        x_input("key Return");
        ASSERT_TRUE(pump_until([&] { return current_path() != "/0"; })) << "Enter opened nothing";
        finish_fill();
        EXPECT_EQ(u8(wx_from_system(current_path())), u8(path_box()->GetValue()));
        EXPECT_EQ((Lines{"..|0|", "in.txt|2|" + std::to_string(std::string(w.pc).size()) + " bytes"}), rows());
        // A key brings the tree to the folder on show, which it opens.
        focus_list();
        const std::string open_item = std::string("    ") + w.shown + "|0|-";
        x_input("key ctrl+c");
        EXPECT_TRUE(pump_until([&] {
            const Lines tree = tree_lines();
            return std::find(tree.begin(), tree.end(), open_item) != tree.end();
        })) << "the tree does not show the folder open: " << testing::PrintToString(tree_lines());
        const Lines tree = tree_lines();
        const auto item = std::find(tree.begin(), tree.end(), open_item);
        ASSERT_NE(tree.end(), item);
        ASSERT_NE(tree.end(), item + 1);
        EXPECT_EQ("      in.txt|2", item[1]);
        // New folder from the background menu, and the folder read again.
        MenuSpy spy(browser());
        select_names({});
        mark_rows();
        spy.choose(wxListBrowser::ID_POPUP_NEW_FOLDER);
        right_click(browser(), empty_space(), spy);
        reread();
        const Lines with_new_dir{"..|0|", "in.txt|2|" + std::to_string(std::string(w.pc).size()) + " bytes",
                                 "new_dir|0|"};
        EXPECT_EQ(with_new_dir, rows());
        // Enter in the path box, which shows the folder by its stand-in: a
        // path below the folder opens, and the folder's own text leads back.
        const std::string folder = current_path();
        path_box()->SetValue(wx_from_system(folder) + "/new_dir");
        left_click(path_box(), wxPoint(path_box()->GetClientSize().x / 2, 5));
        x_input("key Return");
        ASSERT_TRUE(pump_until([&] { return current_path() == folder + "/new_dir"; }))
            << "Enter in the path box did not open new_dir";
        finish_fill();
        path_box()->SetValue(wx_from_system(folder));
        x_input("key Return");
        ASSERT_TRUE(pump_until([&] { return current_path() == folder; })) << "Enter in the path box did not lead back";
        finish_fill();
        EXPECT_EQ(with_new_dir, rows());
        focus_list();
        x_input("key BackSpace");
        ASSERT_TRUE(pump_until([&] { return current_path() == "/0"; })) << "Backspace did not lead back";
        finish_fill();
    }

    // Copied and pasted onto floppy 1: the same names there.
    tool("Select all");
    focus_list();
    x_input("key ctrl+c");
    ASSERT_TRUE(pump_until([&] { return clipboard().size() == on_floppy.size(); })) << "Ctrl+C took no entries";
    go("/1");
    focus_list();
    x_input("key ctrl+v");
    ASSERT_TRUE(pump_until([&] { return listing().size() == on_floppy.size(); })) << "nothing was pasted";
    finish_fill();
    EXPECT_EQ(rows_expected, rows());
    // Every file whole, as mtools reads them back.
    const Lines pasted = floppy_names(1, "");
    ASSERT_EQ(on_floppy.size(), pasted.size()) << testing::PrintToString(pasted);
    Lines contents, expected_contents;
    Lines folders_pasted;
    for (const std::string& name : pasted) {
        if (name.back() == '/')
            folders_pasted.push_back(name);
        else
            contents.push_back(read_back(1, name));
    }
    for (const WesternName& w : western_files()) expected_contents.push_back(w.pc);
    std::sort(contents.begin(), contents.end());
    std::sort(expected_contents.begin(), expected_contents.end());
    EXPECT_EQ(expected_contents, contents);
    EXPECT_EQ("été", read_back(1, "été/in.txt"));

    // The stand-in of café.txt renamed by its label.
    select_names({"caf%90.txt"});
    mark_rows();
    start_edit("cafe.txt");
    x_input("key Return");
    edit_ended();
    reread();
    EXPECT_EQ("café.txt", read_back(1, "cafe.txt"));
    EXPECT_EQ("<missing>", read_back(1, "café.txt"));

    // One delete of every file.
    files_shown[0] = "cafe.txt";
    select_names(files_shown);
    focus_list();
    bool asked = false;
    mark_rows();
    auto press_delete = [&] {
        x_input("key Delete");
        EXPECT_TRUE(pump_until([&] { return asked; })) << "Delete asked nothing";
    };
    wxTEST_DIALOG(press_delete(), delete_question(wxYES).Meanwhile([&] { asked = true; }));
    reread();
    EXPECT_EQ(folders_pasted, floppy_names(1, ""));
    Lines folders_shown;
    for (const WesternName& w : western_folders()) folders_shown.push_back(w.shown);
    EXPECT_EQ(folders_shown, row_names());
    EXPECT_EQ(on_floppy, floppy_names(0, "")) << "the floppy copied from is as it was";
}

// New folder takes new_dir, else the first free of new_dir_0 to new_dir_99;
// with all of them taken it makes nothing and says nothing. Each case has a
// floppy of its own.
TEST_F(Commands, NewFolderTakesTheFirstFreeName) {
    Lines all{"new_dir"};
    for (int i = 0; i < 100; ++i) all.push_back("new_dir_" + std::to_string(i));
    struct Case {
        const char* why;
        Lines present;
        const char* made;  // null: none
    };
    const Case cases[] = {
        {"an empty folder", {}, "new_dir"},
        {"the numbering starts at 0", {"new_dir"}, "new_dir_0"},
        {"the first free number, not the one after the highest", {"new_dir", "new_dir_1"}, "new_dir_0"},
        {"the next number", {"new_dir", "new_dir_0"}, "new_dir_1"},
        {"all 101 names taken", all, nullptr},
    };
    prepare("E.img", std::size(cases), kFloppy720);
    for (size_t n = 0; n < std::size(cases); ++n) {
        // In a folder: the root of a 720K floppy holds too few entries for
        // 101 long names.
        std::string names = "::/d";
        for (const std::string& name : cases[n].present) names += " ::/d/" + name;
        mtools("E.img", "mmd", static_cast<int>(n), names);
    }
    start();
    choose("E");
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.why);
        go("/" + std::to_string(n) + "/d");
        popup(wxListBrowser::ID_POPUP_NEW_FOLDER);
        Lines expected = c.present;
        if (c.made) expected.push_back(c.made);
        Lines folders;
        for (std::string name : floppy_names(static_cast<int>(n), "d")) {
            EXPECT_EQ('/', name.back()) << name;
            name.pop_back();
            folders.push_back(name);
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, folders);
        finish_fill();
        Lines rows = row_names();
        EXPECT_EQ(expected.size() + 1, rows.size()) << "the menu reads the list again";
        if (c.made) {
            EXPECT_TRUE(std::find(rows.begin(), rows.end(), c.made) != rows.end())
                << c.made << " is not listed: " << testing::PrintToString(rows);
        }
    }
}

// "Format floppy" formats the floppy whose row the menu was opened on, not the
// first of the selection, and names it in the question.
TEST_F(Commands, FormatFloppyWipesTheFloppyRightClickedAndGivesItsLabel) {
    prepare("E.img", 13, kFloppy720);
    for (int n : {3, 5, 11, 12}) put(n, "keep.txt", "floppy " + std::to_string(n));
    mtools("E.img", "mmd", 12, "::/d");
    start();
    choose("E");
    go("/");
    MenuSpy spy(browser());
    auto question = [](const char* floppy, int answer) {
        return ExpectBox(answer,
                         std::string("Are you sure want to format selected floppy? All data will be erased (floppy ") +
                             floppy + ")",
                         "Format floppy", wxYES_NO | wxICON_EXCLAMATION);
    };
    // Floppy 3 clicked, floppy 5 added with Ctrl, the menu opened on 5.
    left_click(browser(), row_point(3));
    ASSERT_TRUE(pump_until([&] { return browser()->GetSelectedItemCount() == 1; }));
    left_click(browser(), row_point(5), "ctrl");
    ASSERT_TRUE(pump_until([&] { return browser()->GetSelectedItemCount() == 2; }));
    ASSERT_EQ((Lines{"3", "5"}), [&] {
        std::vector<FILEINFO> selected;
        browser()->GetSelectedEntries(selected);
        Lines names;
        for (const FILEINFO& e : selected) names.push_back(e.name);
        return names;
    }());
    spy.choose(wxListBrowser::ID_POPUP_FORMAT_FLOPPY);
    wxTEST_DIALOG(right_click(browser(), row_point(5), spy), question("5", wxNO));
    ASSERT_EQ(1u, spy.menus.size());
    EXPECT_EQ((Lines{"Copy to disk", "Check floppy...", "-", "Format floppy"}), spy.menus[0]);
    EXPECT_EQ((Lines{"keep.txt"}), floppy_names(5, "")) << "No formats nothing";
    finish_fill();
    select_names({"3", "5"});  // the menu read the list again
    spy.choose(wxListBrowser::ID_POPUP_FORMAT_FLOPPY);
    wxTEST_DIALOG(right_click(browser(), row_point(5), spy), question("5", wxYES));
    EXPECT_EQ(Lines{}, floppy_names(5, ""));
    EXPECT_EQ((Lines{"keep.txt"}), floppy_names(3, "")) << "the first of the selection is kept";
    EXPECT_EQ("floppy 3", read_back(3, "keep.txt"));

    // With the menu key the menu is about the focused row: floppy 3 clicked,
    // then floppy 11 added with Ctrl, which takes the focus.
    finish_fill();
    left_click(browser(), row_point(3));
    ASSERT_TRUE(pump_until([&] { return browser()->GetSelectedItemCount() == 1; }));
    left_click(browser(), row_point(11), "ctrl");
    ASSERT_TRUE(pump_until([&] { return browser()->GetSelectedItemCount() == 2; }));
    focus_list();
    const size_t menus = spy.menus.size();
    spy.choose(wxListBrowser::ID_POPUP_FORMAT_FLOPPY);
    wxTEST_DIALOG(::menu_key(browser(), spy), question("11", wxNO));
    EXPECT_GT(spy.menus.size(), menus) << "the menu key opened no menu";
    EXPECT_EQ((Lines{"keep.txt"}), floppy_names(11, ""));
    // A focused row that is not selected is not acted on: floppy 1 clicked,
    // floppy 4 added and taken off again with Ctrl, which leaves it focused.
    // The menu is then about the first selected row.
    finish_fill();
    left_click(browser(), row_point(1));
    ASSERT_TRUE(pump_until([&] { return browser()->GetSelectedItemCount() == 1; }));
    left_click(browser(), row_point(4), "ctrl");
    ASSERT_TRUE(pump_until([&] { return browser()->GetSelectedItemCount() == 2; }));
    // Away from the first click, so that the two are no double click.
    left_click(browser(), row_point(4) + wxPoint(30, 0), "ctrl");
    ASSERT_TRUE(pump_until([&] { return browser()->GetSelectedItemCount() == 1; }));
    ASSERT_EQ(4, browser()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED));
    focus_list();
    spy.choose(wxListBrowser::ID_POPUP_FORMAT_FLOPPY);
    wxTEST_DIALOG(::menu_key(browser(), spy), question("1", wxNO));
    // With nothing selected the menu key offers no format at all: floppy 1
    // clicked and taken off again with Ctrl, which leaves it focused.
    finish_fill();  // the menu read the list again
    left_click(browser(), row_point(1));
    ASSERT_TRUE(pump_until([&] { return browser()->GetSelectedItemCount() == 1; }));
    left_click(browser(), row_point(1) + wxPoint(30, 0), "ctrl");
    ASSERT_TRUE(pump_until([&] { return browser()->GetSelectedItemCount() == 0; }));
    ASSERT_TRUE(browser()->HasFocus());
    const size_t offered = spy.menus.size();
    spy.choose(wxListBrowser::ID_POPUP_FORMAT_FLOPPY);
    ::menu_key(browser(), spy);
    spy.choose(0);
    EXPECT_EQ(offered, spy.menus.size()) << "a menu with nothing selected";
    EXPECT_EQ((Lines{"keep.txt"}), floppy_names(3, ""));

    // Floppy 12 gets the label FLOPPY12 and an empty file system; its
    // neighbour is left alone.
    finish_fill();
    select_names({"12"});
    spy.choose(wxListBrowser::ID_POPUP_FORMAT_FLOPPY);
    wxTEST_DIALOG(right_click(browser(), row_point(12), spy), question("12", wxYES));
    EXPECT_EQ(Lines{}, floppy_names(12, ""));
    std::string label = mtools("E.img", "mlabel", 12, "-s ::");
    EXPECT_EQ(" Volume label is FLOPPY12   \n", label);
    EXPECT_EQ((Lines{"keep.txt"}), floppy_names(11, ""));
    finish_fill();
    go("/12");
    EXPECT_EQ(Lines{}, row_names()) << "the explorer sees the new, empty floppy";

    // The command with no menu open on a row formats nothing and asks nothing.
    go("/");
    select_names({"11"});
    popup(wxListBrowser::ID_POPUP_FORMAT_FLOPPY);
    EXPECT_EQ((Lines{"keep.txt"}), floppy_names(11, ""));
}

// Every question whose Yes destroys data has No as its default: the box
// shown for real, Return typed on it through the X server answers No, and
// nothing is formatted, deleted or replaced.
TEST_F(Commands, ReturnOnAQuestionBeforeALossAnswersNo) {
    open_four();
    put(1, "a.txt", "on 1");
    put(2, "a.txt", "on 2");
    const std::string pc = pc_dir("out");
    pc_file("out/a.txt", "on the PC");
    MenuSpy spy(browser());
    // The question, answered with Return on the screen.
    bool asked = false;
    auto question = [&](const std::string& text, const char* caption) {
        asked = false;
        return ExpectBox(wxNO, text, caption, wxYES_NO | wxNO_DEFAULT)
            .Meanwhile([&] { asked = true; })
            .TypedOnScreen("Return");
    };
    // Runs action, which brings the question up, until the question has
    // been answered.
    auto return_on = [&](const std::function<void()>& action, const std::string& text, const char* caption) {
        wxTEST_DIALOG(
            {
                action();
                EXPECT_TRUE(pump_until([&] { return asked; })) << "no question came";
            },
            question(text, caption));
    };
    const std::string delete_text = kDeleteQuestion;

    go("/");
    select_names({"1"});
    spy.choose(wxListBrowser::ID_POPUP_FORMAT_FLOPPY);
    return_on([&] { right_click(browser(), row_point(1), spy); },
              "Are you sure want to format selected floppy? All data will be erased (floppy 1)", "Format floppy");
    EXPECT_EQ("on 1", read_back(1, "a.txt")) << "the floppy was formatted";

    go("/1");
    select_names({"a.txt"});
    focus_list();
    return_on([&] { x_input("key Delete"); }, delete_text, "Delete files");
    finish_fill();
    select_names({"a.txt"});
    spy.choose(wxListBrowser::ID_POPUP_DELETE);
    return_on([&] { right_click(browser(), row_point(0), spy); }, delete_text, "Delete files");
    EXPECT_EQ("on 1", read_back(1, "a.txt")) << "the file was deleted";

    finish_fill();
    select_names({"a.txt"});
    press('C', true);
    go("/2");
    focus_list();
    return_on([&] { x_input("key ctrl+v"); }, "File \"/1/a.txt\" already exists. Do you want to overwrite it?",
              "Warning");
    EXPECT_EQ("on 2", read_back(2, "a.txt")) << "the floppy's file was replaced";

    finish_fill();
    select_names({"a.txt"});
    wxTEST_DIALOG(popup(wxListBrowser::ID_POPUP_COPY_TO_DISK), ExpectDirDialog(pc, frame),
                  question("File \"" + pc + "/a.txt\" already exists. Do you want to overwrite it?", "Warning"));
    EXPECT_EQ("on the PC", pc_content(pc + "/a.txt")) << "the PC file was replaced";
}

TEST_F(Commands, ACutOnOneDriveIsNotPastedOnAnotherOpenedAfterIt) {
    prepare("E.img", 2, kFloppy144);
    prepare("F.img", 2, kFloppy144);
    put(0, "a.txt", "on E", "E.img");
    put(0, "a.txt", "on F", "F.img");
    start();
    choose("E");
    go("/0");
    select_names({"a.txt"});
    press('X', true);
    ASSERT_EQ(1u, clipboard().size());
    choose("F");
    finish_fill();
    EXPECT_EQ(0u, clipboard().size());
    go("/1");
    press('V', true);
    EXPECT_EQ("on F", read_back(0, "a.txt", "F.img"));
    EXPECT_EQ(Lines{}, floppy_names(1, "", "F.img"));
}

TEST_F(Commands, OneRightClickOneMenuForAnItemOrTheBackground) {
    open_four();
    put(1, "a.txt", "a");
    mtools("E.img", "mmd", 1, "::/d");
    MenuSpy spy(browser());
    auto row_point = [&](long row) {
        wxRect rect;
        browser()->GetItemRect(row, rect);
        return wxPoint(rect.x + 10, rect.y + rect.height / 2);
    };
    const wxPoint background(browser()->GetClientSize().x - 20, browser()->GetClientSize().y - 20);

    // At the floppy list: the item menu offers the format, the background none.
    go("/");
    select_names({"1"});
    right_click(browser(), row_point(1), spy);
    ASSERT_EQ(1u, spy.menus.size()) << "one menu for one click";
    EXPECT_EQ((Lines{"Copy to disk", "Check floppy...", "-", "Format floppy"}), spy.menus[0]);
    select_names({});
    right_click(browser(), background, spy);
    EXPECT_EQ(1u, spy.menus.size()) << "no background menu at the floppy list";

    // In a floppy.
    go("/1");
    select_names({"a.txt"});
    right_click(browser(), row_point(0), spy);
    ASSERT_EQ(2u, spy.menus.size());
    EXPECT_EQ((Lines{"Copy to disk", "Cut", "Copy", "-", "Rename", "Delete"}), spy.menus[1]);
    select_names({});
    right_click(browser(), background, spy);
    ASSERT_EQ(3u, spy.menus.size());
    EXPECT_EQ((Lines{"Copy files here...", "-", "New folder"}), spy.menus[2]);

    // Copy chosen from the item menu fills the clipboard; then Paste is
    // offered on one selected folder and on the background.
    select_names({"a.txt"});
    spy.choose(wxListBrowser::ID_POPUP_COPY);
    right_click(browser(), row_point(0), spy);
    ASSERT_EQ(4u, spy.menus.size());
    ASSERT_EQ(1u, clipboard().size());
    EXPECT_EQ("a.txt", clipboard()[0].name);
    select_names({"d"});
    right_click(browser(), row_point(1), spy);
    ASSERT_EQ(5u, spy.menus.size());
    EXPECT_EQ((Lines{"Copy to disk", "Cut", "Copy", "Paste", "-", "Rename", "Delete"}), spy.menus[4]);
    select_names({});
    spy.choose(wxListBrowser::ID_POPUP_NEW_FOLDER);
    right_click(browser(), background, spy);
    ASSERT_EQ(6u, spy.menus.size());
    EXPECT_EQ((Lines{"Copy files here...", "Paste", "-", "New folder"}), spy.menus[5]);
    EXPECT_EQ((Lines{"a.txt", "d/", "new_dir/"}), floppy_names(1, ""));
    // A click on the background with a row selected gets no menu.
    select_names({"a.txt"});
    right_click(browser(), background, spy);
    EXPECT_EQ(6u, spy.menus.size());
}

// The first right click on a list just filled, with nothing selected
// before, selects the row it lands on and opens that row's menu: after the
// drive is opened, after the view changes, after a path typed in the path box.
TEST_F(Commands, TheFirstRightClickOnAListJustFilledSelectsItsRow) {
    prepare("E.img", 4, kFloppy144);
    put(1, "a.txt", "a");
    put(1, "b.txt", "b");
    start();
    MenuSpy spy(browser());
    const Lines floppy_menu{"Copy to disk", "Check floppy...", "-", "Format floppy"};
    const Lines file_menu{"Copy to disk", "Cut", "Copy", "-", "Rename", "Delete"};
    struct Case {
        const char* why;
        std::function<void()> fill;
        long row;
        Lines menu;
        std::string selected;
    };
    const Case cases[] = {
        {"the drive opened", [&] { choose("E"); }, 2, floppy_menu, "2"},
        {"a path typed", [&] { enter_path("/1"); }, 1, file_menu, "b.txt"},
        {"the icon view", [&] { menu("View", "Icons"); }, 0, file_menu, "a.txt"},
        {"a path typed in the icon view", [&] { enter_path("/"); }, 1, floppy_menu, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        c.fill();
        finish_fill();
        ASSERT_EQ(0, browser()->GetSelectedItemCount());
        const size_t before = spy.menus.size();
        // Where the row lies once the list has laid itself out for the view.
        raise(browser());
        right_click(browser(), row_point(c.row), spy);
        ASSERT_EQ(before + 1, spy.menus.size()) << "no menu";
        EXPECT_EQ(c.menu, spy.menus.back());
        std::vector<FILEINFO> selected;
        browser()->GetSelectedEntries(selected);
        ASSERT_EQ(1u, selected.size());
        EXPECT_EQ(c.selected, selected[0].name);
    }
}

TEST_F(Commands, KeysMoveUpAndTheTreeFollowsTheFolderOnShow) {
    open_four();
    mtools("E.img", "mmd", 2, "::/d ::/d/e");
    go("/2/d/e");
    press(WXK_BACK);
    finish_fill();
    EXPECT_EQ("/2/d", current_path());
    EXPECT_EQ("/2/d", u8(path_box()->GetValue()));
    // The tree is brought to the folder on show: /2 and /2/d are open.
    Lines lines = tree_lines();
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "  2|1|-")) << testing::PrintToString(lines);
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "    d|0|-")) << testing::PrintToString(lines);
    // C, X and V without Ctrl do nothing.
    select_names({"e"});
    press('X');
    press('c');
    EXPECT_EQ(0u, clipboard().size());
    press('V');
    EXPECT_EQ((Lines{"e/"}), floppy_names(2, "d"));
    // Ctrl with a small letter works as with a capital one.
    press('x', true);
    EXPECT_EQ(1u, clipboard().size());
    EXPECT_TRUE(clipboard_cut());
}

TEST_F(Commands, NewFolderOnAFullFloppySaysSo) {
    prepare("E.img", 2, kFloppy720);
    put(1, "full.bin", "");
    start();
    choose("E");
    finish_fill();
    uint64_t free_bytes = mtools_free_bytes("E.img", 1);
    put(1, "full.bin", text_of_pattern(free_bytes));
    ASSERT_EQ(0u, mtools_free_bytes("E.img", 1));
    go("/1");
    wxTEST_DIALOG(popup(wxListBrowser::ID_POPUP_NEW_FOLDER),
                  ExpectBox(wxOK, "Not enough free space to create a folder", "Error", wxICON_ERROR));
    EXPECT_EQ((Lines{"full.bin"}), floppy_names(1, ""));
}

TEST_F(Commands, CopyFilesHereFromTheBackgroundMenuGoesIntoTheFolderOnShow) {
    open_four();
    mtools("E.img", "mmd", 1, "::/d");
    std::string pc = pc_dir("in");
    pc_file("in/n.txt", "n");
    go("/1/d");
    select_names({});
    wxTEST_DIALOG(popup(wxListBrowser::ID_POPUP_COPY_FILES_HERE), ExpectFilesDialog(pc, 1, frame));
    EXPECT_EQ("n", read_back(1, "d/n.txt"));
    finish_fill();
    EXPECT_EQ((Lines{"..", "n.txt"}), row_names());
    // "Copy to disk" from the menu with the chooser cancelled copies nothing.
    select_names({"n.txt"});
    std::string out = pc_dir("out");
    wxTEST_DIALOG(popup(wxListBrowser::ID_POPUP_COPY_TO_DISK), ExpectDirDialog("", frame));
    EXPECT_EQ(Lines{}, pc_names(out));
}

// "Check floppy..." from the menu of three floppies chosen with the mouse,
// one of them with two files on one cluster (the second file's first cluster
// set to the first's, which fsck.fat -n confirms): the window has a row for
// each of the three and names the damaged floppy and both files; "Copy to
// HDD..." on the finding copies that file out; and nothing was written to
// the drive. A drive another program holds is not checked.
TEST_F(Commands, CheckFloppyNamesTheCrossLinkedFilesOfTheSelection) {
    prepare("E.img", 5, kFloppy144);
    put(0, "keep.txt", "zero");
    put(1, "first.txt", "the first file");
    put(1, "second.txt", "the second file");
    put(2, "two.txt", "two");
    const std::string image = folder.file("E.img");
    uint64_t slot = 0;
    {
        MyPartitionTable pt;
        ASSERT_TRUE(pt.OpenDisk("E"));
        slot = pt.GetEntry(1)->start_sector * 512;
        pt.CloseDisk();
    }
    // The root folder of a 1.44M floppy: after the boot sector and two FATs of 9 sectors.
    const uint64_t root = slot + 19 * 512;
    const std::vector<uint8_t> entries = fixtures::read_bytes(image, root, 14 * 512);
    const size_t first = fixtures::entry_offset(entries, "FIRST   TXT");
    const size_t second = fixtures::entry_offset(entries, "SECOND  TXT");
    ASSERT_NE(std::string::npos, first);
    ASSERT_NE(std::string::npos, second);
    fixtures::write_bytes(image, root + second + 26, {entries[first + 26], entries[first + 27]});
    const std::string floppy_file = folder.file("floppy1.img");
    std::ofstream(floppy_file).close();
    fixtures::write_bytes(floppy_file, 0, fixtures::read_bytes(image, slot, kFloppy144));
    EXPECT_NE(0, fixtures::fsck(floppy_file).status) << "fsck.fat -n finds nothing wrong";
    const std::string md5 = "md5sum < '" + image + "'";
    std::string before, after;
    ASSERT_EQ(0, fixtures::run(md5, &before));

    start();
    choose("E");
    finish_fill();
    left_click(browser(), row_point(0));
    ASSERT_TRUE(pump_until([&] { return browser()->GetSelectedItemCount() == 1; }));
    left_click(browser(), row_point(1), "ctrl");
    ASSERT_TRUE(pump_until([&] { return browser()->GetSelectedItemCount() == 2; }));
    left_click(browser(), row_point(2), "ctrl");
    ASSERT_TRUE(pump_until([&] { return browser()->GetSelectedItemCount() == 3; }));
    MenuSpy spy(browser());
    const std::string pc = pc_dir("saved");
    Lines floppy_rows, findings;
    auto read_findings = [&](DlgCheckFindings* window) {
        floppy_rows.clear();
        findings.clear();
        for (long i = 0; i < window->Floppies->GetItemCount(); ++i)
            floppy_rows.push_back(u8(window->Floppies->GetItemText(i, 0)) + "|" +
                                  u8(window->Floppies->GetItemText(i, 1)) + "|" +
                                  u8(window->Floppies->GetItemText(i, 2)));
        for (long i = 0; i < window->Findings->GetItemCount(); ++i)
            findings.push_back(u8(window->Findings->GetItemText(i, 0)) + "|" + u8(window->Findings->GetItemText(i, 1)));
    };
    spy.choose(wxListBrowser::ID_POPUP_CHECK_FLOPPY);
    wxTEST_DIALOG(right_click(browser(), row_point(1), spy), ExpectDialog<DlgCheckFindings>([&](DlgCheckFindings* window) {
                      read_findings(window);
                      // The finding about the second file, clicked on the screen, and copied out
                      // with the button.
                      window->Show();
                      long row = -1;
                      for (long i = 0; i < window->Findings->GetItemCount(); ++i)
                          if (u8(window->Findings->GetItemText(i, 0)) == "/1/second.txt") row = i;
                      EXPECT_GE(row, 0) << "no finding names /1/second.txt";
                      if (row >= 0) {
                          wxRect rect;
                          window->Findings->GetItemRect(row, rect);
                          left_click(window->Findings, wxPoint(rect.x + 10, rect.y + rect.height / 2));
                          EXPECT_TRUE(pump_until([&] { return window->CopyToHdd->IsEnabled(); }))
                              << "no copy of the file the finding names";
                          const wxSize button = window->CopyToHdd->GetClientSize();
                          wxTEST_DIALOG(left_click(window->CopyToHdd, wxPoint(button.x / 2, button.y / 2));
                                        EXPECT_TRUE(pump_until([&] { return is_file(pc + "/second.txt"); })),
                                        ExpectDirDialog(pc, window));
                      }
                      window->Hide();
                      return wxID_CLOSE;
                  }));
    EXPECT_EQ((Lines{"0|FLOPPY01|ok", "1|FLOPPY02|2 problems", "2|FLOPPY03|ok"}), floppy_rows) << testing::PrintToString(floppy_rows);
    ASSERT_FALSE(findings.empty());
    bool both = false;
    for (const std::string& f : findings)
        both = both || (f.find("/1/second.txt|") == 0 && f.find("/1/first.txt") != std::string::npos);
    EXPECT_TRUE(both) << "no finding names both files: " << testing::PrintToString(findings);
    EXPECT_EQ("the first file", pc_content(pc + "/second.txt").substr(0, 14));
    ASSERT_EQ(0, fixtures::run(md5, &after));
    EXPECT_EQ(before, after) << "the check wrote to the drive";

    // Held by another program: the box, and no check.
    const int holder = open(image.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(0, flock(holder, LOCK_EX));
    wxTEST_DIALOG(menu("File", "Check floppy..."),
                  ExpectBox(wxOK, "E: is in use by another program", "Error", wxOK | wxICON_ERROR));
    close(holder);
}
