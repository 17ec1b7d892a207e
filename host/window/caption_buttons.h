// The Windows CE caption buttons: close (WS_SYSMENU), ok
// (WS_EX_CAPTIONOKBTN) and help (WS_EX_CONTEXTHELP) at the right end of a
// window's caption, or, for the window in front without a caption of its
// own (a full-screen dialog), at the right end of the Pocket PC top bar.
// Painting and the stylus read the same places from here.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "window/dialog_hooks.h"

namespace host {

struct CaptionButtonBox {
    CaptionButton button;
    RECT box;
};

// The buttons a window of these styles shows on `bar` (a caption or the top
// bar), right to left: close, ok, help.
std::vector<CaptionButtonBox> CaptionButtonBoxes(const RECT& bar, DWORD style, DWORD ex_style);

// The caption of a window of this size and these styles, in window
// coordinates; empty without WS_CAPTION.
RECT CaptionRect(SIZE window, DWORD style, DWORD ex_style);

// The top bar above the work area (screen coordinates; empty when the work
// area reaches the top), and the window whose buttons it shows: the
// foreground window when it has no caption of its own, else null.
RECT TopBarRect();
HWND TopBarWindow();

// The caption button of `hwnd` under the screen point: on its caption, or on
// the top bar when the top bar shows its buttons.
std::optional<CaptionButton> CaptionButtonAt(HWND hwnd, POINT screen_point);

}  // namespace host
