// The list browser: the floppy list and folders in both views, checked
// against mtools; moving with Navigate; entering folders; the fill, stopped,
// waited for, replaced while it runs, cut off when the window closes, made
// without a thread when none can be started, and leaving nothing behind; the
// keys that move the selection while a fill runs; the icons, missing ones
// too.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/stdpaths.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "WxText.h"
#include "explorer_fixture.h"
#include "seam.h"

using Lines = std::vector<std::string>;

namespace {
const char* const kCannotRead = "Could not read the directory";

// Ends a hold of the drive's transfers when it goes out of scope, and at the
// latest after a long while: a test whose window waits for a held fill (the
// fault it looks for) then fails instead of hanging.
class HoldGuard {
public:
    HoldGuard()
        : watchdog_([this] {
              std::unique_lock<std::mutex> lock(mutex_);
              done_.wait_for(lock, std::chrono::seconds(60), [this] { return ended_; });
              diskio_test::hold_transfers(false);
          }) {}
    ~HoldGuard() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
        }
        done_.notify_all();
        watchdog_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool ended_ = false;
    std::thread watchdog_;
};

size_t entries_in(const char* folder) {
    size_t n = 0;
    if (DIR* dir = opendir(folder)) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.') ++n;
        closedir(dir);
    }
    return n;
}

size_t lines_in(const char* file) {
    std::ifstream in(file);
    return static_cast<size_t>(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}
}  // namespace

TEST_F(ExplorerFixture, FloppyListInTheReportViewAgreesWithMtools) {
    standard_drives();
    start();
    choose("E");
    finish_fill();
    EXPECT_EQ((Lines{"Floppy #", "Size, MB", "Free, MB"}), columns());
    Lines expected;
    for (int n = 0; n < 5; ++n) {
        // Free space as mtools counts it, in the library's own size text.
        uint64_t free_bytes = mtools_free_bytes("E.img", n);
        expected.push_back(std::to_string(n) + "|1|720 KB|" + size_str(free_bytes / 512, 512));
    }
    EXPECT_EQ(expected, rows());
    // The fill left the last floppy selected; the next command still works
    // in the folder on show.
    menu("&File", "Folder");
    finish_fill();
    EXPECT_EQ("/", current_path());
    activate_row(2);
    finish_fill();
    EXPECT_EQ("/2", current_path());
    EXPECT_EQ(Lines{}, rows());
}

TEST_F(ExplorerFixture, FloppiesOfOtherSizesShowTheirOwnSizes) {
    prepare("E.img", 3, kFloppy144);
    start();
    choose("E");
    finish_fill();
    const std::string free0 = size_str(mtools_free_bytes("E.img", 0) / 512, 512);
    EXPECT_EQ((Lines{"0|1|1.406 MB|" + free0, "1|1|1.406 MB|" + free0, "2|1|1.406 MB|" + free0}), rows());
}

TEST_F(ExplorerFixture, IconViewShowsFloppyIconsAtTheTopAndFolderAndFileIconsInside) {
    standard_drives();
    start();
    choose("E");
    menu("View", "Icons");
    finish_fill();
    EXPECT_EQ(0, browser()->GetColumnCount());
    EXPECT_EQ((Lines{"0|1", "1|1", "2|1", "3|1", "4|1"}), rows());
    enter_path("/0");
    finish_fill();
    EXPECT_FALSE(browser()->IsReportView());
    EXPECT_EQ((Lines{"A|0", "B|0", "a.txt|2"}), rows());
    EXPECT_EQ(browser()->GetImageList(wxIMAGE_LIST_NORMAL)->GetSize().x, 32);
}

TEST_F(ExplorerFixture, AFolderInTheReportViewShowsFileSizes) {
    standard_drives();
    start();
    choose("E");
    enter_path("/0");
    finish_fill();
    EXPECT_EQ((Lines{"File", "Size"}), columns());
    EXPECT_EQ((Lines{"A|0|", "B|0|", "a.txt|2|100 bytes"}), rows());
    EXPECT_EQ(browser()->GetImageList(wxIMAGE_LIST_SMALL)->GetSize().x, 16);
}

TEST_F(ExplorerFixture, FileSizesAreTheOnesTheFolderEntriesRecord) {
    prepare("E.img", 1, kFloppy144);
    struct File {
        const char* name;
        size_t bytes;
        const char* comment;
    };
    const File files[] = {
        {"empty file.txt", 0, "no cluster at all"},
        {"one byte.txt", 1, "the smallest size"},
        {"a whole cluster.bin", 512, "exactly one cluster of a 1.44M floppy"},
        {"just over.bin", 513, "a second cluster"},
        {"a kilobyte.bin", 1024, "the size text turns to KB"},
        {"big.bin", 200000, "many clusters"},
    };
    std::string src = folder.file("src");
    ASSERT_EQ(0, mkdir(src.c_str(), 0755));
    std::string args;
    Lines expected{"..|0|"};
    for (const File& f : files) {
        pc_file("src/" + std::string(f.name), std::string(f.bytes, 'x'));
        args += " '" + src + "/" + f.name + "'";
        expected.push_back(std::string(f.name) + "|2|" + size_str(f.bytes, 1));
    }
    // Long names of four entries each, so the folder spans more sectors than
    // the FAT module keeps at a time.
    for (int i = 0; i < 40; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%02d filler with a long name.txt", i);
        pc_file("src/" + std::string(name), std::string(i, 'f'));
        args += " '" + src + "/" + name + "'";
        expected.push_back(std::string(name) + "|2|" + size_str(i, 1));
    }
    mtools("E.img", "mmd", 0, "::many");
    mtools("E.img", "mcopy", 0, args + " ::many/");
    // A file whose short name holds a letter no path may hold: it cannot be
    // opened by its name, but its entry still records its size.
    mtools("E.img", "mcopy", 0, "'" + pc_file("PLAIN.TXT", std::string(700, 'p')) + "' ::PLAIN.TXT");
    {
        // The root folder of a 1.44M floppy: after the boot sector and two FATs of 9 sectors.
        const std::string image = mtools_image("E.img", 0);
        const uint64_t root = std::stoull(image.substr(image.rfind('@') + 1)) + 19 * 512;
        std::vector<uint8_t> bytes = fixtures::read_bytes(folder.file("E.img"), root, 14 * 512);
        const std::string text(bytes.begin(), bytes.end());
        const size_t at = text.find("PLAIN   TXT");
        ASSERT_NE(std::string::npos, at);
        fixtures::write_bytes(folder.file("E.img"), root + at + 2, {'?'});
    }
    start();
    choose("E");
    // The report view's fill reads nothing of the drive: entering the folder
    // reads the same sectors as in the icon view, whose fill shows no sizes.
    auto transfers_entering = [&](const char* view) {
        menu("View", view);
        finish_fill();
        enter_path("/0");
        finish_fill();
        diskio_test::log_transfers(true);
        enter_path("/0/many");
        finish_fill();
        const size_t n = diskio_test::logged().size();
        diskio_test::log_transfers(false);
        return n;
    };
    const size_t icons = transfers_entering("Icons");
    const size_t report = transfers_entering("List");
    EXPECT_EQ(icons, report) << "the fill read the drive";
    EXPECT_EQ(expected, rows());
    enter_path("/0");
    finish_fill();
    EXPECT_EQ((Lines{"many|0|", "PL?IN.TXT|2|" + size_str(700, 1)}), rows());
}

TEST_F(ExplorerFixture, NavigateMovesByAbsoluteAndRelativePaths) {
    standard_drives();
    start();
    choose("E");
    struct Step {
        const char* typed;    // what Navigate is given
        const char* shown;    // the folder on show afterwards
        size_t rows;          // its row count
        const char* comment;  // what the step covers
    };
    const Step steps[] = {
        {"3", "/3", 2, "a floppy by its name in the floppy list"},
        {"letters", "/3/letters", 3, "a folder by its name"},
        {"deep", "/3/letters/deep", 1, "one more level: only .."},
        {"..", "/3/letters", 3, ".. in a subfolder: its parent"},
        {".", "/3/letters", 3, ". shows the same folder again"},
        {"..", "/3", 2, ".. up to the floppy's root"},
        {"..", "/", 5, ".. at a floppy's root: the floppy list"},
        {"..", "/", 5, ".. at the floppy list stays there"},
        {"/0/A", "/0/A", 2, "a typed absolute path"},
        {"/3//letters", "/3/letters", 3, "a run of / counts as one"},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(browser()->Navigate(s.typed)) << s.comment;
        finish_fill();
        EXPECT_EQ(s.shown, current_path()) << s.comment;
        EXPECT_EQ(s.shown, u8(path_box()->GetValue())) << s.comment;
        EXPECT_EQ(s.rows, rows().size()) << s.comment;
    }
}

TEST_F(ExplorerFixture, AFolderThatCannotBeReadLeavesTheListEmptyAndThePlaceAsItWas) {
    standard_drives();
    start();
    choose("E");
    enter_path("/3/letters");
    finish_fill();
    // Floppy 4's boot sector is gone: nothing in it can be read.
    MyPartitionTable pt;
    ASSERT_TRUE(pt.OpenDisk("E"));
    uint64_t start4 = pt.GetEntry(4)->start_sector;
    pt.CloseDisk();
    fixtures::write_bytes(folder.file("E.img"), start4 * 512, std::vector<uint8_t>(512, 0));
    bool read = true;
    wxTEST_DIALOG(read = browser()->Navigate("/4"),
                  // Parented to the list browser, so owned by its window.
                  ExpectBox(wxOK, kCannotRead, "Error", wxICON_ERROR).Parent(frame));
    EXPECT_FALSE(read);
    EXPECT_EQ(Lines{}, rows());
    EXPECT_EQ(0, browser()->GetColumnCount());
    EXPECT_TRUE(listing().empty());
    EXPECT_EQ("/3/letters", current_path());
    EXPECT_EQ("/3/letters", u8(path_box()->GetValue()));
    // The next command works from the folder shown before.
    EXPECT_TRUE(browser()->Navigate("deep"));
    finish_fill();
    EXPECT_EQ("/3/letters/deep", current_path());
    // A name that is not there, typed into the path box.
    wxTEST_DIALOG(enter_path("nothing here"), ExpectBox(wxOK, kCannotRead, "Error", wxICON_ERROR));
    EXPECT_EQ("/3/letters/deep", current_path());
}

TEST_F(ExplorerFixture, ActivatingAFolderEntersItAndAFileChangesNothing) {
    standard_drives();
    start();
    choose("E");
    activate_row(3);
    finish_fill();
    EXPECT_EQ("/3", current_path());
    activate_row(1);  // letters
    finish_fill();
    ASSERT_EQ((Lines{"..|0|", "deep|0|", "old.txt|2|321 bytes"}), rows());
    activate_row(2);  // old.txt
    EXPECT_EQ("/3/letters", current_path());
    EXPECT_EQ(3u, rows().size());
    activate_row(0);  // ..
    finish_fill();
    EXPECT_EQ("/3", current_path());
}

class BigDrive : public ExplorerFixture {
protected:
    // 1024 floppies of 720K; a few of them hold files.
    void SetUp() override {
        prepare("E.img", 1024);
        FatFs fs;
        ASSERT_TRUE(fs.OpenDisk("E"));
        for (int n : {0, 1, 500, 1023}) {
            EXPECT_TRUE(fs.MakeDirectory("/" + std::to_string(n) + "/stuff"));
            write_file(fs, "/" + std::to_string(n) + "/stuff/file.bin", std::string(3000, 'x'));
        }
        fs.CloseDisk();
    }
};

TEST_F(BigDrive, ANavigateWhileTheFillRunsShowsOnlyTheNewFolder) {
    start();
    choose("E");
    // The floppy list's fill has just started; none of its rows may show up
    // in the new listing, not even those already on their way.
    pump_events(std::chrono::milliseconds(1));
    EXPECT_TRUE(browser()->Navigate("/500/stuff"));
    // The old fill's hand-offs get a while to come in: none is to show.
    pump_events(std::chrono::milliseconds(50));
    finish_fill();
    EXPECT_EQ((Lines{"..|0|", "file.bin|2|2.93 KB"}), rows());
    // And the other way round: the floppy list again, all of it, in order.
    EXPECT_TRUE(browser()->Navigate("/"));
    EXPECT_TRUE(browser()->Navigate("/"));
    finish_fill();
    Lines r = rows();
    ASSERT_EQ(1024u, r.size());
    for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(std::to_string(i) + "|1|720 KB|", r[i].substr(0, r[i].rfind('|') + 1)) << i;
}

TEST_F(BigDrive, StopListFillKeepsOnlyTheRowsShownSoFar) {
    start();
    choose("E");
    HoldGuard guard;
    // The next fill waits at its first read of the drive, inside its first
    // row, so the stop surely finds it running.
    diskio_test::hold_transfers(true);
    EXPECT_TRUE(browser()->Navigate("/"));
    ASSERT_TRUE(pump_until([] { return diskio_test::held_transfers() > 0; }));
    EXPECT_EQ(0, browser()->GetItemCount());
    // The stop waits for the fill, and the fill for the hold: the hold ends
    // once the stop has begun.
    std::promise<void> stopping;
    std::thread release([done = stopping.get_future()]() mutable {
        done.wait();
        diskio_test::hold_transfers(false);
    });
    stopping.set_value();
    browser()->StopListFill();
    release.join();
    EXPECT_FALSE(fill_running());
    // Whatever the fill handed over after the stop is dropped.
    pump_events(std::chrono::milliseconds(1));
    EXPECT_EQ(0, browser()->GetItemCount());
    // The next fill is not cut short.
    enter_path("/0/stuff");
    finish_fill();
    EXPECT_EQ((Lines{"..|0|", "file.bin|2|2.93 KB"}), rows());
}

TEST_F(BigDrive, ADownArrowDuringAFillMovesTheSelectionAtOnce) {
    start();
    choose("E");
    HoldGuard guard;
    // The floppy list's next fill makes its first rows and is then held at a
    // read of the drive, long before its end.
    diskio_test::hold_transfers_after(40);
    enter_path("/");
    ASSERT_TRUE(pump_until([&] { return diskio_test::held_transfers() > 0 && browser()->GetItemCount() >= 2; }));
    // A click on the first row, then the Down arrow, as real X events.
    ready_for_input(browser());
    wxRect first;
    ASSERT_TRUE(browser()->GetItemRect(0, first));
    const wxPoint at = browser()->ClientToScreen(wxPoint(first.x + 10, first.y + first.height / 2));
    ASSERT_EQ(0, fixtures::run("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1"));
    auto selected = [&] { return browser()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); };
    ASSERT_TRUE(pump_until([&] { return selected() == 0; })) << "the click selected no row";
    ASSERT_EQ(0, fixtures::run("xdotool key Down"));
    EXPECT_TRUE(pump_until([&] { return selected() == 1; })) << "the Down arrow moved nothing";
    // Handled while the fill was still held.
    EXPECT_GT(diskio_test::held_transfers(), 0u);
    EXPECT_TRUE(fill_running());
    EXPECT_LT(browser()->GetItemCount(), 1024);
    diskio_test::hold_transfers(false);
    finish_fill();
    EXPECT_EQ(1024, browser()->GetItemCount());
    EXPECT_EQ(1, selected());
}

// Choosing the drive waits for the floppy list's fill (the tree is filled
// right after it); a Navigate does not.
TEST_F(BigDrive, ClosingTheWindowWhileTheFillRunsEndsTheFillFirst) {
    start();
    choose("E");
    enter_path("/");
    pump_until([&] { return browser()->GetItemCount() > 0; });
    frame->Close();
    wxTheApp->ProcessIdle();
    ASSERT_FALSE(wxTopLevelWindows.Find(frame));
    frame = nullptr;
    // Hand-offs already queued find no window and drop their rows.
    pump_events(std::chrono::milliseconds(100));
    // The drive is as it was.
    EXPECT_EQ("::/stuff/file.bin\n", mtools("E.img", "mdir", 1023, "-b ::stuff"));
}

TEST_F(BigDrive, DestroyingTheWindowRightAfterAFillStarted) {
    start();
    choose("E");
    enter_path("/");
    frame->Destroy();
    wxTheApp->ProcessIdle();
    frame = nullptr;
    // The fill's hand-offs get a while to come in: they find no window.
    pump_events(std::chrono::milliseconds(50));
}

TEST_F(ExplorerFixture, ManyNavigationsLeaveNoThreadNorStackBehind) {
    standard_drives();
    start();
    choose("E");
    // Each fill runs to its end by itself before the next Navigate stops it:
    // that fill's thread is joined as well as one that is stopped.
    auto navigate_to_0 = [&] {
        enter_path("/0");
        return pump_until([&] { return fill_thread_ended() && browser()->GetItemCount() == 3; });
    };
    ASSERT_TRUE(navigate_to_0());
    const size_t threads = entries_in("/proc/self/task");
    const size_t mappings = lines_in("/proc/self/maps");
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(navigate_to_0()) << i;
    browser()->WaitListFill();
    // A few threads or mappings of the toolkit's own may come and go; a fill
    // thread left behind would add one thread's stack each time.
    EXPECT_LE(entries_in("/proc/self/task"), threads + 2);
    EXPECT_LE(lines_in("/proc/self/maps"), mappings + 20);
}

TEST_F(ExplorerFixture, AFillThatCannotStartAThreadStillShowsItsRows) {
    standard_drives();
    start();
    choose("E");
    refuse_list_fill_threads(1);
    enter_path("/0");
    EXPECT_FALSE(fill_running()) << "the fill ran on a thread";
    EXPECT_EQ((Lines{"A|0|", "B|0|", "a.txt|2|100 bytes"}), rows());
    // The floppy list too, with its free space counted.
    refuse_list_fill_threads(1);
    enter_path("/");
    EXPECT_FALSE(fill_running()) << "the fill ran on a thread";
    Lines r = rows();
    ASSERT_EQ(5u, r.size());
    EXPECT_EQ("4|1|720 KB|" + size_str(mtools_free_bytes("E.img", 4) / 512, 512), r[4]);
}

// The rows of a fill reach the list a batch at a time, each batch with one
// repaint: once the fill has ended the list draws again, its column titles
// and its rows.
TEST_F(ExplorerFixture, AFilledListIsNotLeftFrozen) {
    standard_drives();
    start();
    choose("E");
    for (const char* path : {"/", "/0"}) {
        SCOPED_TRACE(path);
        enter_path(path);
        finish_fill();
        EXPECT_FALSE(browser()->IsFrozen()) << "the list draws nothing";
        EXPECT_EQ(std::string(path) == "/" ? 5 : 3, browser()->GetItemCount());
    }
}

TEST_F(ExplorerFixture, TheImageListsHoldTheIconsInTheOrderOfTheirIndexes) {
    start();
    std::string ico = u8(wxStandardPaths::Get().GetExecutablePath());
    ico = ico.substr(0, ico.rfind('/')) + "/ico/";
    struct List {
        const char* what;
        wxImageList* list;
        const char* suffix;
    };
    const List lists[] = {
        {"the list browser's 16 px list", browser()->GetImageList(wxIMAGE_LIST_SMALL), "_16px.png"},
        {"the list browser's 32 px list", browser()->GetImageList(wxIMAGE_LIST_NORMAL), ".png"},
        {"the window's 16 px list (tree, search results)", tree()->GetImageList(), "_16px.png"},
    };
    const std::pair<int, const char*> kinds[] = {{IMAGE_FOLDER, "folder"}, {IMAGE_FLOPPY, "floppy"}, {IMAGE_FILE, "file"}};
    for (const List& l : lists) {
        ASSERT_NE(nullptr, l.list) << l.what;
        ASSERT_EQ(3, l.list->GetImageCount()) << l.what;
        for (const auto& [index, kind] : kinds) {
            const std::string file = ico + kind + l.suffix;
            wxImage want(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
            ASSERT_TRUE(want.IsOk()) << file;
            wxImage got = l.list->GetBitmap(index).ConvertToImage();
            ASSERT_EQ(want.GetSize(), got.GetSize()) << l.what << ", image " << index;
            const size_t pixels = static_cast<size_t>(want.GetWidth()) * want.GetHeight();
            bool same = std::equal(want.GetData(), want.GetData() + 3 * pixels, got.GetData());
            if (want.HasAlpha() && got.HasAlpha())
                same = same && std::equal(want.GetAlpha(), want.GetAlpha() + pixels, got.GetAlpha());
            EXPECT_TRUE(same) << l.what << ": image " << index << " is not " << kind << l.suffix;
        }
    }
}

TEST_F(ExplorerFixture, MissingIconsGiveBlankImagesAndTheRowsStillShow) {
    standard_drives();
    // A working directory whose ico folder lacks the floppy icons (those
    // come from beside the program) and holds a file icon that is no
    // picture (it gets a blank image).
    std::string dir = folder.file("cwd");
    ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir + "/ico").c_str(), 0755));
    std::string beside = u8(wxStandardPaths::Get().GetExecutablePath());
    beside = beside.substr(0, beside.rfind('/')) + "/ico/";
    for (const char* f : {"folder.png", "folder_16px.png", "file.png"})
        ASSERT_EQ(0, fixtures::run("cp '" + beside + f + "' '" + dir + "/ico/'"));
    // An unreadable file where a 16 x 16 file icon should be.
    std::ofstream(dir + "/ico/file_16px.png") << "not a picture";
    char old[4096];
    ASSERT_NE(nullptr, getcwd(old, sizeof old));
    ASSERT_EQ(0, chdir(dir.c_str()));
    start();
    EXPECT_EQ(0, chdir(old));
    choose("E");
    enter_path("/0");
    finish_fill();
    EXPECT_EQ((Lines{"A|0|", "B|0|", "a.txt|2|100 bytes"}), rows());
    wxImageList* small = browser()->GetImageList(wxIMAGE_LIST_SMALL);
    ASSERT_EQ(3, small->GetImageCount());
    EXPECT_EQ(16, small->GetBitmap(IMAGE_FILE).GetWidth());
}
