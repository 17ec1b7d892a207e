// The toolbar messages and the buttons of command bars and menu bars.
#include "commctrl/command_bar.h"

#include <algorithm>

#include "menus/menu_services.h"
#include "window/screen.h"

namespace host::commctrl {
namespace {

// Marks the whole bar for repainting and does not draw at once, so several changes in a row can
// share one WM_PAINT.
void Changed(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

constexpr int kButtonWidth = 23;  // a 16-pixel image with its frame, at 96 dots per inch
constexpr int kSeparatorWidth = 6;
constexpr int kMenuPadding = 10;  // around a menu title

// Painting, hit tests and TB_GETITEMRECT get their widths from here through BarButtonRect. The
// hidden test comes first so that a hidden separator or menu title takes no room either. At 96
// dots per inch a title 40 pixels wide takes 50 with its padding.
int WidthOf(const CommandBarState& state, const BarButton& b) {
    if (b.state & TBSTATE_HIDDEN) return 0;
    if (b.style & TBSTYLE_SEP) return ScaleToScreen(kSeparatorWidth);
    if (b.popup) return ScaleToScreen(kMenuPadding) + controls::TextWidthIn(state.font, b.text);
    return ScaleToScreen(kButtonWidth);
}

// The text and pop-up menu keep their defaults, so a button made here is painted from its image.
// The string value is only stored, for TB_GETBUTTON to hand back.
BarButton FromTb(const TBBUTTON& tb) {
    BarButton b;
    b.image = tb.iBitmap;
    b.command = tb.idCommand;
    b.state = tb.fsState;
    b.style = tb.fsStyle;
    b.data = tb.dwData;
    b.string = tb.iString;
    return b;
}

// Serves both TB_ADDBUTTONS and TB_INSERTBUTTON. A position past the end is pulled back to it:
// inserting at 10 in a bar of three buttons appends.
LRESULT AddButtons(HWND hwnd, CommandBarState& state, int at, UINT count, const TBBUTTON* buttons) {
    if (buttons == nullptr) return FALSE;
    at = std::clamp(at, 0, static_cast<int>(state.buttons.size()));
    for (UINT i = 0; i < count; ++i) {
        // Adding i to the position keeps the caller's order; inserting each one at the same place
        // would reverse it.
        state.buttons.insert(state.buttons.begin() + at + static_cast<int>(i), FromTb(buttons[i]));
    }
    Changed(hwnd);
    return TRUE;
}

// TB_SETSTATE-like changes on the button with a command: `bit` on or off.
LRESULT SetBit(HWND hwnd, CommandBarState& state, int command, BYTE bit, bool on) {
    const int index = IndexOfCommand(state, command);
    // An unknown command changes nothing and causes no repaint.
    if (index < 0) return FALSE;
    BYTE& s = state.buttons[static_cast<size_t>(index)].state;
    s = static_cast<BYTE>(on ? (s | bit) : (s & ~bit));
    if (bit == TBSTATE_CHECKED && on && (state.buttons[static_cast<size_t>(index)].style & TBSTYLE_GROUP)) {
        // A checked button of a group releases the others of its group.
        for (int d : {-1, 1}) {
            // Walks outwards from the button, first left and then right, until a separator or a
            // button outside any group ends the run. With group buttons at 2, 3 and 4 and a
            // separator at 5, checking 3 clears 2 and 4 and leaves 6 alone.
            for (int i = index + d; i >= 0 && i < static_cast<int>(state.buttons.size()); i += d) {
                BarButton& other = state.buttons[static_cast<size_t>(i)];
                if (!(other.style & TBSTYLE_GROUP) || (other.style & TBSTYLE_SEP)) break;
                other.state = static_cast<BYTE>(other.state & ~TBSTATE_CHECKED);
            }
        }
    }
    Changed(hwnd);
    return TRUE;
}

// An unknown command reads as FALSE, the same answer as a bit that is off.
LRESULT HasBit(const CommandBarState& state, int command, BYTE bit) {
    const int index = IndexOfCommand(state, command);
    return index >= 0 && (state.buttons[static_cast<size_t>(index)].state & bit) ? TRUE : FALSE;
}

// Images are numbered across all the bar's bitmaps in the order they were added. Adding 15 images
// and then 4 returns 0 and then 15, so image 16 is the second one of the second bitmap. BarImage
// finds it by walking the same counts, so the list must keep its order.
LRESULT AddBitmap(CommandBarState& state, int count, const TBADDBITMAP* bitmap) {
    if (bitmap == nullptr || count < 0) return -1;
    const int first = state.image_count;
    // TBADDBITMAP carries no image size, and TB_SETBITMAPSIZE stores none here, so images added by
    // message count as 16 by 16.
    state.bitmaps.push_back({bitmap->hInst, bitmap->nID, count, 16, 16});
    state.image_count += count;
    return first;
}

// The toolbar messages that CommandBarHandler does not take itself. Some carry a command in wParam
// and look the button up with IndexOfCommand; others carry an index or a count and use wParam
// directly.
LRESULT Buttons(HWND hwnd, CommandBarState& state, UINT message, WPARAM wParam, LPARAM lParam) {
    const int command = static_cast<int>(wParam);
    switch (message) {
        // Accepted without effect: sizes come from the constants above, and buttons are read as
        // the TBBUTTON this code was built with.
        case TB_BUTTONSTRUCTSIZE:
        case TB_SETBUTTONSIZE:
        case TB_SETBITMAPSIZE:
        case TB_AUTOSIZE:
            return TRUE;
        case TB_ADDBUTTONS:
            return AddButtons(hwnd, state, static_cast<int>(state.buttons.size()), static_cast<UINT>(wParam),
                              reinterpret_cast<const TBBUTTON*>(lParam));
        case TB_INSERTBUTTON:
            return AddButtons(hwnd, state, static_cast<int>(wParam), 1, reinterpret_cast<const TBBUTTON*>(lParam));
        case TB_DELETEBUTTON:
            // The comparison is unsigned, so a negative index from the caller becomes a huge value
            // and is refused too.
            if (wParam >= state.buttons.size()) return FALSE;
            state.buttons.erase(state.buttons.begin() + static_cast<std::ptrdiff_t>(wParam));
            Changed(hwnd);
            return TRUE;
        case TB_BUTTONCOUNT:
            return static_cast<LRESULT>(state.buttons.size());
        case TB_GETBUTTON: {
            auto* out = reinterpret_cast<TBBUTTON*>(lParam);
            if (out == nullptr || wParam >= state.buttons.size()) return FALSE;
            const BarButton& b = state.buttons[wParam];
            *out = TBBUTTON{b.image, b.command, b.state, b.style, {0, 0}, b.data, b.string};
            return TRUE;
        }
        case TB_COMMANDTOINDEX:
            return IndexOfCommand(state, command);
        case TB_ENABLEBUTTON:
            // The switch value is in the low word of lParam; the high word is ignored.
            return SetBit(hwnd, state, command, TBSTATE_ENABLED, LOWORD(lParam) != 0);
        case TB_CHECKBUTTON:
            return SetBit(hwnd, state, command, TBSTATE_CHECKED, LOWORD(lParam) != 0);
        case TB_PRESSBUTTON:
            return SetBit(hwnd, state, command, TBSTATE_PRESSED, LOWORD(lParam) != 0);
        case TB_HIDEBUTTON:
            return SetBit(hwnd, state, command, TBSTATE_HIDDEN, LOWORD(lParam) != 0);
        case TB_INDETERMINATE:
            return SetBit(hwnd, state, command, TBSTATE_INDETERMINATE, LOWORD(lParam) != 0);
        case TB_ISBUTTONENABLED:
            return HasBit(state, command, TBSTATE_ENABLED);
        case TB_ISBUTTONCHECKED:
            return HasBit(state, command, TBSTATE_CHECKED);
        case TB_ISBUTTONPRESSED:
            return HasBit(state, command, TBSTATE_PRESSED);
        case TB_ISBUTTONHIDDEN:
            return HasBit(state, command, TBSTATE_HIDDEN);
        case TB_GETSTATE: {
            const int index = IndexOfCommand(state, command);
            // Returns -1 for an unknown command, because 0 is a valid state: a button with no bits
            // set.
            return index < 0 ? -1 : state.buttons[static_cast<size_t>(index)].state;
        }
        case TB_SETSTATE: {
            const int index = IndexOfCommand(state, command);
            if (index < 0) return FALSE;
            // Replaces all the state bits at once and bypasses SetBit, so checking a group button
            // this way leaves the others of its group as they are.
            state.buttons[static_cast<size_t>(index)].state = static_cast<BYTE>(LOWORD(lParam));
            Changed(hwnd);
            return TRUE;
        }
        case TB_ADDBITMAP:
            return AddBitmap(state, static_cast<int>(wParam), reinterpret_cast<const TBADDBITMAP*>(lParam));
        case TB_CHANGEBITMAP: {
            const int index = IndexOfCommand(state, command);
            if (index < 0) return FALSE;
            state.buttons[static_cast<size_t>(index)].image = static_cast<int>(LOWORD(lParam));
            Changed(hwnd);
            return TRUE;
        }
        case TB_GETBITMAP: {
            const int index = IndexOfCommand(state, command);
            return index < 0 ? -1 : state.buttons[static_cast<size_t>(index)].image;
        }
        case TB_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (rect == nullptr || wParam >= state.buttons.size()) return FALSE;
            *rect = BarButtonRect(hwnd, state, static_cast<int>(wParam));
            return TRUE;
        }
        case TB_SETTOOLTIPS:
            // Windows CE's form: a count and the program's array of strings (kept, not copied).
            if (lParam == 0) return 0;
            // The program must keep the array and its strings alive while the bar may use them,
            // since ToolTipOf reads through this pointer on each call.
            state.tooltips = reinterpret_cast<LPWSTR*>(lParam);
            state.tooltip_count = static_cast<UINT>(wParam);
            return TRUE;
        case TB_GETTOOLTIPS:
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int CommandBarHeight() { return ScaleToScreen(26); }

// Finds the first match from the left. Separators and menu titles are skipped because their
// command values do not name a button that can be pressed: GetMenuItemID gives -1 for an item that
// opens a submenu.
int IndexOfCommand(const CommandBarState& state, int command) {
    for (size_t i = 0; i < state.buttons.size(); ++i) {
        const BarButton& b = state.buttons[i];
        if (b.popup == nullptr && !(b.style & TBSTYLE_SEP) && b.command == command) return static_cast<int>(i);
    }
    return -1;
}

// Adds up the widths of the buttons to the left, so nothing is cached and a change to one button
// moves those after it. At 96 dots per inch, after two image buttons and a separator the next
// starts at 23 + 23 + 6 = 52 and ends at 75. The index must be within the list.
RECT BarButtonRect(HWND, const CommandBarState& state, int index) {
    int x = 0;
    for (int i = 0; i < index; ++i) x += WidthOf(state, state.buttons[static_cast<size_t>(i)]);
    const int width = WidthOf(state, state.buttons[static_cast<size_t>(index)]);
    return RECT{x, 0, x + width, CommandBarHeight()};
}

bool InsertMenuButtons(HWND bar, CommandBarState& state, HMENU menu, int at) {
    const int count = GetMenuItemCount(menu);
    // GetMenuItemCount gives -1 for a handle that is not a menu; the bar is then left untouched.
    if (count < 0) return false;
    at = std::clamp(at, 0, static_cast<int>(state.buttons.size()));
    for (int i = 0; i < count; ++i) {
        BarButton b;
        WCHAR title[64] = {};
        // The buffer holds 63 characters and the ending null, so a longer title is cut.
        GetMenuStringW(menu, static_cast<UINT>(i), title, 64, MF_BYPOSITION);
        b.text = title;
        b.popup = GetSubMenu(menu, i);
        b.command = static_cast<int>(GetMenuItemID(menu, i));
        b.style = TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE;
        if (b.popup == nullptr) continue;  // a menu bar shows its pop-up menus
        // The position advances only when a button goes in, so the titles stay side by side in
        // menu order even when plain items between them are skipped.
        state.buttons.insert(state.buttons.begin() + at++, std::move(b));
    }
    Changed(bar);
    return true;
}

namespace {

// Whether the button opens a pop-up menu the person can reach now.
bool OpensMenu(const BarButton& b) {
    return b.popup != nullptr && (b.state & TBSTATE_ENABLED) && !(b.state & TBSTATE_HIDDEN);
}

// The next button, before or after `index` and round the end, that opens a
// menu: Left and Right at a menu's top level move along the bar.
int NeighbourMenu(const CommandBarState& state, int index, host::PopupMenuRequest::BarStep step) {
    const int count = static_cast<int>(state.buttons.size());
    // Stepping back is done by adding count - 1 before the remainder, which avoids a negative
    // index. With four buttons, going back from 0 gives (0 + 3) % 4 = 3, and from 2 gives 5 % 4 =
    // 1. If no other button opens a menu, the same index comes back and its menu opens again.
    const int by = step == host::PopupMenuRequest::BarStep::kPrevious ? count - 1 : 1;
    for (int i = (index + by) % count; i != index; i = (i + by) % count)
        if (OpensMenu(state.buttons[static_cast<size_t>(i)])) return i;
    return index;
}

// Opens the menu of button `index` below it, and its neighbours' as the
// person moves along the bar; the chosen command reaches the parent as
// WM_COMMAND. The state is read afresh for each menu: the parent may change
// the bar while a menu is open.
void OpenBarMenus(HWND bar, CommandBarState& state, int index, HWND parent) {
    using Step = host::PopupMenuRequest::BarStep;
    Step step = Step::kNone;
    do {
        // Checked on every round, not just the first, because the parent may have removed buttons
        // while the last menu was open.
        if (index < 0 || static_cast<size_t>(index) >= state.buttons.size()) return;
        const BarButton& b = state.buttons[static_cast<size_t>(index)];
        if (!OpensMenu(b)) return;
        RECT r = BarButtonRect(bar, state, index);
        POINT at{r.left, r.bottom};
        ClientToScreen(bar, &at);
        host::TrackBarPopupMenu(b.popup, TPM_LEFTALIGN | TPM_TOPALIGN, at, parent, &step);
        if (step == Step::kNone || !IsWindow(bar)) return;  // a gone bar took its state along
        index = NeighbourMenu(state, index, step);
    } while (true);
}

}  // namespace

// Returns whether the press was taken; disabled, hidden and separator buttons refuse it. A menu
// title goes to OpenBarMenus and sends no WM_COMMAND from here.
bool PressBarButton(HWND bar, CommandBarState& state, int index) {
    if (index < 0 || static_cast<size_t>(index) >= state.buttons.size()) return false;
    BarButton& b = state.buttons[static_cast<size_t>(index)];
    if (!(b.state & TBSTATE_ENABLED) || (b.state & TBSTATE_HIDDEN) || (b.style & TBSTYLE_SEP)) return false;
    HWND parent = GetParent(bar);
    if (b.popup != nullptr) {
        OpenBarMenus(bar, state, index, parent);
        return true;
    }
    // The toggle comes before the WM_COMMAND, so a parent that asks TB_ISBUTTONCHECKED while
    // handling it sees the new state.
    if (b.style & TBSTYLE_CHECK) SetBit(bar, state, b.command, TBSTATE_CHECKED, !(b.state & TBSTATE_CHECKED));
    // The command is read before the send: the parent runs inside SendMessageW and may change or
    // destroy the bar, so the state is not used afterwards.
    const int command = state.buttons[static_cast<size_t>(index)].command;
    if (parent) SendMessageW(parent, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), reinterpret_cast<LPARAM>(bar));
    return true;
}

std::u16string ToolTipOf(const CommandBarState& state, int index) {
    if (state.tooltips == nullptr || index < 0 || static_cast<size_t>(index) >= state.buttons.size()) return {};
    // The program's array has entries for ordinary buttons only, so n counts those to the left. In
    // a bar of a menu title, a separator and buttons A and B, B is at index 3 but uses entry 1.
    UINT n = 0;
    for (int i = 0; i < index; ++i) {
        const BarButton& b = state.buttons[static_cast<size_t>(i)];
        if (!(b.style & TBSTYLE_SEP) && b.popup == nullptr) ++n;
    }
    const BarButton& b = state.buttons[static_cast<size_t>(index)];
    if ((b.style & TBSTYLE_SEP) || b.popup != nullptr || n >= state.tooltip_count || state.tooltips[n] == nullptr)
        return {};
    return state.tooltips[n];
}

LRESULT CommandBarHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CommandBarState& state = *StateOf<CommandBarState>(hwnd);
    switch (message) {
        case WM_CREATE:
            return 0;
        case WM_DESTROY:
            // Only a menu the bar loaded is destroyed; one handed in as a handle remains the
            // program's.
            if (state.menu && state.owns_menu) DestroyMenu(state.menu);
            state.menu = nullptr;
            return 0;
        case WM_LBUTTONDOWN: {
            // The words are cast to SHORT because mouse coordinates are signed.
            const POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            RECT client{};
            GetClientRect(hwnd, &client);
            // The caption buttons lie over the bar's right end.
            for (const AdornmentBox& b : AdornmentBoxes(state, client))
                if (PtInRect(&b.box, at)) return PressAdornment(hwnd, state, b.which), 0;
            for (int i = 0; i < static_cast<int>(state.buttons.size()); ++i) {
                const RECT r = BarButtonRect(hwnd, state, i);
                // Hidden buttons have an empty rectangle, which PtInRect never matches, so a tap
                // cannot land on them.
                if (PtInRect(&r, at)) return PressBarButton(hwnd, state, i), 0;
            }
            return 0;
        }
        case WM_PAINT:
            PaintControl(hwnd, state, PaintCommandBar);
            return 0;
        default:
            return Buttons(hwnd, state, message, wParam, lParam);
    }
}

}  // namespace host::commctrl
