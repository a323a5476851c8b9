// The list browser: construction, its views and columns, moving to another
// folder, the path box, entering a folder, and the fill that makes the rows
// on a worker thread. The commands live in ListCommands.cpp, the copies in
// Copies.cpp.
#include "wxListBrowser.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>

#include <cstdio>
#include <utility>

#include "GuiThread.h"
#include "WxText.h"

namespace {

// The icon file as found: in the working directory, else next to the program.
wxString find_icon(const char* file) {
    if (wxFileName::FileExists(file)) return file;
    wxFileName beside(wxStandardPaths::Get().GetExecutablePath());
    wxString there = beside.GetPath() + wxFILE_SEP_PATH + file;
    if (wxFileName::FileExists(there)) return there;
    return wxEmptyString;
}

void add_icon(wxImageList* list, const char* file) {
    int width = 0, height = 0;
    list->GetSize(0, width, height);
    wxImage image;
    wxString found = find_icon(file);
    {
        wxLogNull quiet;  // a failed load is said once below, not in a log window
        if (!found.empty()) image.LoadFile(found, wxBITMAP_TYPE_PNG);
    }
    if (!image.IsOk()) {
        std::fprintf(stderr, "Could not load the icon %s\n", file);
        // A blank image in its place keeps the indexes of the images after it.
        image.Create(width, height);
        image.InitAlpha();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.SetAlpha(x, y, wxIMAGE_ALPHA_TRANSPARENT);
    } else if (image.GetWidth() != width || image.GetHeight() != height) {
        image.Rescale(width, height, wxIMAGE_QUALITY_HIGH);
    }
    list->Add(wxBitmap(image));
}

// Fills still to find no thread to be had (the test seam). Only the window
// thread sets it and starts fills.
int g_refused_fill_threads = 0;

// Takes one refusal of the test seam, if any is left.
bool thread_refused() {
    if (g_refused_fill_threads <= 0) return false;
    --g_refused_fill_threads;
    return true;
}

}  // namespace

void refuse_list_fill_threads(int count) { g_refused_fill_threads = count; }

wxImageList* make_entry_icons(int size) {
    wxImageList* list = new wxImageList(size, size, true, 1);
    const char* suffix = size == 16 ? "_16px.png" : ".png";
    for (const char* kind : {"folder", "floppy", "file"}) add_icon(list, (std::string("ico/") + kind + suffix).c_str());
    return list;
}

wxListBrowser::wxListBrowser(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                             const wxValidator& validator, const wxString& name)
    : sync_obj(nullptr), fs(nullptr), clipboard_cut(false), current_path("/"), small_images(nullptr),
      large_images(nullptr), path_ctrl(nullptr), fill_thread(nullptr), fill_queue(std::make_shared<ListFillQueue>()) {
    // This toolkit's list control needs exactly one view flag; the main
    // window sets the report view right after.
    if ((style & wxLC_MASK_TYPE) == 0) style |= wxLC_REPORT;
    Create(parent, id, pos, size, style, validator, name);
    ResetSyncObj();
    fill_queue->browser = this;

    Connect(wxID_ANY, wxEVT_COMMAND_LIST_END_LABEL_EDIT, wxListEventHandler(wxListBrowser::OnEndLabelEdit));
    Connect(wxID_ANY, wxEVT_COMMAND_LIST_ITEM_ACTIVATED, wxListEventHandler(wxListBrowser::OnItemActivated));
    Connect(wxID_ANY, wxEVT_COMMAND_LIST_ITEM_RIGHT_CLICK, wxListEventHandler(wxListBrowser::OnItemRightClick));
    Connect(wxID_ANY, wxEVT_KEY_DOWN, wxKeyEventHandler(wxListBrowser::OnKeyDown));
    Connect(wxID_ANY, wxEVT_COMMAND_RIGHT_CLICK, wxCommandEventHandler(wxListBrowser::OnBackgroundRightClick));
    Connect(wxID_ANY, wxEVT_CONTEXT_MENU, wxContextMenuEventHandler(wxListBrowser::OnContextMenu));

    small_images = make_entry_icons(16);
    large_images = make_entry_icons(32);
    SetImageList(large_images, wxIMAGE_LIST_NORMAL);
}

wxListBrowser::~wxListBrowser() {
    StopListFill();
    // Hand-offs still on their way find no list browser and drop their rows.
    fill_queue->browser = nullptr;
    SetImageList(nullptr, wxIMAGE_LIST_NORMAL);
    SetImageList(nullptr, wxIMAGE_LIST_SMALL);
    delete small_images;
    delete large_images;
}

void wxListBrowser::SetFatFs(FatFs* fs_) { fs = fs_; }

void wxListBrowser::SetPathCtrl(wxTextCtrl* path_ctrl_) { path_ctrl = path_ctrl_; }

void wxListBrowser::SetSyncObj(SyncObj* sync_obj_) { sync_obj = sync_obj_; }

void wxListBrowser::ResetSyncObj() { sync_obj = nullptr; }

void wxListBrowser::NotifySync(std::string path) {
    if (!sync_obj) return;
    sync_obj->path = path;
    sync_obj->Sync();
}

void wxListBrowser::CancelEdit() {
    // The toolkit leaves an open edit box where it was while the rows under
    // it change or go; it is ended as Escape ends it, renaming nothing.
    if (GetEditControl()) EndEditLabel(true);
}

void wxListBrowser::SetViewMode(int mode) {
    CancelEdit();
    DeleteAllColumns();
    if (mode == 0) {
        // The toolkit's list control always keeps one view flag: setting the
        // icon view is how the report style comes off.
        SetSingleStyle(wxLC_ICON, true);
        SetImageList(large_images, wxIMAGE_LIST_NORMAL);
    } else if (mode == 1) {
        SetSingleStyle(wxLC_REPORT, true);
        SetImageList(small_images, wxIMAGE_LIST_SMALL);
        if (!fs || fs->GetPath() == "/") {
            InsertColumn(0, _T("Floppy #"), wxLIST_FORMAT_LEFT);
            InsertColumn(1, _T("Size, MB"), wxLIST_FORMAT_LEFT);
            InsertColumn(2, _T("Free, MB"), wxLIST_FORMAT_LEFT);
        } else {
            InsertColumn(0, _T("File"), wxLIST_FORMAT_LEFT, 250);
            InsertColumn(1, _T("Size"), wxLIST_FORMAT_LEFT);
        }
    }
}

bool wxListBrowser::IsReportView() { return HasFlag(wxLC_REPORT); }

std::string wxListBrowser::GetCurrentPath() { return current_path; }

bool wxListBrowser::Navigate(wxString path) {
    // The path box shows the folder on show as the list shows names: a byte
    // with no meaning in the code page as its stand-in, which names nothing
    // when it is handed back. So a typed path that begins with the text of
    // that folder or of a folder above it keeps that folder's own name; the
    // rest of it is converted.
    std::string where;
    for (std::string known = current_path; known.size() > 1 && known[0] == '/'; known.erase(known.rfind('/'))) {
        const wxString shown = wx_from_system(known);
        wxString below;
        if (path == shown) return ShowFolder(&known);
        if (path.StartsWith(shown + "/", &below)) {
            if (!system_from_wx(below, where)) return ShowFolder(nullptr);
            where = known + "/" + where;
            return ShowFolder(&where);
        }
    }
    return ShowFolder(system_from_wx(path, where) ? &where : nullptr);
}

bool wxListBrowser::NavigatePath(const std::string& path) { return ShowFolder(&path); }

bool wxListBrowser::ShowFolder(const std::string* path) {
    StopListFill();
    // Before a drive is open, and after a failed opening, there is nothing
    // to read: the closed drive's table must not show up again.
    if (!fs || !fs->IsOpen()) return false;
    fs->ChangeDirectory(current_path);
    CancelEdit();
    ClearAll();
    if (!path || !fs->ReadDirectory(*path, listing, true)) {
        listing.clear();
        wxMessageBox("Could not read the directory", "Error", wxICON_ERROR | wxOK, this);
        return false;
    }
    SetViewMode(IsReportView() ? 1 : 0);
    UpdatePathCtrl();
    StartListFill();
    return true;
}

void wxListBrowser::UpdatePathCtrl() {
    if (!path_ctrl || !fs) return;
    path_ctrl->SetValue(wx_from_system(fs->GetPath()));
    current_path = fs->GetPath();
}

bool wxListBrowser::RestorePlace(bool stop) {
    if (stop) {
        StopListFill();
    } else {
        WaitListFill();
    }
    if (!fs || !fs->IsOpen()) return false;
    fs->ChangeDirectory(current_path);
    return true;
}

void wxListBrowser::Reset() {
    StopListFill();
    CancelEdit();
    DeleteAllItems();
    listing.clear();
    current_path = "/";
    if (path_ctrl) path_ctrl->SetValue(_T("/"));
}

void wxListBrowser::OnItemActivated(wxListEvent& event) {
    StopListFill();
    if (!fs || !fs->IsOpen()) return;
    fs->ChangeDirectory(current_path);
    long row = event.GetIndex();
    if (row < 0 || row >= static_cast<long>(listing.size())) return;
    // Row i shows entry i: its name as the library gave it, also when the
    // toolkit's text has no form in the library's code page.
    const std::string name = listing[row].name;
    if (fs->IsDirectory(name)) NavigatePath(name);
}

void wxListBrowser::StartListFill() {
    unsigned fill;
    {
        std::lock_guard<std::mutex> hold(fill_queue->lock);
        fill = ++fill_queue->current_fill;
        fill_queue->rows.clear();
    }
    fill_thread = new ThreadListFill(this, &listing, IsReportView(), fs, fill_queue, fill);
    if (!thread_refused() && fill_thread->Create() == wxTHREAD_NO_ERROR && fill_thread->Run() == wxTHREAD_NO_ERROR)
        return;
    // No thread to be had (the process is out of threads or memory): the
    // rows are made here, on the GUI thread, rather than not at all.
    std::fprintf(stderr, "Could not start the list fill; the rows are made without it\n");
    fill_thread->MakeRows();
    delete fill_thread;
    fill_thread = nullptr;
    TakeRows();
}

void wxListBrowser::StopListFill() {
    {
        // From here on the running fill makes no further row, and no row of
        // it reaches the list, also none that is already on its way.
        std::lock_guard<std::mutex> hold(fill_queue->lock);
        ++fill_queue->current_fill;
        fill_queue->rows.clear();
    }
    if (!fill_thread) return;
    // Joins the thread, also one that has ended by itself already (the
    // toolkit's Delete does not join a thread that has exited).
    fill_thread->Wait(wxTHREAD_WAIT_BLOCK);
    delete fill_thread;
    fill_thread = nullptr;
}

void wxListBrowser::WaitListFill() {
    if (!fill_thread) return;
    fill_thread->Wait(wxTHREAD_WAIT_BLOCK);
    delete fill_thread;
    fill_thread = nullptr;
    // Every row it made is in the queue now; show them before anyone reads
    // the list.
    TakeRows();
}

void wxListBrowser::TakeRows() {
    std::vector<ListFillRow> rows;
    unsigned current;
    {
        std::lock_guard<std::mutex> hold(fill_queue->lock);
        rows.swap(fill_queue->rows);
        current = fill_queue->current_fill;
    }
    const int columns = GetColumnCount();
    // One repaint for the whole batch, not one for each row.
    Freeze();
    for (const ListFillRow& row : rows) {
        if (row.fill != current) continue;
        long at = InsertItem(std::min<long>(row.row, GetItemCount()), wx_from_system(row.name), row.image);
        if (row.second && columns > 1) SetItem(at, 1, wx_from_system(*row.second));
        if (row.third && columns > 2) SetItem(at, 2, wx_from_system(*row.third));
    }
    Thaw();
    give_current_row(this);
}

ThreadListFill::ThreadListFill(wxListBrowser* browser_, const std::vector<FILEINFO>* listing_, bool report_view_,
                               FatFs* fs_, std::shared_ptr<ListFillQueue> queue_, unsigned fill_)
    : wxThread(wxTHREAD_JOINABLE), browser(browser_), listing(listing_), report_view(report_view_), fs(fs_),
      queue(std::move(queue_)), fill(fill_) {}

wxThread::ExitCode ThreadListFill::Entry() {
    MakeRows();
    return nullptr;
}

bool ThreadListFill::retired() {
    std::lock_guard<std::mutex> hold(queue->lock);
    return queue->current_fill != fill;
}

void ThreadListFill::MakeRows() {
    // The fill is the only user of the object while it runs, so the folder
    // listed stays the same throughout.
    const bool floppy_list = fs->GetPath() == "/";
    const unsigned bytes_per_sector = fs->GetDiskGeometry()->bytes_per_sector;
    for (size_t i = 0; i < listing->size(); ++i) {
        if (retired()) break;
        const FILEINFO& entry = (*listing)[i];
        ListFillRow row{fill, static_cast<long>(i), entry.name, IMAGE_FILE, std::nullopt, std::nullopt};
        if (floppy_list) {
            row.image = IMAGE_FLOPPY;
        } else if (entry.is_directory) {
            row.image = IMAGE_FOLDER;
        }
        if (report_view && floppy_list) {
            row.second = size_str(fs->GetEntry(static_cast<int>(i))->sector_count, bytes_per_sector);
            fs->SetActivePartition(static_cast<int>(i));
            // The FAT module counts in sectors of 512 bytes, whatever the
            // drive's own sector size.
            row.third = size_str(fs->GetFreeSpace(), 512);
        } else if (report_view && !entry.is_directory) {
            // The size the file's folder entry records, as the listing read
            // it: what opening the file would give, without looking the name
            // up in the folder once more.
            row.second = size_str(entry.size, 1);
        }
        hand_over(std::move(row));
    }
}

void ThreadListFill::hand_over(ListFillRow row) {
    bool wake;
    {
        std::lock_guard<std::mutex> hold(queue->lock);
        if (row.fill != queue->current_fill) return;  // stopped meanwhile
        wake = queue->rows.empty();
        queue->rows.push_back(std::move(row));
    }
    // One hand-off per burst: rows that come while it waits go with it.
    if (wake) {
        std::shared_ptr<ListFillQueue> q = queue;
        gui_thread::post([q] {
            if (q->browser) q->browser->TakeRows();
        });
    }
}
