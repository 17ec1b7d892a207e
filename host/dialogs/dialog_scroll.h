// A dialog taller than the window it has: a vertical scroll bar of its own
// moves its controls, as the platform does for pages laid out for a taller
// screen than the one they show on (a portrait page in landscape).
#pragma once

#include <windows.h>

namespace host::dialogs {

// Gives `dialog` a vertical scroll bar when its controls reach below its
// client area (set to the height they need), or takes it away and moves the
// controls back when they fit. Counts controls with WS_VISIBLE, shown or not
// yet. Controls that would reach under the bar are narrowed to its edge.
void FitDialogScrollBar(HWND dialog);

// Narrows the controls that reach under the dialog's own bar to its edge: a
// label wraps its text anew rather than lose its last letters under the bar.
// The dialog manager does it on WM_SIZE before the dialog procedure hears of
// the new size, so the procedure finds its controls as they will show.
void KeepControlsLeftOfBar(HWND dialog);

// WM_VSCROLL from the dialog's own scroll bar: moves its controls by the
// change of position. False when the dialog has no such bar.
bool ScrollDialog(HWND dialog, WPARAM wParam);

// Scrolls `dialog` by its own bar, when it has one, just far enough that
// `control` lies wholly in view (its top first when it is taller than the
// view).
void ScrollIntoView(HWND dialog, HWND control);

}  // namespace host::dialogs
