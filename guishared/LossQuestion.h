// The one form of a question whose Yes destroys data: a format, a delete, a
// file replaced, an image written over a floppy. Yes and No with the warning
// icon, and No the default button, so that Return alone (or a key pressed
// before the box was read) never destroys anything.
#pragma once
#include <wx/string.h>
#include <wx/window.h>
// Asks text under caption, owned by parent (null: no owner); true for Yes.
// On the GUI thread.
bool ask_before_loss(const wxString& text, const wxString& caption, wxWindow* parent);
