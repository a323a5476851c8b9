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

// The drive letter selected in a choice: the item's text, empty when
// nothing is selected.
std::string chosen_drive(const wxChoice* choice) {
    std::string letter;
    system_from_wx(choice->GetStringSelection(), letter);
    return letter;
}

// The lock's drive letter for a choice's text (0 for none).
char lock_letter(const std::string& drive) { return drive.empty() ? 0 : drive[0]; }

// The device path of a floppy drive: "\\.\" followed by the choice's
// text, or "\\.\" alone when nothing is selected.
std::string floppy_device(const std::string& drive) { return "\\\\.\\" + drive; }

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
    thread.device_path = floppy_device(chosen_drive(Choice1));
    thread.image_path = image_path(TextCtrl1);
    thread.success = &success;
    run_operation(this, thread, success, "Copy");
}

void Quorin_imagerFrame::OnWriteImage(wxCommandEvent& event) {
    ThreadWriteImage thread;
    bool success = false;
    const std::string drive = chosen_drive(Choice2);
    thread.device_path = floppy_device(drive);
    // No other program of the suite writes to the floppy meanwhile.
    DriveWriteLock lock(lock_letter(drive), this);
    if (!lock) return;
    thread.image_path = image_path(TextCtrl2);
    thread.success = &success;
    run_operation(this, thread, success, "Write");
}

void Quorin_imagerFrame::OnWriteImageVirtual(wxCommandEvent& event) {
    ThreadWriteImageVirtual thread;
    bool success = false;
    thread.drive = chosen_drive(Choice3);
    DriveWriteLock lock(lock_letter(thread.drive), this);
    if (!lock) return;
    thread.image_path = image_path(TextCtrl3);
    thread.partition = SpinCtrl1->GetValue();
    thread.success = &success;
    run_operation(this, thread, success, "Write");
}
