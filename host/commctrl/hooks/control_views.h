// The common controls as a person sees them, read without messages: a tab
// row's scroll and which tabs show whole, a command bar's buttons, the
// command bar's caption buttons. Shared by the common controls
// (commctrl_services.h) and the test hooks
// (host_testing/common_controls_driver.h).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace host::commctrl {

// The row of tabs as it shows: the first tab in view, where the scrolling
// arrows lie in the control's client area (empty when every tab fits; the
// left half scrolls back, the right half on) and, per tab, whether it shows
// whole, clear of the arrows.
struct TabRowView {
    int first = 0;
    RECT arrows{};
    std::vector<bool> whole;
};

// A command bar's (or menu bar's) button.
struct BarButtonView {
    int command = 0;
    BYTE state = 0;  // TBSTATE_*
    BYTE style = 0;  // TBSTYLE_*
    int image = 0;
    std::u16string text;  // a menu button's title or a button's label
    bool menu = false;    // opens a pop-up menu
    RECT rect{};          // in the bar's client coordinates
    std::u16string tool_tip;
};

// The caption buttons of a command bar (after CommandBar_AddAdornments).
enum class BarAdornment { kClose, kOk, kHelp };

}  // namespace host::commctrl
