// Copies between the PC and the floppies: the list browser's routines and the
// main window's twins of its copies to the PC, and the main window's
// "Copy to floppy..." command.
//
// Everything here runs on the GUI thread with the list fill ended by the
// caller (CopyFilesFromDisk ends it itself). Each failure gets its own box and
// the copy goes on with the next entry.
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <utility>

#include "FatAccess.h"
#include "Quorin_explorerFrame.h"
#include "WxText.h"
#include "platform.h"
#include "wxListBrowser.h"

namespace {

// A floppy file is copied out through a buffer of this size.
constexpr unsigned kChunkBytes = 64 * 1024;

// Why a copy to the PC failed when the PC's disk did not take all of it.
const char* const kNotWritten = "it could not be written in full to the destination folder";

// A message box with the error icon and an OK button.
void error_box(const wxString& text, wxWindow* parent) { wxMessageBox(text, "Error", wxOK | wxICON_ERROR, parent); }

// "Could not copy "name": " and why, for a floppy or PC name in the
// system's code page.
wxString cannot_copy(const std::string& name, const char* why) {
    return "Could not copy \"" + wx_from_system(name) + "\": " + why;
}

// The name a floppy entry gets on the PC: the entry's name, or for a search
// result (an absolute path) its last component, as a PC name; a byte with
// no meaning in the floppy's code page gets a visible form. False for a
// name that would lead out of the PC folder or name no file in it (empty,
// ".", "..", or holding the host's separator "/"); such names come only
// from a damaged floppy.
bool pc_name_of(const std::string& name, std::string& out) {
    // "/" is never the second byte of a double-byte character.
    const std::string own = !name.empty() && name[0] == '/' ? name.substr(name.rfind('/') + 1) : name;
    out = host::pc_name_from_floppy(own);
    if (out.empty() || out == "." || out == "..") return false;
    return out.find('/') == std::string::npos;
}

// Copies floppy files and folders into PC folders through one FAT access
// object, reporting to one window. A folder copy enters each floppy folder
// once, so a damaged floppy whose folders lead back into themselves ends.
class PcCopier {
public:
    PcCopier(FatFs& fs, wxWindow* parent) : fs_(fs), parent_(parent) {}

    // The file entry into the PC folder.
    void File(const std::string& folder, const FILEINFO& entry) {
        if (entry.is_directory) return;
        std::string name;
        if (!pc_name_of(entry.name, name)) {
            error_box(cannot_copy(entry.name, "the name cannot be used for a file on the PC"), parent_);
            return;
        }
        FIL file;
        if (!fs_.OpenFile(entry.name, file, FA_READ)) {
            error_box("Could not open file", parent_);
            return;
        }
        // A PC file of that name is replaced only by the complete copy: one
        // that fails leaves it as it was, and no partial file behind.
        host::PcFileWriter out;
        if (!out.Open(host::pc_join(folder, name))) {
            fs_.CloseFile(file);
            error_box("Could create file in destination folder", parent_);
            return;
        }
        const char* failure = Transfer(file, out.Stream());
        fs_.CloseFile(file);
        if (failure) {
            out.Abandon();
            error_box(cannot_copy(entry.name, failure), parent_);
            return;
        }
        // A full PC disk may show only when the last bytes go out.
        switch (out.Finish()) {
        case host::PcFileWriter::kPlaced: break;
        case host::PcFileWriter::kUnwritten: error_box(cannot_copy(entry.name, kNotWritten), parent_); break;
        case host::PcFileWriter::kUnplaced: error_box("Could create file in destination folder", parent_); break;
        }
    }

    // The folder entry, with everything below it, into a folder of that
    // name in the PC folder. Afterwards the FAT access object is where it was.
    void Folder(const std::string& folder, const FILEINFO& entry) {
        if (!entry.is_directory) return;
        std::string name;
        if (!pc_name_of(entry.name, name)) {
            error_box(cannot_copy(entry.name, "the name cannot be used for a folder on the PC"), parent_);
            return;
        }
        const std::string target = host::pc_join(folder, name);
        CreateDirectoryA(target.c_str(), nullptr);  // a folder that exists is used and filled
        std::string place = fs_.GetPath();
        std::vector<FILEINFO> entries;
        // A folder that cannot be read leaves its PC folder empty. A floppy
        // that cannot be selected answers with the floppy list: nothing of
        // that is copied either.
        if (fs_.ReadDirectory(entry.name, entries, true) && fs_.GetPath().size() > 1 && FirstVisit()) {
            for (const FILEINFO& inner : entries) {
                if (inner.name == "." || inner.name == "..") continue;
                if (inner.is_directory)
                    Folder(target, inner);
                else
                    File(target, inner);
            }
        }
        fs_.ChangeDirectory(place);  // where the caller's next entry lies
    }

private:
    // Copies the open floppy file into out in bounded pieces. Null when all
    // of it went to out (which may still hold some of it unwritten), else
    // what went wrong.
    const char* Transfer(FIL& file, FILE* out) {
        unsigned long long size = fs_.GetFileSize(file);
        // A floppy file is never larger than one floppy: a directory entry
        // that says so is damaged, and its chain could only repeat itself.
        unsigned long long floppy =
            static_cast<unsigned long long>(fs_.GetEntry(0)->sector_count) * fs_.GetDiskGeometry()->bytes_per_sector;
        if (size > floppy) return "it could not be read in full from the floppy";
        std::unique_ptr<char[]> buffer(new char[kChunkBytes]);
        while (size > 0) {
            unsigned piece = size < kChunkBytes ? static_cast<unsigned>(size) : kChunkBytes;
            if (!fs_.ReadFile(file, buffer.get(), piece)) return "it could not be read in full from the floppy";
            if (std::fwrite(buffer.get(), 1, piece, out) != piece) return kNotWritten;
            size -= piece;
        }
        return nullptr;
    }

    // True the first time the folder the FAT access object is at is met:
    // folders are known by floppy and first cluster, whatever path led there.
    bool FirstVisit() {
        std::string path = fs_.GetPath();
        size_t end = path.find('/', 1);
        unsigned long floppy = std::strtoul(path.substr(1, end == std::string::npos ? end : end - 1).c_str(), nullptr, 10);
        fat_module_DIR dir;
        if (f_opendir(&dir, fs_.GetInFloppyPath().c_str()) != FR_OK) return false;
        return seen_.insert({floppy, dir.sclust}).second;
    }

    FatFs& fs_;                                         // the FAT access object copied from
    wxWindow* parent_;                                  // parent of the message boxes
    std::set<std::pair<unsigned long, DWORD>> seen_;    // folders entered: floppy, first cluster
};

}  // namespace

void wxListBrowser::CopyFileToDisk(std::string folder, FILEINFO entry) { PcCopier(*fs, this).File(folder, entry); }

void wxListBrowser::CopyFolderToDisk(std::string folder, FILEINFO entry) {
    PcCopier(*fs, this).Folder(folder, entry);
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
    wxString question = "File \"" + wx_from_pc(pc_file) + "\" already exists. Do you want to overwrite it?";
    if (wxMessageBox(question, "Warning", wxYES_NO | wxICON_EXCLAMATION, this) != wxYES) return;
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
    for (const wxString& path : paths) CopyFileFromDisk(fs->GetPath(), pc_from_wx(path));
}

void Quorin_explorerFrame::CopyFileToDisk(std::string folder, FILEINFO entry) {
    PcCopier(drive, this).File(folder, entry);
}

void Quorin_explorerFrame::CopyFolderToDisk(std::string folder, FILEINFO entry) {
    PcCopier(drive, this).Folder(folder, entry);
}

void Quorin_explorerFrame::OnCopyToFloppy(wxCommandEvent&) {
    if (!DriveTest()) return;
    ListContent->CopyFilesFromDisk();
    ListContent->Navigate(".");
}
