// The messages that the dialog frame and the page frame handle alike.
#pragma once

#include "nrvnapp.h"

namespace nrvn {

// Calls the dialog's own procedure directly.
BOOL CallUser(const NrvnPageRecord* record, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Asks NRVNM_HASCOMMANDBAR, NRVNM_NOAUTOLAYOUT, NRVNM_NOMENUBAR and
// NRVNM_NOERASE, then NRVNM_NOOKBUTTON when `ask_ok_button`, and keeps the
// answers.
void AskLayoutQuestions(HWND dialog, NrvnPageRecord* record, bool ask_ok_button);

// Moves the controls up by `pixels_at_96` (at the screen's resolution),
// unless the dialog brings its own command bar.
void ShiftControlsUp(HWND dialog, NrvnPageRecord* record, int pixels_at_96);

// Each handler returns true when it answered the message (with *result);
// false passes it on to the dialog's own procedure.
bool HandleEraseBackground(HWND dialog, const NrvnPageRecord* record, HDC dc, BOOL* result);
bool HandlePaint(HWND dialog, const NrvnPageRecord* record, BOOL* result);
bool IsControlColorMessage(UINT message);
bool HandleControlColor(const NrvnPageRecord* record, HDC dc, HWND control, BOOL* result);
// A control that shows the page through it (a static, check box, radio
// button or group box) and has no colours of its own: the page colour,
// so that it never stands out as a patch of the platform's static colour.
bool HandlePageBackground(const NrvnPageRecord* record, UINT message, HDC dc, HWND control, BOOL* result);
// With a help file: help at the dialog's topic, its title or the start,
// as the program asked at initialisation.
bool HandleHelp(HWND dialog, const NrvnPageRecord* record, BOOL* result);
// A tap on the help icon of the title bar asks for help; always passed on.
void CheckHelpTap(HWND dialog, const NrvnPageRecord* record, LPARAM point);
void DestroyExtraWindows(NrvnPageRecord* record);

// WM_ERASEBKGND, WM_PAINT, WM_HELP and WM_LBUTTONDOWN, as both frames handle
// them: true when answered (with *result), false to pass the message on.
bool HandleFrameMessage(HWND dialog, const NrvnPageRecord* record, UINT message, WPARAM wParam, LPARAM lParam,
                        BOOL* result);

// The end of both frames: control colours from the ColorList, the extra
// windows destroyed at WM_DESTROY, everything else (and WM_DESTROY too) to
// the dialog's own procedure; a control colour it leaves (0) is the page's.
BOOL PassOnToUser(HWND dialog, NrvnPageRecord* record, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace nrvn
