// What the window core offers the host's later services (dialogs, controls,
// GDI, the shell) and the test driver. System code uses the platform calls in
// winuser.h instead.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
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

// The window's frame changed (a scroll bar of its own shown or hidden): it
// is drawn anew, and hears WM_SIZE when its client size differs from the one
// it last heard of. Only a real change is told, so a window that shows a bar
// in WM_SIZE hears once more, not forever.
void FrameChanged(HWND hwnd);

// Runs `work` on the thread that owns `hwnd` (at once when that is the
// calling thread) and waits for it, serving sends meanwhile. False when the
// window or its thread is gone.
bool RunOnWindowThread(HWND hwnd, const std::function<void()>& work);

// State another service keeps with a window (a control's, a dialog's, a
// property sheet's beside its dialog's), of a kind it names by the address of
// a tag of its own; each kind is kept apart. Tags must have addresses of
// their own (writable objects: equal read-only constants may share one). It is released with the
// window however the window goes (DestroyWindow, or its thread's end, which
// sends no messages). Null state detaches it.
bool AttachWindowState(HWND hwnd, const void* kind, std::shared_ptr<void> state);
// The state of that kind, or null.
std::shared_ptr<void> WindowStateOf(HWND hwnd, const void* kind);

// The visible top-level windows from front to back as the user sees them:
// topmost ones first, every owned pop-up in front of its owner. A window's
// painting is clipped by those in front of it.
std::vector<HWND> TopLevelWindowsFrontToBack();

// Paints the desktop in `area` (screen coordinates) where no visible
// top-level window lies, as the desktop window erases its background: a
// top-level window that hides, moves or is destroyed leaves no stale pixels
// where nothing else lies. GDI installs it; null removes it.
using DesktopPainter = std::function<void(const RECT& area)>;
void SetDesktopPainter(DesktopPainter painter);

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
// A message box is a dialog; when it appears the handler is asked for the
// button chosen (IDOK, IDYES, ...), which ends it at once, or 0, which leaves
// it open for the user (a test's driver) to press a button. The handheld tool
// answers on the terminal; tests answer from a script.
using MessageBoxHandler = std::function<int(HWND owner, std::u16string text, std::u16string caption, UINT type)>;
// Null restores the default: the box is written to stderr and answered with
// its default button.
void SetMessageBoxHandler(MessageBoxHandler handler);
// Asks the handler (or the default) about a box being shown.
int AnswerMessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type);
// The button a box of this type answers by default (MB_DEFBUTTONn).
int DefaultMessageBoxAnswer(UINT type);
// The buttons of a box of this type, left to right (empty for an invalid type).
std::vector<int> MessageBoxButtons(UINT type);

using MessageBeepHandler = std::function<void(UINT type)>;
void SetMessageBeepHandler(MessageBeepHandler handler);

// ---- Input -------------------------------------------------------------------------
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

// ---- Screen ------------------------------------------------------------------------
// The screen's size in pixels; the work area spans it below the top bar.
void SetScreenSize(int width, int height);

}  // namespace host

// ---- Dialogs -----------------------------------------------------------------------
namespace host {

// A dialog's font as its template names it (DS_SETFONT); empty face: the
// system's dialog font.
struct DialogFont {
    std::u16string face;
    int point_size = 0;
    int weight = 0;
    bool italic = false;
};
// The dialog base units of a font (average character width and height in
// pixels) and the font handle dialogs give their controls (WM_SETFONT).
struct DialogFontMetrics {
    SIZE base_units{};
    HFONT font = nullptr;  // owned by the provider; null: none
};
// By default GDI measures the font's real text (MeasureDialogFontWithText);
// a provider set here answers instead (tests), and null restores the default.
using DialogFontProvider = std::function<DialogFontMetrics(const DialogFont&)>;
void SetDialogFontProvider(DialogFontProvider provider);
DialogFontMetrics MeasureDialogFont(const DialogFont& font);

// Tells tests about dialogs on the dialog's thread: created (after
// WM_INITDIALOG), its modal loop idle (nothing left to do), ended (EndDialog
// or destroyed). Null removes it.
enum class DialogEvent { kCreated, kIdle, kEnded };
using DialogObserver = std::function<void(HWND dialog, DialogEvent event)>;
void SetDialogObserver(DialogObserver observer);

// Whether `hwnd` is a dialog the dialog manager created and still runs.
bool IsDialogWindow(HWND hwnd);
// Whether it runs (or will run) a modal loop of its own.
bool IsModalDialog(HWND hwnd);

// A tap on a caption button of a Windows CE window: the OK button
// (WS_EX_CAPTIONOKBTN) sends WM_COMMAND IDOK, the help button
// (WS_EX_CONTEXTHELP) sends WM_HELP, the close button (WS_SYSMENU) sends
// WM_CLOSE (a dialog's is IDCANCEL). False when the window has no such button.
enum class CaptionButton { kOk, kHelp, kClose };
bool PressCaptionButton(HWND hwnd, CaptionButton button);

}  // namespace host
