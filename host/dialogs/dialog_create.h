// Creating a dialog and its controls from a template.
#pragma once

#include <windows.h>

#include "core/result.h"
#include "dialogs/dialog_template.h"

namespace host::dialogs {

struct DialogRequest {
    HINSTANCE instance = nullptr;
    HWND parent = nullptr;
    DLGPROC proc = nullptr;
    LPARAM param = 0;
    bool modal = false;
};

// Creates the dialog hidden, creates its controls, sends WM_SETFONT and
// WM_INITDIALOG and sets the focus by its answer. A modeless dialog with
// WS_VISIBLE is shown; a modal one is left to its loop. Fails with no error
// of its own when WM_INITDIALOG destroyed the dialog.
Result<HWND> CreateDialogFromTemplate(const DialogTemplate& tmpl, const DialogRequest& request);

// Reads the template at `data` (a program's memory: its size is not known,
// the parser stops where the template ends).
Result<DialogTemplate> ReadProgramTemplate(LPCDLGTEMPLATEW data);

}  // namespace host::dialogs
