// Copies between the PC and the floppies: the list browser's routines and the
// main window's twins of its copies to the PC, and the main window's
// "Copy to floppy..." command.
//
// Everything here runs on the GUI thread with the list fill ended by the
// caller (CopyFilesFromDisk ends it itself). Each failure gets its own box and
// the copy goes on with the next entry.
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "DriveWriteLock.h"
#include "FatAccess.h"
#include "LossQuestion.h"
#include "Quorin_explorerFrame.h"
#include "WxText.h"
#include "pc_copy.h"
#include "platform.h"
#include "wxListBrowser.h"

namespace {

// A message box with the error icon and an OK button.
void error_box(const wxString& text, wxWindow* parent) { wxMessageBox(text, "Error", wxOK | wxICON_ERROR, parent); }

// The question every copy asks before it replaces a file: a PC file, or a
// floppy file, named by the PC path of the file copied.
bool ask_overwrite(const std::string& pc_path, wxWindow* parent) {
    const wxString question = "File \"" + wx_from_pc(pc_path) + "\" already exists. Do you want to overwrite it?";
    return ask_before_loss(question, "Warning", parent);
}

// A copy to the PC as the window shows it: the overwrite question and one
// box for each entry that did not reach the PC.
class PcCopyBoxes : public PcCopyListener {
public:
    explicit PcCopyBoxes(wxWindow* parent) : parent_(parent) {}

    bool Replace(const std::string& pc_path) override { return ask_overwrite(pc_path, parent_); }

    void Failed(const PcCopyFailure& failure) override {
        switch (failure.kind) {
        case PcCopyFailure::Kind::not_opened: error_box("Could not open file", parent_); break;
        case PcCopyFailure::Kind::not_created: error_box("Could create file in destination folder", parent_); break;
        default:
            error_box("Could not copy \"" + wx_from_system(failure.name) + "\": " + wx_from_system(failure.why),
                      parent_);
        }
    }

private:
    wxWindow* parent_;  // parent of the boxes
};

// Copies the entries, files and folders, into the PC folder as one copy,
// reporting to parent.
void copy_to_pc(FatFs& fs, wxWindow* parent, const std::string& folder, const std::vector<FILEINFO>& entries) {
    PcCopyBoxes boxes(parent);
    PcCopy copy(fs, boxes);
    for (const FILEINFO& entry : entries) {
        if (entry.is_directory)
            copy.Folder(folder, entry);
        else
            copy.File(folder, entry);
    }
}

}  // namespace

void wxListBrowser::CopyFileToDisk(std::string folder, FILEINFO entry) {
    if (!entry.is_directory) copy_to_pc(*fs, this, folder, {entry});
}

void wxListBrowser::CopyFolderToDisk(std::string folder, FILEINFO entry) {
    if (entry.is_directory) copy_to_pc(*fs, this, folder, {entry});
}

void wxListBrowser::CopyToDisk(std::string folder, const std::vector<FILEINFO>& entries) {
    copy_to_pc(*fs, this, folder, entries);
}

void wxListBrowser::CopyFileFromDisk(std::string floppy_folder, std::string pc_file) {
    // The PC file's own name becomes the floppy entry's name.
    std::string name;
    if (!host::utf8_to_cp932(host::pc_file_name(pc_file), name) || name.empty()) {
        error_box("Could not copy \"" + wx_from_pc(pc_file) +
                      "\": its name cannot be written in the flash drive's character set",
                  this);
        return;
    }
    std::string dest = floppy_folder + "/" + name;
    // A failure that sets no text of its own is told in the explorer's words.
    auto report = [&] {
        std::string text = fs->GetLastErrorString();
        if (text.empty()) {
            error_box("Could not copy \"" + wx_from_pc(pc_file) + "\" to \"" + wx_from_system(dest) + "\"", this);
            return;
        }
        error_box(wx_from_system(text), this);
    };
    fs->SetLastErrorString("");
    if (fs->CopyFileToFloppy(pc_file, dest, false)) return;
    if (fs->GetLastErrorCode() != ERR_TARGET_EXISTS) {
        report();
        return;
    }
    if (!ask_overwrite(pc_file, this)) return;
    fs->SetLastErrorString("");
    if (!fs->CopyFileToFloppy(pc_file, dest, true)) report();
}

void wxListBrowser::CopyFilesFromDisk() {
    StopListFill();
    fs->ChangeDirectory(current_path);
    // "*" shows every file on this toolkit; "*.*" would hide those without a dot.
    wxFileDialog dialog(this, wxGetTranslation("Copy file to floppy"), wxEmptyString, wxEmptyString,
                        "All files (*.*)|*", wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
    if (dialog.ShowModal() != wxID_OK) return;
    wxArrayString paths;
    dialog.GetPaths(paths);
    // The lock, then the folder read afresh: another program may have
    // written to the floppy while the dialog was open.
    DriveWriteLock lock(*fs, this);
    if (!lock || !fs->ChangeDirectory(current_path)) return;
    for (const wxString& path : paths) CopyFileFromDisk(fs->GetPath(), pc_from_wx(path));
}

void Quorin_explorerFrame::CopyFileToDisk(std::string folder, FILEINFO entry) {
    if (!entry.is_directory) copy_to_pc(drive, this, folder, {entry});
}

void Quorin_explorerFrame::CopyFolderToDisk(std::string folder, FILEINFO entry) {
    if (entry.is_directory) copy_to_pc(drive, this, folder, {entry});
}

void Quorin_explorerFrame::CopyToDisk(std::string folder, const std::vector<FILEINFO>& entries) {
    copy_to_pc(drive, this, folder, entries);
}

void Quorin_explorerFrame::OnCopyToFloppy(wxCommandEvent&) {
    if (!DriveTest()) return;
    ListContent->CopyFilesFromDisk();
    ListContent->Navigate(".");
}
