// The card animation of the send dialog: ten icon frames shown in turn in
// the dialog's icon control by a thread of its own while the dialog is open.
#pragma once

#include <windows.h>

namespace pitchbox {

// Starts the animation in `dialog`'s control 1045; a beep when the thread
// cannot start.
void StartCardAnimation(HWND dialog);
// Stops it and waits for its thread, which frees the frames.
void StopCardAnimation();

}  // namespace pitchbox
