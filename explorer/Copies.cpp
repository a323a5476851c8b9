// Copies between the PC and the floppies: the list browser's routines and the
// main window's twins of its copies to the PC, and the main window's
// "Copy to floppy..." command.
#include <wx/msgdlg.h>

#include "Quorin_explorerFrame.h"
#include "wxListBrowser.h"

void wxListBrowser::CopyFileToDisk(std::string folder, FILEINFO entry) {}

void wxListBrowser::CopyFolderToDisk(std::string folder, FILEINFO entry) {}

void wxListBrowser::CopyFileFromDisk(std::string floppy_folder, std::string pc_file) {}

void wxListBrowser::CopyFilesFromDisk() {}

void Quorin_explorerFrame::CopyFileToDisk(std::string folder, FILEINFO entry) {}

void Quorin_explorerFrame::CopyFolderToDisk(std::string folder, FILEINFO entry) {}

void Quorin_explorerFrame::OnCopyToFloppy(wxCommandEvent& event) {
    if (!DriveTest()) return;
}
