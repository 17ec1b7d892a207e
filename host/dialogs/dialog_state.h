// The dialog manager's record of each dialog it runs, kept beside the
// window (DWL_* slots hold what programs read), and the hooks tests and GDI
// plug in.
#pragma once

#include <windows.h>

#include <functional>

#include "window/dialog_hooks.h"

namespace host::dialogs {

struct DialogRecord {
    DLGPROC proc = nullptr;
    SIZE base_units{};
    HFONT font = nullptr;
    DWORD help_id = 0;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    HWND disabled_owner = nullptr;  // the owner a modal dialog disabled, until it is enabled again
    HWND saved_focus = nullptr;     // the control that had the focus when the dialog was deactivated
    int default_id = 0;             // DM_SETDEFID's; 0: the first default push button's
};

// The record to adopt for the dialog the calling thread is creating: its
// window procedure reaches DefDlgProcW first at WM_CREATE.
void SetPendingDialog(const DialogRecord* record);
// Adopts the pending record for `hwnd` if it has none yet.
void AdoptPendingDialog(HWND hwnd);

// Records `record` for `hwnd` unless it has one (its class procedure did not
// reach DefDlgProcW while it was created).
void EnsureDialogRecord(HWND hwnd, const DialogRecord& record);

// Runs `work` on the record of `hwnd` under the records' lock (no window
// calls inside). False when `hwnd` is not a dialog.
bool WithDialog(HWND hwnd, const std::function<void(DialogRecord&)>& work);
// A copy of the record; false when `hwnd` is not a dialog.
bool ReadDialog(HWND hwnd, DialogRecord* out);
void ForgetDialog(HWND hwnd);

void ReportDialog(HWND hwnd, DialogEvent event);

}  // namespace host::dialogs
