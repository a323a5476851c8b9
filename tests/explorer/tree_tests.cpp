// Opening a drive and the tree of floppies and folders: the two failed
// openings, item paths, filling one level ahead with expanders, activation,
// Backspace in the tree, and bringing the tree to a path (Sync).
#include <algorithm>

#include "WxText.h"
#include "explorer_fixture.h"

using Lines = std::vector<std::string>;

namespace {
const char* const kOpenFailed =
    "Could not open the flash drive.Make sure that the flash drive is inserted and is not used by another "
    "application";
const char* const kNoTable =
    "This USB Flash Drive has been Not initially formatted using flash drive formatting tool.Please use flash drive "
    "formatting tool";

// The tree of the standard drive right after it was opened.
const Lines kFloppies = {"/|-1|-", "  0|1", "  1|1", "  2|1", "  3|1", "  4|1"};
}  // namespace

class TreeTest : public ExplorerFixture {
protected:
    // The item whose path is path, found by walking the item texts.
    wxTreeItemId item(const std::string& path) {
        wxTreeItemId at = tree()->GetRootItem();
        size_t pos = 1;
        while (pos < path.size()) {
            size_t end = path.find('/', pos);
            if (end == std::string::npos) end = path.size();
            wxString name = wxString::FromUTF8(path.substr(pos, end - pos));
            wxTreeItemIdValue cookie;
            wxTreeItemId found;
            for (wxTreeItemId c = tree()->GetFirstChild(at, cookie); c.IsOk(); c = tree()->GetNextChild(at, cookie))
                if (tree()->GetItemText(c) == name) found = c;
            EXPECT_TRUE(found.IsOk()) << "no item " << path;
            if (!found.IsOk()) return found;
            at = found;
            pos = end + 1;
        }
        return at;
    }
    // Double click or Enter on an item: it is selected, then activated.
    void activate(const std::string& path) {
        wxTreeItemId it = item(path);
        ASSERT_TRUE(it.IsOk());
        tree()->SelectItem(it);
        wxTreeEvent event(wxEVT_COMMAND_TREE_ITEM_ACTIVATED, tree(), it);
        tree()->GetEventHandler()->ProcessEvent(event);
    }
    void tree_key(int code) {
        wxKeyEvent k(wxEVT_KEY_DOWN);
        k.m_keyCode = code;
        wxTreeEvent event(wxEVT_COMMAND_TREE_KEY_DOWN, tree());
        event.SetKeyEvent(k);
        tree()->GetEventHandler()->ProcessEvent(event);
    }
    bool sync(const std::string& path) { return frame->SyncTreeToPath(tree(), path); }
};

TEST_F(TreeTest, OpeningAValidDriveShowsItsFloppiesAndTheFloppyList) {
    standard_drives();
    start();
    choose("E");
    EXPECT_EQ(kFloppies, tree_lines());
    EXPECT_TRUE(bulk_copy_enabled());
    EXPECT_EQ("/", current_path());
    EXPECT_EQ("/", u8(path_box()->GetValue()));
    finish_fill();
    EXPECT_EQ(5u, rows().size());
}

TEST_F(TreeTest, ADriveThatDoesNotOpenLeavesNothingBehind) {
    standard_drives();
    unprepared("G.img");
    start();
    // Shown first, so that a failed opening has something to clear.
    choose("E");
    enter_path("/3/letters");
    finish_fill();
    ASSERT_EQ(3u, rows().size());
    folder.remove("G.img");
    wxTEST_DIALOG(choose("G"), ExpectBox(wxOK, kOpenFailed, "Warning", wxICON_ERROR).Parent(frame));
    EXPECT_EQ(Lines{"/|-1"}, tree_lines());
    EXPECT_EQ(Lines{}, rows());
    EXPECT_EQ("/", current_path());
    EXPECT_EQ("/", u8(path_box()->GetValue()));
    EXPECT_FALSE(bulk_copy_enabled());
    EXPECT_FALSE(drive().IsOpen());
    // The closed drive's table does not show up again, whatever is typed.
    enter_path("/");
    enter_path("/3");
    key(browser(), WXK_BACK);
    menu("&File", "Folder");
    finish_fill();
    EXPECT_EQ(Lines{}, rows());
    EXPECT_EQ(Lines{"/|-1"}, tree_lines());
    // A valid drive afterwards opens as usual.
    choose("E");
    EXPECT_EQ(kFloppies, tree_lines());
    EXPECT_TRUE(bulk_copy_enabled());
}

TEST_F(TreeTest, ADriveWithoutATableIsWarnedAboutAndClosedAgain) {
    standard_drives();
    start();
    choose("E");
    finish_fill();
    wxTEST_DIALOG(choose("F"), ExpectBox(wxOK, kNoTable, "Warning", wxICON_EXCLAMATION).Parent(frame));
    EXPECT_FALSE(drive().IsOpen());
    EXPECT_EQ(Lines{"/|-1"}, tree_lines());
    EXPECT_EQ(Lines{}, rows());
    EXPECT_EQ("/", u8(path_box()->GetValue()));
    EXPECT_FALSE(bulk_copy_enabled());
    enter_path("/");
    finish_fill();
    EXPECT_EQ(Lines{}, rows());
}

TEST_F(TreeTest, ADriveWithSectorsOtherThan512BytesIsRefusedOnceAndClosedAgain) {
    standard_drives();
    // Laid out and formatted by the library, as the formatting tool does.
    prepare("G.4096.img", 3);
    start();
    choose("E");
    enter_path("/3/letters");
    finish_fill();
    // One box, and nothing of the drive shown before stays behind.
    wxTEST_DIALOG(choose("G"),
                  ExpectBox(wxOK,
                            "This flash disk has sectors of 4096 bytes: only flash disks with sectors of 512 bytes "
                            "can be browsed",
                            "Warning", wxICON_EXCLAMATION)
                      .Parent(frame));
    EXPECT_FALSE(drive().IsOpen());
    EXPECT_EQ(Lines{"/|-1"}, tree_lines());
    EXPECT_EQ(Lines{}, rows());
    EXPECT_EQ("/", current_path());
    EXPECT_EQ("/", u8(path_box()->GetValue()));
    EXPECT_FALSE(bulk_copy_enabled());
    enter_path("/0");
    finish_fill();
    EXPECT_EQ(Lines{}, rows());
    // A drive of 512-byte sectors afterwards opens as usual.
    choose("E");
    EXPECT_EQ(kFloppies, tree_lines());
}

TEST_F(TreeTest, ItemPathsFollowTheItemTexts) {
    standard_drives();
    start();
    choose("E");
    activate("/3");
    sync("/3/letters");
    EXPECT_EQ("/", frame->GetTreeItemPath(tree(), tree()->GetRootItem()));
    EXPECT_EQ("/3", frame->GetTreeItemPath(tree(), item("/3")));
    EXPECT_EQ("/3/A", frame->GetTreeItemPath(tree(), item("/3/A")));
    EXPECT_EQ("/3/letters/old.txt", frame->GetTreeItemPath(tree(), item("/3/letters/old.txt")));
}

TEST_F(TreeTest, AFloppyOpensByActivationAndFoldersShowExpandersOneLevelAhead) {
    standard_drives();
    start();
    choose("E");
    activate("/0");
    // The list shows the floppy's root; the tree opens the floppy. A holds a
    // file and shows an expander; B is empty and shows none.
    EXPECT_EQ("/0", current_path());
    EXPECT_EQ((Lines{"/|-1|-", "  0|1|-", "    A|0|+", "    B|0", "    a.txt|2", "  1|1", "  2|1", "  3|1", "  4|1"}),
              tree_lines());
    tree()->Expand(item("/0/A"));
    EXPECT_EQ((Lines{"/|-1|-", "  0|1|-", "    A|0|-", "      inside.txt|2", "    B|0", "    a.txt|2", "  1|1",
                     "  2|1", "  3|1", "  4|1"}),
              tree_lines());
    // Activating a folder below a floppy opens it in the tree and leaves the
    // list where it is.
    finish_fill();
    activate("/0/B");
    EXPECT_EQ("/0", current_path());
    finish_fill();
    EXPECT_EQ(3u, rows().size());
}

TEST_F(TreeTest, JapaneseNamesWrittenByMtoolsShowInTheTreeAndTheList) {
    standard_drives();
    start();
    choose("E");
    activate("/1");
    EXPECT_EQ((Lines{"/|-1|-", "  0|1", "  1|1|-", "    日本語のメモ.txt|2", "    写真|0|+", "  2|1", "  3|1",
                     "  4|1"}),
              tree_lines());
    finish_fill();
    EXPECT_EQ((Lines{"日本語のメモ.txt|2|321 bytes", "写真|0|"}), rows());
    activate_row(1);
    finish_fill();
    EXPECT_EQ("/1/写真", u8(wx_from_system(current_path())));
    EXPECT_EQ((Lines{"..|0|", "富士山.jpg|2|3.906 KB"}), rows());
    EXPECT_TRUE(sync(system_path("/1/写真")));
    EXPECT_TRUE(tree()->IsExpanded(item("/1/写真")));
}

TEST_F(TreeTest, BackspaceInTheTreeShowsTheParentFolderAndOtherKeysStayInTheTree) {
    standard_drives();
    start();
    choose("E");
    enter_path("/3/letters");
    tree_key('A');
    tree_key(WXK_DOWN);
    EXPECT_EQ("/3/letters", current_path());
    tree_key(WXK_BACK);
    EXPECT_EQ("/3", current_path());
}

TEST_F(TreeTest, SyncOpensTheItemsAlongAPath) {
    standard_drives();
    start();
    choose("E");
    // Floppy 3 is collapsed and has never been filled: it is filled through
    // the expanding handler, then A opens.
    EXPECT_TRUE(sync("/3/A"));
    EXPECT_EQ((Lines{"/|-1|-", "  0|1", "  1|1", "  2|1", "  3|1|-", "    A|0|-", "      one.txt|2",
                     "    letters|0|+", "  4|1"}),
              tree_lines());
    // "/" has one empty component, which names no item.
    const Lines before = tree_lines();
    EXPECT_FALSE(sync("/"));
    EXPECT_EQ(before, tree_lines());
    // A trailing "/" opens what it can and then fails.
    EXPECT_FALSE(sync("/3/letters/"));
    EXPECT_TRUE(tree()->IsExpanded(item("/3/letters")));
    // Texts are compared as they stand.
    EXPECT_FALSE(sync("/03"));
    EXPECT_FALSE(sync("/3/a"));
    EXPECT_TRUE(sync(""));
}

TEST_F(TreeTest, SyncRefillsAnOpenItemUnlessItIsTheFirstChild) {
    standard_drives();
    start();
    choose("E");
    activate("/0");
    activate("/3");
    // Files that appear after the items were filled.
    std::string pc = pc_file("new.txt", "new");
    mtools("E.img", "mcopy", 0, "'" + pc + "' ::late0.txt");
    mtools("E.img", "mcopy", 3, "'" + pc + "' ::late3.txt");
    // Floppy 0 is the root's first child: opened as it is, not refilled.
    EXPECT_TRUE(sync("/0/A"));
    const Lines first = tree_lines();
    ASSERT_LE(6u, first.size());
    EXPECT_EQ((Lines{"  0|1|-", "    A|0|-", "      inside.txt|2", "    B|0", "    a.txt|2"}),
              Lines(first.begin() + 1, first.begin() + 6));
    // Floppy 3 is a later child and open: refilled from /3 first.
    EXPECT_TRUE(sync("/3/A"));
    Lines lines = tree_lines();
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "    late3.txt|2"));
    EXPECT_EQ(lines.end(), std::find(lines.begin(), lines.end(), "    late0.txt|2"));
}

TEST_F(TreeTest, TheListBrowsersCommandsBringTheTreeAlong) {
    standard_drives();
    start();
    choose("E");
    enter_path("/3/letters/deep");
    browser()->WaitListFill();
    browser()->NotifySync(browser()->GetCurrentPath());
    EXPECT_TRUE(tree()->IsExpanded(item("/3/letters/deep")));
    EXPECT_EQ("/3/letters/deep", frame->path);
}

TEST_F(TreeTest, PickingTheOpenDriveAgainRebuildsTheTreeCollapsed) {
    standard_drives();
    start();
    choose("E");
    activate("/3");
    choose("E");
    EXPECT_EQ(kFloppies, tree_lines());
    EXPECT_EQ("/", current_path());
}
