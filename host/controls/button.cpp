// Buttons: their check state, clicks by pointer, space bar and BM_CLICK,
// radio groups, images and owner drawing.
#include "controls/button.h"

#include <vector>

namespace host::controls {
namespace {

// Runs the button kinds from one handler, with check, pushed, focus and image kept in ButtonState.
// A press only marks the button as pushed; the release, the space bar's release or BM_CLICK leads
// to Click, which updates the check of the automatic kinds and then notifies the parent. The kind
// is read from the window style on each message, so a BM_SETSTYLE counts from the next message on.
DWORD TypeOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsCheckBox(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsPush(DWORD type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW; }

// The siblings of `hwnd` in its group: from the nearest WS_GROUP at or before
// it up to the next WS_GROUP.
std::vector<HWND> GroupOf(HWND hwnd) {
    HWND first = hwnd;
    // With siblings A, B, C and D, where A and D carry WS_GROUP, a start at C walks back to A and
    // the group is A, B, C. If no sibling carries the style, the walk ends at the first one.
    while (!(GetWindowLongW(first, GWL_STYLE) & WS_GROUP)) {
        HWND prev = GetWindow(first, GW_HWNDPREV);
        if (prev == nullptr) break;
        first = prev;
    }
    std::vector<HWND> group{first};
    // The scan starts after the first member, whose own WS_GROUP would otherwise end the group at
    // once.
    for (HWND next = GetWindow(first, GW_HWNDNEXT); next && !(GetWindowLongW(next, GWL_STYLE) & WS_GROUP);
         next = GetWindow(next, GW_HWNDNEXT)) {
        group.push_back(next);
    }
    return group;
}

bool IsAutoRadio(HWND hwnd) {
    WCHAR name[16];
    // The class is checked before the style, because the same low style bits mean other things in
    // other classes. A name too long for the buffer is cut to 15 characters and still cannot
    // match.
    if (GetClassNameW(hwnd, name, 16) == 0 || _wcsicmp(name, u"BUTTON") != 0) return false;
    return TypeOf(hwnd) == BS_AUTORADIOBUTTON;
}

void SetCheck(HWND hwnd, ButtonState& state, UINT check) {
    // An unchanged check causes no repaint.
    if (state.check == check) return;
    state.check = check;
    InvalidateRect(hwnd, nullptr, FALSE);
}

// What a click does before the parent hears of it.
void Click(HWND hwnd, ButtonState& state) {
    switch (TypeOf(hwnd)) {
        case BS_AUTOCHECKBOX:
            SetCheck(hwnd, state, state.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
            break;
        case BS_AUTO3STATE:
            // Goes round from unchecked (0) to checked (1) to indeterminate (2) and back to 0.
            SetCheck(hwnd, state, (state.check + 1) % 3);
            break;
        case BS_AUTORADIOBUTTON:
            for (HWND other : GroupOf(hwnd)) {
                // The others are cleared by message, since each keeps its check in its own state;
                // BM_SETCHECK does not notify, so the parent hears of the clicked button alone.
                // Radio buttons of the non-automatic kind are left as they are.
                if (other != hwnd && IsAutoRadio(other)) SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
            }
            SetCheck(hwnd, state, BST_CHECKED);
            break;
        // The non-automatic check boxes and radio buttons keep their check here; changing it is up
        // to the parent.
        default:
            break;
    }
    // Comes last, so a parent that asks for the check while handling it gets the new value. The
    // parent may also destroy the button then, so neither this method nor its callers use the
    // state afterwards.
    Notify(hwnd, BN_CLICKED);
}

UINT DialogCode(DWORD type) {
    switch (type) {
        case BS_DEFPUSHBUTTON:
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_OWNERDRAW:
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX:
            // A group box answers as a static, so the dialog manager does not treat it as a
            // button.
            return DLGC_STATIC;
        default:
            return DLGC_BUTTON;
    }
}

// An owner-drawn button asks its parent to draw it, on the button's own
// painting context with its font.
void DrawByOwner(HWND hwnd, const ButtonState& state) {
    PAINTSTRUCT ps{};
    HGDIOBJ old_font = nullptr;
    HDC dc = BeginControlPaint(hwnd, state.font, &ps, &old_font);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemAction = ODA_DRAWENTIRE;
    if (state.pushed) dis.itemState |= ODS_SELECTED;
    if (state.focused) dis.itemState |= ODS_FOCUS;
    if (!IsWindowEnabled(hwnd)) dis.itemState |= ODS_DISABLED;
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    GetClientRect(hwnd, &dis.rcItem);
    // The parent draws during this call, because the context in dis is valid just until
    // EndControlPaint, which also takes back the old font.
    SendMessageW(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    EndControlPaint(hwnd, &ps, old_font);
}

void SetPushed(HWND hwnd, ButtonState& state, bool pushed) {
    if (state.pushed == pushed) return;
    state.pushed = pushed;
    InvalidateRect(hwnd, nullptr, FALSE);
}

bool Inside(HWND hwnd, LPARAM lParam) {
    RECT client{};
    GetClientRect(hwnd, &client);
    // With the pointer captured, a release can lie left of or above the button. The SHORT casts
    // keep such positions negative: 0xFFFB is -5, outside, rather than 65531.
    POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    return PtInRect(&client, pt) != FALSE;
}

}  // namespace

LRESULT ButtonHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ButtonState& state = *StateOf<ButtonState>(hwnd);
    const DWORD type = TypeOf(hwnd);
    switch (message) {
        case BM_GETCHECK:
            return (IsRadio(type) || IsCheckBox(type)) ? state.check : BST_UNCHECKED;
        case BM_SETCHECK:
            if (IsRadio(type) || IsCheckBox(type)) {
                UINT check = static_cast<UINT>(wParam);
                // A two-state button takes indeterminate as checked; the line below turns values
                // above 2 into unchecked.
                if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) check = BST_CHECKED;
                SetCheck(hwnd, state, check > BST_INDETERMINATE ? BST_UNCHECKED : check);
            }
            return 0;
        case BM_GETSTATE:
            // The check fills the lowest bits and the two flags sit above it: checked, pushed and
            // focused gives 1 | 4 | 8 = 13.
            return state.check | (state.pushed ? BST_PUSHED : 0) | (state.focused ? BST_FOCUS : 0);
        case BM_SETSTATE:
            SetPushed(hwnd, state, wParam != 0);
            return 0;
        case BM_SETSTYLE: {
            DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
            // Just the low 16 bits belong to the button; the high ones, such as WS_CHILD and
            // WS_VISIBLE, have to survive. 0x50000000 with a new style of 1 becomes 0x50000001.
            SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>((style & ~0xFFFFu) | (wParam & 0xFFFF)));
            if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case BM_CLICK:
            if (type != BS_GROUPBOX && IsWindowEnabled(hwnd)) Click(hwnd, state);
            return 0;
        case BM_SETIMAGE: {
            if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON) return 0;
            HANDLE old = state.image;
            state.image = reinterpret_cast<HANDLE>(lParam);
            state.image_type = static_cast<UINT>(wParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            // The previous image goes back to the caller and is not destroyed here.
            return reinterpret_cast<LRESULT>(old);
        }
        case BM_GETIMAGE:
            return wParam == state.image_type ? reinterpret_cast<LRESULT>(state.image) : 0;
        case WM_GETDLGCODE:
            return DialogCode(type);
        case WM_LBUTTONDOWN:
        // The second press of two quick taps can arrive as a double click; treating it as a press
        // lets both taps count.
        case WM_LBUTTONDBLCLK:
            if (type == BS_GROUPBOX) return 0;
            SetFocus(hwnd);
            // Capture brings the release here even when the pointer has left the button, so the
            // pushed look does not stick.
            SetCapture(hwnd);
            SetPushed(hwnd, state, true);
            return 0;
        case WM_LBUTTONUP: {
            if (GetCapture() == hwnd) ReleaseCapture();
            // Remembered before SetPushed clears it. A click needs both a press that began here
            // and a release inside, so sliding off the button cancels it.
            const bool was_pushed = state.pushed;
            SetPushed(hwnd, state, false);
            if (was_pushed && Inside(hwnd, lParam)) Click(hwnd, state);
            return 0;
        }
        case WM_KEYDOWN:
            // Repeats of a held key change nothing, since the button is already pushed; the click
            // waits for WM_KEYUP.
            if (wParam == VK_SPACE && type != BS_GROUPBOX) SetPushed(hwnd, state, true);
            return 0;
        case WM_KEYUP:
            if (wParam == VK_SPACE && state.pushed) {
                SetPushed(hwnd, state, false);
                Click(hwnd, state);
            }
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            state.focused = message == WM_SETFOCUS;
            InvalidateRect(hwnd, nullptr, FALSE);
            if (GetWindowLongW(hwnd, GWL_STYLE) & BS_NOTIFY)
                Notify(hwnd, message == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
            // Losing the focus cancels a press in progress, so a space bar released afterwards
            // does not click.
            if (message == WM_KILLFOCUS) SetPushed(hwnd, state, false);
            return 0;
        case WM_ENABLE:
        case WM_SETTEXT: {
            // The default procedure runs first, so the repaint shows the new text or enabled
            // state.
            LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return result;
        }
        case WM_PAINT:
            if (type == BS_OWNERDRAW) {
                DrawByOwner(hwnd, state);
            } else {
                // The message chosen asks the parent for the colours: push buttons use the button
                // one, while check boxes, radio buttons and group boxes are coloured like static
                // text.
                PaintWith(hwnd, state, IsPush(type) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC, PaintButton);
            }
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace host::controls
