// Toolbars and the Windows CE command bar: buttons with images, a menu bar
// of pop-up menus, tool tips and the caption buttons (adornments). The
// shell's menu bar builds on the same buttons.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "commctrl/common_control.h"

namespace host::commctrl {

struct BarButton {
    int image = 0;
    int command = 0;
    BYTE state = TBSTATE_ENABLED;
    BYTE style = TBSTYLE_BUTTON;
    DWORD_PTR data = 0;
    INT_PTR string = 0;
    std::u16string text;    // a menu bar button's title, or a text button's label
    HMENU popup = nullptr;  // a menu bar button's pop-up menu
};

struct BarBitmap {
    HINSTANCE instance = nullptr;
    UINT_PTR id = 0;
    int count = 0;
    int width = 0;
    int height = 0;
};

struct CommandBarState : ControlBase {
    std::vector<BarButton> buttons;
    std::vector<BarBitmap> bitmaps;
    int image_count = 0;
    HMENU menu = nullptr;        // the menu bar's menu
    bool owns_menu = false;      // loaded by the bar: destroyed with it
    LPWSTR* tooltips = nullptr;  // the program's array, kept as given
    UINT tooltip_count = 0;
    DWORD adornments = 0;  // CMDBAR_*; nonzero once added (the close button)
    bool has_adornments = false;
};

// The bar's height at the screen's dots per inch.
int CommandBarHeight();
// Button geometry, left to right from the bar's left edge.
RECT BarButtonRect(HWND bar, const CommandBarState& state, int index);
// Inserts one menu bar button per pop-up menu of `menu` at `at`.
bool InsertMenuButtons(HWND bar, CommandBarState& state, HMENU menu, int at);
// A tap on the button with this command (or the menu bar button at
// `index` when command is 0): check buttons toggle, the parent gets
// WM_COMMAND; a menu bar button opens its pop-up menu.
bool PressBarButton(HWND bar, CommandBarState& state, int index);
int IndexOfCommand(const CommandBarState& state, int command);
// The caption buttons a command bar shows at its right end once
// CommandBar_AddAdornments ran: close always, OK and help when asked.
enum class Adornment { kClose, kOk, kHelp };
bool PressAdornment(HWND bar, const CommandBarState& state, Adornment which);
// Where they lie on the bar's client area, right to left, square as the bar
// is high.
struct AdornmentBox {
    Adornment which;
    RECT box;
};
std::vector<AdornmentBox> AdornmentBoxes(const CommandBarState& state, const RECT& client);
// The tool tip of button `index`, or empty.
std::u16string ToolTipOf(const CommandBarState& state, int index);

LRESULT CommandBarHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PaintCommandBar(HWND hwnd, const CommandBarState& state, HDC dc);

}  // namespace host::commctrl
