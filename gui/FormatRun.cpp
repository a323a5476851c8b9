// The partition-and-format run: the Start format command, the formatting
// tool's start method of the waiting dialog, and its worker thread.
//
// The worker lays out the table and formats every floppy while the GUI
// thread waits in the dialog's modal loop; it touches no window and hands one
// piece of work back: show the outcome over the dialog, then end the dialog.
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include <cstdint>
#include <string>

#include "DriveWriteLock.h"
#include "DlgWaiting.h"
#include "GuiThread.h"
#include "LossQuestion.h"
#include "Quorin_guiFrame.h"
#include "zonemap.h"

namespace {

// The second line of the box for a drive that cannot hold the floppies asked for.
std::string how_many_fit(unsigned fit) {
    if (fit == 0) return "No floppy of this size fits on this flash drive";
    if (fit == 1) return "At most 1 floppy of this size fits on this flash drive";
    return "At most " + std::to_string(fit) + " floppies of this size fit on this flash drive";
}

class WorkerThread : public wxThread {
public:
    WorkerThread(DlgWaiting* dialog, MyPartitionTable* drive, int count, uint32_t floppy_bytes, bool quick)
        : wxThread(wxTHREAD_DETACHED), drive(drive), dialog(dialog), count(count), floppy_bytes(floppy_bytes),
          quick(quick) {}
    virtual ~WorkerThread() {}

protected:
    // Partitions, formats, hands the outcome to the GUI thread; returns 0.
    virtual ExitCode Entry() {
        std::string text = "Finished partitioning and formatting the flash drive";
        const char* caption = "Success";
        long style = wxOK | wxICON_INFORMATION;
        if (!drive->CreateTable(static_cast<unsigned int>(count), static_cast<unsigned long long>(floppy_bytes))) {
            text = "Could not partition the flash drive";
            caption = "Error";
            style = wxOK | wxICON_ERROR;
            // Too many floppies for the drive: say how many would do.
            const unsigned fit = drive->FloppiesThatFit(floppy_bytes);
            if (static_cast<unsigned>(count) > fit) text += "\n" + how_many_fit(fit);
        } else if (!drive->FormatAll(quick)) {
            text = "Could not format the partitions";
            caption = "Error";
            style = wxOK | wxICON_EXCLAMATION;
        }
        // From here on the worker uses nothing of the run: the dialog may be
        // gone by the time the GUI thread has shown the box.
        DlgWaiting* waiting = dialog;
        gui_thread::post([waiting, text, caption, style] {
            wxMessageBox(text, caption, style, waiting);
            waiting->EndWaiting();
        });
        return 0;
    }

private:
    MyPartitionTable* drive;  // the frame's drive; the worker's alone while it runs
    DlgWaiting* dialog;       // the dialog shown during the run; parent of the outcome box
    int count;                // number of floppies, 1 to 1000
    uint32_t floppy_bytes;    // size of one floppy in bytes
    bool quick;               // quick format
};

}  // namespace

int DlgWaiting::StartFormat(MyPartitionTable* drive, int count, uint32_t floppy_bytes, bool quick) {
    // A worker that does not start sends no outcome, so the dialog is not
    // shown: the run ends with a box of its own and the drive untouched.
    if (!RunDetached(new WorkerThread(this, drive, count, floppy_bytes, quick))) {
        wxMessageBox("Could not start the formatting", "Error", wxOK | wxICON_ERROR, GetParent());
        return wxID_CANCEL;
    }
    return ShowModal();
}

void Quorin_guiFrame::OnStartFormat(wxCommandEvent& event) {
    const int count = SpinCtrl1->GetValue();
    const int selected = Choice1->GetSelection();
    if (selected == wxNOT_FOUND) return;
    const intptr_t row = reinterpret_cast<intptr_t>(Choice1->GetClientData(static_cast<unsigned int>(selected)));
    const uint32_t floppy_bytes = template_floppy_bytes(sects_floppy[row]);

    if (!ask_before_loss("Are you sure want to format the flash drive?", "Warning", this)) return;
    if (!OpenListedDisk()) return;

    {
        // The run lays out a new table: what the drive held before is not
        // compared.
        DriveWriteLock lock(drive, this, false);
        if (!lock) {
            drive.CloseDisk();
            return;
        }
        DlgWaiting* dialog = new DlgWaiting(this, -1);
        const bool quick = CheckBox1->GetValue();
        dialog->StartFormat(&drive, count, floppy_bytes, quick);
        delete dialog;
    }

    // A refused layout or a failed write leaves the drive object with a table
    // the drive does not hold: the facts show what was read from the drive.
    ReopenListedDisk();
    UpdateDiskInfo();
    drive.CloseDisk();
}
