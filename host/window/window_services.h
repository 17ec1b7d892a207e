// What the window core offers the host's later services (dialogs, controls,
// GDI, the shell) and the test driver. System code uses the platform calls in
// winuser.h instead.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace host {

// Registers a built-in class that every process sees (the control library's
// "BUTTON", "static", ..., the dialog manager's "Dialog"). A process's own
// class of the same name takes precedence for that process. Returns the
// atom, or 0 with the last error set.
ATOM RegisterBuiltInClass(const WNDCLASSW& wc);

// Default processing of one message by DefWindowProcW, e.g. GDI's WM_PAINT,
// WM_ERASEBKGND and WM_CTLCOLOR* handling. Null removes it.
using DefaultMessageHandler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
void SetDefaultMessageHandler(UINT message, DefaultMessageHandler handler);

// Observes every call of a window procedure, on the calling thread, before
// it runs (tests compare message sequences). Null removes it.
using WindowCallObserver = std::function<void(HWND, UINT, WPARAM, LPARAM)>;
void SetWindowCallObserver(WindowCallObserver observer);

// Takes a window's invalid area (client coordinates) and validates it, as
// BeginPaint does. False when nothing was invalid.
bool TakeUpdateRect(HWND hwnd, RECT* rect, bool* erase);

// Runs `work` on the thread that owns `hwnd` (at once when that is the
// calling thread) and waits for it, serving sends meanwhile. False when the
// window or its thread is gone.
bool RunOnWindowThread(HWND hwnd, const std::function<void()>& work);

// A snapshot of one window, read without messages.
struct WindowSnapshot {
    HWND hwnd = nullptr;
    HWND parent = nullptr;
    HWND owner = nullptr;
    std::u16string class_name;
    std::u16string text;
    DWORD thread_id = 0;
    DWORD process_id = 0;
    DWORD style = 0;
    DWORD ex_style = 0;
    int id = 0;
    RECT rect{};  // in screen coordinates
};
bool SnapshotWindow(HWND hwnd, WindowSnapshot* out);
// Every window: top-level windows in Z order, each followed by its
// descendants (parents before children).
std::vector<WindowSnapshot> SnapshotWindows();

// ---- Message boxes ---------------------------------------------------------------
// Shows a message box and answers the button chosen (IDOK, IDYES, ...). The
// handheld tool shows it on the terminal; tests answer from a script.
using MessageBoxHandler = std::function<int(HWND owner, std::u16string text, std::u16string caption, UINT type)>;
// Null restores the default: the box is written to stderr and answered with
// its default button.
void SetMessageBoxHandler(MessageBoxHandler handler);
// The button a box of this type answers by default (MB_DEFBUTTONn).
int DefaultMessageBoxAnswer(UINT type);

using MessageBeepHandler = std::function<void(UINT type)>;
void SetMessageBeepHandler(MessageBeepHandler handler);

// ---- Input -------------------------------------------------------------------------
// Sets a key's state as GetKeyState and GetAsyncKeyState report it.
void SetKeyDown(int vk, bool down);

// ---- Screen ------------------------------------------------------------------------
// The screen's size in pixels; the work area spans it below the top bar.
void SetScreenSize(int width, int height);

}  // namespace host
