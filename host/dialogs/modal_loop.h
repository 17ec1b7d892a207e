// Running a modal dialog: the owner disabled, a message loop of its own
// until EndDialog (or WM_QUIT), the owner enabled again.
#pragma once

#include "dialogs/dialog_create.h"

namespace host::dialogs {

// EndDialog's result; -1 when the dialog could not be created, 0 when a
// WM_QUIT ended the loop (posted again for the loop outside).
INT_PTR RunModalDialog(const DialogTemplate& tmpl, DialogRequest request);

}  // namespace host::dialogs
