// The bulk copy dialog and its summary, and the main window's bulk copy
// command.
#include "BulkCopy.h"
#include "Quorin_explorerFrame.h"

void Quorin_explorerFrame::OnBulkCopy(wxCommandEvent& event) {
    if (!DriveTest()) return;
}
