// Running a dialog from a named template through a frame procedure, and the
// box that reports a dialog that could not be opened.
#pragma once

#include "nrvnapp.h"

namespace nrvn {

// The record of a dialog about to open, with its initialisation value; null
// (after the failure box) when the base name does not fit the variant names.
NrvnPageRecord* NewDialogRecord(DLGPROC user_proc, LPCWSTR base, LPARAM init_param, BOOL pass_init_param);

// Runs the modal dialog from template `name` through `frame` with the record
// as its creation value; -1 with *error set when it could not be created.
INT_PTR RunDialogTemplate(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC frame, NrvnPageRecord* record,
                          DWORD* error);
// "Attempted to open dialog resource <name>, but failed with error <n>."
void ReportDialogFailure(LPCWSTR name, DWORD error);

}  // namespace nrvn
