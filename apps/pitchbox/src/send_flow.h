// The send flow inside the send dialog: the dialog's steps (each posted to
// it), the answers to the client layer's reports, and the message boxes
// that tell the user of a failure.
#pragma once

#include <windows.h>

namespace pitchbox {

// The send dialog (template 120); its parameter is the picked ObexTpTarget.
BOOL CALLBACK SendDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Posts one of the WM_SEND_* steps to the open send dialog.
void PostStep(UINT step);
// Ends the send dialog with 0 (once; nothing when none is open).
void EndSend();

// A message box of the add-in's texts: no owner, in front of everything.
void ShowAlert(UINT captionId, UINT textId);
// The caption every box of the add-in without a caption text of its own has.
extern const WCHAR kBoxCaption[];
// The flags of those boxes.
constexpr UINT kAlertFlags = MB_SETFOREGROUND | MB_TOPMOST | MB_ICONEXCLAMATION;

// Deletes the current contact's card file (sent, refused or abandoned).
// A card the layer still holds open stays named for a later call: every
// step of the dialog, and the end of the command, tries again.
void DropCard();

// The peer cannot be reached: its box, then the dialog ends.
void CannotReachPeer();

// Completion of the running operation ("Current operation complete.").
void CompletionStep();
// A refusal reported while the flow stood in `state`: its box, and when a
// contact's PUT was refused, the disconnect.
void ErrorStep(UINT captionId, UINT textId);

}  // namespace pitchbox
