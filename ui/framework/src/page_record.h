// The record of an open framework dialog or page: made cleared with its
// variant names and background, kept in the window's user data, freed with
// everything it owns.
#pragma once

#include "nrvnapp.h"

namespace nrvn {

// A cleared record for `base` with the static-control background colour and
// a brush of it; null when `base` does not fit the names or memory runs out.
NrvnPageRecord* AllocPageRecord(DLGPROC user_proc, LPCWSTR base);
// Destroys the colour list, deletes both fonts and the brush, frees the record.
void FreePageRecord(NrvnPageRecord* record);

// The record of a framework dialog or page (null before WM_INITDIALOG).
NrvnPageRecord* RecordOf(HWND dialog);
void AttachRecord(HWND dialog, NrvnPageRecord* record);

}  // namespace nrvn
