#include "DriveWriteLock.h"

#include <wx/msgdlg.h>

#include <cstring>
#include <memory>

namespace {

// How long a window waits for another program's write to end before it says
// the drive is in use: a shell job's single copy ends within it, a format of
// a whole drive does not.
constexpr double kWaitSeconds = 2;

// Whether the drive holds the table the object read when it opened it.
bool same_table(MyPartitionTable& drive) {
    const unsigned s = drive.GetDiskGeometry()->bytes_per_sector;
    if (s == 0) return true;  // nothing to compare; the write reports the drive
    std::unique_ptr<PartitionTableBlock> stored(new PartitionTableBlock);
    if (!drive.DiskRead(drive.pt_sector() * s, stored.get(), sizeof *stored)) return true;
    return std::memcmp(stored.get(), drive.GetPartitionTable(), sizeof *stored) == 0;
}

}  // namespace

DriveWriteLock::DriveWriteLock(char letter, wxWindow* parent, host::DriveLock::Mode mode) {
    const host::DriveLock::Result taken = lock_.Take(letter, mode, kWaitSeconds);
    may_write_ = taken != host::DriveLock::kBusy;
    if (!may_write_)
        wxMessageBox(wxString::Format("%c: is in use by another program", letter), "Error", wxOK | wxICON_ERROR,
                     parent);
}

DriveWriteLock::DriveWriteLock(MyPartitionTable& drive, wxWindow* parent, bool check_table,
                               host::DriveLock::Mode mode)
    : DriveWriteLock(drive.GetDriveLetter(), parent, mode) {
    if (!may_write_ || !check_table || !drive.IsOpen() || same_table(drive)) return;
    wxMessageBox(wxString::Format("%c: was changed by another program since it was opened; open it again first",
                                  drive.GetDriveLetter()),
                 "Error", wxOK | wxICON_ERROR, parent);
    may_write_ = false;
}
