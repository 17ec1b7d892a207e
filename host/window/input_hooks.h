// The input system as the touch panel, the keypad and tests reach it: key
// state, each thread's capture and focus, and the stylus routed to windows.
#pragma once

#include <windows.h>

namespace host {

// Sets a key's state as GetKeyState and GetAsyncKeyState report it.
void SetKeyDown(int vk, bool down);
// The window that has captured the mouse on a thread, and the thread's
// focus window (null for none), as the input system reads them to route
// the touch panel's and the keypad's messages.
HWND CaptureOfThread(DWORD thread_id);
HWND FocusOfThread(DWORD thread_id);

// The stylus on the touch panel, routed as the input system does.
// The window a touch at a screen point reaches: the topmost visible top-level
// window under it, then its deepest visible, enabled child under it. Null
// when none, or when the top-level window is disabled (a modal dialog owns it).
HWND WindowAtScreenPoint(POINT screen_point);
// Posts one stylus event to the window under the point (or the window that
// captured the stylus): WM_LBUTTONDOWN, WM_MOUSEMOVE and WM_LBUTTONUP in
// client coordinates, except that a press on a window's own scroll bar (its
// WM_NCHITTEST answers HTVSCROLL or HTHSCROLL) is WM_NCLBUTTONDOWN with the
// hit and the screen point. A press brings the window's program to the
// front. A tap on a caption button (window/caption_buttons.h) presses it
// when the stylus lifts on it. `pressed` is the window the stylus went down
// on, kept between events.
enum class StylusAction { kDown, kMove, kUp };
void DeliverStylus(StylusAction action, POINT screen_point, HWND* pressed);

}  // namespace host
