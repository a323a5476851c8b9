// The three operations of the main window: each reads its page, hands the
// values to its image thread and runs the thread behind the waiting dialog.
// The thread reports every failure itself; the handler reports success.
#include <wx/msgdlg.h>

#include <string>

#include "DlgWaiting.h"
#include "DriveWriteLock.h"
#include "ImageThreads.h"
#include "ImagerTexts.h"
#include "Quorin_imagerFrame.h"
#include "WxText.h"

namespace {

// The device path of the floppy drive selected in a choice: "\\.\" followed
// by the item's text, or "\\.\" alone when nothing is selected.
std::string floppy_device(const wxChoice* choice) {
    std::string letter;
    system_from_wx(choice->GetStringSelection(), letter);
    return "\\\\.\\" + letter;
}

// The image file named in a text box, as a PC path: the host's own bytes,
// whatever letters its folders' names hold.
std::string image_path(const wxTextCtrl* box) { return pc_from_wx(box->GetValue()); }

// Runs the work thread (constructed, not yet created) behind a new waiting
// dialog and, when the thread has set the success flag, says so under the
// given caption. On return the thread has ended or never started.
void run_operation(wxWindow* frame, wxThread& work, const bool& success, const char* caption) {
    DlgWaiting* waiting = new DlgWaiting(frame, -1);
    waiting->StartThread(&work);
    if (success) wxMessageBox("Finished successfully", caption, wxOK | wxCENTRE, frame);
    waiting->Destroy();
}

}  // namespace

void Quorin_imagerFrame::OnCreateImage(wxCommandEvent& event) {
    ThreadCreateImage thread;
    bool success = false;
    thread.device_path = floppy_device(Choice1);
    thread.image_path = image_path(TextCtrl1);
    thread.success = &success;
    run_operation(this, thread, success, "Copy");
}

void Quorin_imagerFrame::OnWriteImage(wxCommandEvent& event) {
    ThreadWriteImage thread;
    bool success = false;
    thread.device_path = floppy_device(Choice2);
    // No other program of the suite writes to the floppy meanwhile.
    const std::string letter = thread.device_path.substr(4);
    DriveWriteLock lock(letter.empty() ? 0 : letter[0], this);
    if (!lock) return;
    thread.image_path = image_path(TextCtrl2);
    thread.success = &success;
    run_operation(this, thread, success, "Write");
}

void Quorin_imagerFrame::OnWriteImageVirtual(wxCommandEvent& event) {
    ThreadWriteImageVirtual thread;
    bool success = false;
    system_from_wx(Choice3->GetStringSelection(), thread.drive);
    DriveWriteLock lock(thread.drive.empty() ? 0 : thread.drive[0], this);
    if (!lock) return;
    thread.image_path = image_path(TextCtrl3);
    thread.partition = SpinCtrl1->GetValue();
    thread.success = &success;
    run_operation(this, thread, success, "Write");
}
