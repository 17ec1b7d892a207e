// Combo boxes: the list, the selection and the text it shows, the drop-down
// state, and choices by keys and from the list.
#include "controls/combo_box.h"

#include <algorithm>

namespace host::controls {
namespace {

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

std::u16string TextOf(LPARAM lParam) {
    auto* text = reinterpret_cast<LPCWSTR>(lParam);
    return text ? std::u16string(text) : std::u16string();
}

// The selection's text becomes the control's text.
void ShowSelection(HWND hwnd, const ComboBoxState& state) {
    const ItemList::Item* item = state.items.At(state.current);
    DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(item ? item->text.c_str() : u""));
    InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT SetCurrent(HWND hwnd, ComboBoxState& state, int index) {
    state.current = state.items.Valid(index) ? index : -1;
    if (state.dropped) ShowComboItem(hwnd, state, state.current);  // the open list scrolls to it
    ShowSelection(hwnd, state);
    return state.current < 0 ? CB_ERR : state.current;
}

LRESULT Added(HWND hwnd, ComboBoxState& state, int index) {
    if (index < 0) return CB_ERR;
    if (state.current >= index) ++state.current;
    FitComboList(hwnd, state);
    InvalidateRect(hwnd, nullptr, TRUE);
    return index;
}

LRESULT Remove(HWND hwnd, ComboBoxState& state, int index) {
    if (!state.items.Remove(index)) return CB_ERR;
    if (state.current == index) {
        SetCurrent(hwnd, state, -1);
    } else if (state.current > index) {
        --state.current;
    }
    FitComboList(hwnd, state);
    return state.items.count();
}

bool DropsDown(HWND hwnd) { return (StyleOf(hwnd) & 3) != CBS_SIMPLE; }

// The window is the field alone while the list is closed and reaches down
// over the list while it is dropped.
void FitHeight(HWND hwnd, const ComboBoxState& state) {
    if (!DropsDown(hwnd)) return;
    RECT r{};
    GetWindowRect(hwnd, &r);
    const int field = ComboFieldHeight(hwnd);
    const int height = state.dropped ? std::max(state.drop_height, field) : field;
    // The Z order stays: it is the dialog's tab order.
    SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
}

void Drop(HWND hwnd, ComboBoxState& state, bool dropped) {
    if (state.dropped == dropped) return;
    if (dropped) Notify(hwnd, CBN_DROPDOWN);
    state.dropped = dropped;
    FitHeight(hwnd, state);
    state.top = 0;
    ShowComboItem(hwnd, state, state.current);  // the list opens on the selection
    FitComboList(hwnd, state);
    InvalidateRect(hwnd, nullptr, TRUE);
    if (!dropped) Notify(hwnd, CBN_CLOSEUP);
}

// The item a key moves the selection to; the selection itself for other keys.
int KeyTarget(HWND hwnd, const ComboBoxState& state, WPARAM vk) {
    const int rows = ComboListRows(hwnd);
    const int last = state.items.count() - 1;
    const struct {
        WPARAM vk;
        int to;
    } moves[] = {
        {VK_DOWN, state.current + 1},    {VK_UP, std::max(0, state.current - 1)}, {VK_HOME, 0}, {VK_END, last},
        {VK_NEXT, state.current + rows}, {VK_PRIOR, state.current - rows},
    };
    for (const auto& m : moves)
        if (m.vk == vk) return std::clamp(m.to, 0, std::max(0, last));
    return state.current;
}

// Keys move the selection: in the dropped list it moves within the list,
// kept in view, until Enter chooses it or Escape closes the list; while the
// list is closed each move is a choice.
void Key(HWND hwnd, ComboBoxState& state, WPARAM vk) {
    if (state.dropped && (vk == VK_RETURN || vk == VK_ESCAPE)) {
        Notify(hwnd, vk == VK_RETURN ? CBN_SELENDOK : CBN_SELENDCANCEL);
        Drop(hwnd, state, false);
        return;
    }
    const int to = KeyTarget(hwnd, state, vk);
    if (to == state.current || !state.items.Valid(to)) return;
    if (!state.dropped) {
        ChooseComboItem(hwnd, to);
        return;
    }
    SetCurrent(hwnd, state, to);
    ShowComboItem(hwnd, state, to);
    Notify(hwnd, CBN_SELCHANGE);
}

// A tap on a row of the dropped list chooses its item; on the field it
// opens or closes the list.
void Tap(HWND hwnd, ComboBoxState& state, LPARAM lParam) {
    const POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    SetFocus(hwnd);
    if (state.dropped && p.y >= ComboFieldHeight(hwnd)) {
        const int index = ComboItemAt(hwnd, state, p);
        if (index >= 0) ChooseComboItem(hwnd, index);
        return;
    }
    Drop(hwnd, state, !state.dropped);
}

}  // namespace

void ChooseComboItem(HWND hwnd, int index) {
    ComboBoxState* state = StateOf<ComboBoxState>(hwnd);
    if (state == nullptr || !state->items.Valid(index)) return;
    const bool changed = state->current != index;
    SetCurrent(hwnd, *state, index);
    if (changed) Notify(hwnd, CBN_SELCHANGE);
    if (state->dropped) {
        Notify(hwnd, CBN_SELENDOK);
        Drop(hwnd, *state, false);
    }
}

LRESULT ComboBoxHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ComboBoxState& state = *StateOf<ComboBoxState>(hwnd);
    const int index = static_cast<int>(wParam);
    switch (message) {
        case WM_CREATE:
            // Scroll-bar styles ask for them on the list, which this control
            // draws in its own client area; the field never shows one.
            if (StyleOf(hwnd) & (WS_VSCROLL | WS_HSCROLL))
                SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(StyleOf(hwnd) & ~(WS_VSCROLL | WS_HSCROLL)));
            state.items.set_sorted((StyleOf(hwnd) & CBS_SORT) != 0);
            state.drop_height = reinterpret_cast<const CREATESTRUCTW*>(lParam)->cy;
            FitHeight(hwnd, state);
            return 0;
        case WM_SETFONT:  // kept by ControlProc; the field follows the font's height
            FitHeight(hwnd, state);
            return 0;
        case WM_SIZE: {
            // As at creation, a height given to a closed drop-down combo box
            // is its list's: the window stays the field.
            RECT r{};
            GetWindowRect(hwnd, &r);
            if (!DropsDown(hwnd) || state.dropped || r.bottom - r.top == ComboFieldHeight(hwnd)) return 0;
            state.drop_height = r.bottom - r.top;
            FitHeight(hwnd, state);
            return 0;
        }
        case CB_ADDSTRING:
            return Added(hwnd, state, state.items.Add(TextOf(lParam)));
        case CB_INSERTSTRING:
            return Added(hwnd, state, state.items.Insert(index, TextOf(lParam)));
        case CB_DELETESTRING:
            return Remove(hwnd, state, index);
        case CB_RESETCONTENT:
            state.items.Clear();
            SetCurrent(hwnd, state, -1);
            FitComboList(hwnd, state);
            return CB_OKAY;
        case CB_GETCOUNT:
            return state.items.count();
        case CB_GETCURSEL:
            return state.current;
        case CB_SETCURSEL:
            return SetCurrent(hwnd, state, index);
        case CB_GETLBTEXT:
            return CopyItemText(state.items, index, lParam);  // CB_ERR when there is no such item
        case CB_GETLBTEXTLEN:
            return ItemTextLength(state.items, index);
        case CB_GETITEMDATA:
            return ItemData(state.items, index);
        case CB_SETITEMDATA:
            return SetItemData(state.items, index, lParam);
        case CB_FINDSTRING:
        case CB_FINDSTRINGEXACT:
            return state.items.Find(index, TextOf(lParam), message == CB_FINDSTRINGEXACT);
        case CB_SELECTSTRING: {
            int found = state.items.Find(index, TextOf(lParam), false);
            return found < 0 ? CB_ERR : SetCurrent(hwnd, state, found);
        }
        case CB_SHOWDROPDOWN:
            if ((StyleOf(hwnd) & 3) != CBS_SIMPLE) Drop(hwnd, state, wParam != 0);
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return state.dropped ? TRUE : FALSE;
        case CB_LIMITTEXT:
            state.limit = wParam;
            return TRUE;
        case WM_SETTEXT:
            // A drop-down list shows only its selection.
            if ((StyleOf(hwnd) & 3) == CBS_DROPDOWNLIST) return FALSE;
            return DefWindowProcW(hwnd, message, wParam, lParam);
        case WM_GETDLGCODE: {
            // The dropped list takes Enter and Escape for itself; Tab still
            // moves on (and the list closes as the focus leaves).
            auto* msg = reinterpret_cast<const MSG*>(lParam);
            const bool own = state.dropped && msg != nullptr &&
                             (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) &&
                             (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE);  // the characters too
            return DLGC_WANTARROWS | DLGC_WANTCHARS | (own ? DLGC_WANTALLKEYS : 0);
        }
        case WM_LBUTTONDOWN:
            Tap(hwnd, state, lParam);
            return 0;
        case WM_KEYDOWN:
            Key(hwnd, state, wParam);
            return 0;
        case WM_VSCROLL:
            ScrollComboList(hwnd, state, wParam);
            return 0;
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            state.focused = message == WM_SETFOCUS;
            InvalidateRect(hwnd, nullptr, FALSE);  // the highlighted selection
            Notify(hwnd, state.focused ? CBN_SETFOCUS : CBN_KILLFOCUS);
            if (!state.focused && state.dropped) {
                Notify(hwnd, CBN_SELENDCANCEL);
                Drop(hwnd, state, false);
            }
            return 0;
        case WM_PAINT:
            PaintWith(hwnd, state, (StyleOf(hwnd) & 3) == CBS_DROPDOWNLIST ? WM_CTLCOLORLISTBOX : WM_CTLCOLOREDIT,
                      PaintComboBox);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace host::controls
