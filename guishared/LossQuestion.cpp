/*
 * Wraps wxMessageBox in the fixed Yes/No form, with No preselected.
 */
#include "LossQuestion.h"
#include <wx/msgdlg.h>
bool ask_before_loss(const wxString& text, const wxString& caption, wxWindow* parent) {
    return wxMessageBox(text, caption, wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION | wxCENTRE, parent) == wxYES;
}
