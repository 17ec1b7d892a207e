// What dialogs and message boxes offer the host's services and tests. The
// dialog manager (host/dialogs) answers these calls; they are declared here,
// below it, for GDI, which measures dialog fonts and paints dialogs, and
// which the dialog manager itself draws with. Message boxes are dialogs,
// whose answers come from the handler set here (window/message_box.cpp).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "window/hooks/dialog_event.h"

namespace host {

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

// ---- Dialogs -----------------------------------------------------------------------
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
