// List boxes: items, selection, search, and choices by pointer and keys.
#include "controls/list_box.h"

#include "controls/control_paint.h"
#include "controls/scroll_range.h"

#include <algorithm>

namespace host::controls {
namespace {

// Runs a list box window: ListBoxHandler receives its messages and works on the ListBoxState kept
// with the window. Items and selection flags are parallel, so Added and Remove change both
// together. Helpers that alter items, selection or the top row finish with Changed, which brings
// the scroll bar into line and repaints. Clicks and arrow keys go through ChooseListItem, which
// notifies the parent, while selection set by message goes through SetCurrent or SetSel, which do
// not.
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }
bool Multiple(DWORD style) { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// Counts only whole rows: a client area 100 high with rows of 16 gives 6. The result is at least
// 1, so the scrolling arithmetic still works in a window lower than one row.
int PageOf(HWND hwnd) {
    RECT client{};
    GetClientRect(hwnd, &client);
    const ListBoxState* state = StateOf<ListBoxState>(hwnd);
    return std::max(1, static_cast<int>(client.bottom) / (state ? RowHeight(hwnd, *state) : ListItemHeight(hwnd)));
}

bool OwnerDrawn(HWND hwnd) { return (StyleOf(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }

// An owner-drawn list asks its parent for the rows' height once, as it is made.
void MeasureRows(HWND hwnd, ListBoxState& state) {
    RECT client{};
    GetClientRect(hwnd, &client);
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_LISTBOX;
    mis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    mis.itemWidth = static_cast<UINT>(client.right);
    // The font-based height goes in as the default, and stays in force if the parent leaves the
    // field alone.
    mis.itemHeight = static_cast<UINT>(ListItemHeight(hwnd));
    if (HWND parent = GetParent(hwnd)) SendMessageW(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    // A height of 0 would mean "from the font" to RowHeight, and the other helpers divide by the
    // row height, so the answer is raised to at least 1.
    state.item_height = std::max(1, static_cast<int>(mis.itemHeight));
}

// A list with its own scroll bar keeps the bar's range, page and position
// equal to its items, rows and top item; the bar stays (disabled) while the
// items fit.
void Changed(HWND hwnd) {
    const ListBoxState* state = StateOf<ListBoxState>(hwnd);
    if (state != nullptr && (StyleOf(hwnd) & WS_VSCROLL)) {
        // The range is inclusive: 10 items with 6 rows shown give 0 to 9 and a page of 6. An empty
        // list passes a maximum of -1, which ApplyScrollInfo raises to the minimum, 0. No redraw
        // is asked for, as the whole client area is invalidated below.
        SCROLLINFO info{sizeof(SCROLLINFO),
                        SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL,
                        0,
                        state->items.count() - 1,
                        static_cast<UINT>(PageOf(hwnd)),
                        state->top,
                        0};
        SetScrollInfo(hwnd, SB_VERT, &info, FALSE);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Unless LBS_NOINTEGRALHEIGHT, the list is as high as a whole number of
// rows, so that no row shows in part.
void FitRows(HWND hwnd) {
    if (StyleOf(hwnd) & LBS_NOINTEGRALHEIGHT) return;
    RECT client{}, window{};
    GetClientRect(hwnd, &client);
    const ListBoxState* state = StateOf<ListBoxState>(hwnd);
    const int height = state ? RowHeight(hwnd, *state) : ListItemHeight(hwnd);
    // With a client area 100 high and rows of 16, 4 are left over and the window loses 4, leaving
    // 6 full rows.
    const int extra = static_cast<int>(client.bottom) % height;
    // A list lower than a single row keeps its size, since trimming it would leave no client area
    // at all.
    if (extra == 0 || client.bottom < height) return;
    GetWindowRect(hwnd, &window);
    // The excess is taken off the window's outer height, so borders keep their size.
    SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left, window.bottom - window.top - extra,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Scrolls so that item `index` is among the rows shown.
void ShowItem(HWND hwnd, ListBoxState& state, int index) {
    if (index < 0) return;
    const int page = PageOf(hwnd);
    if (index < state.top) state.top = index;
    // The item becomes the bottom row: with a page of 6, showing item 8 from top 0 moves the top
    // to 3, so rows 3 to 8 are visible.
    if (index >= state.top + page) state.top = index - page + 1;
}

// The top item goes no further than where the last page is full: a list
// never scrolls its last item above the bottom row.
void ScrollTo(HWND hwnd, ListBoxState& state, int top) {
    // With 10 items and a page of 6 the last top is 4; when the items all fit it is 0.
    const int last_top = std::max(0, state.items.count() - PageOf(hwnd));
    state.top = std::clamp(top, 0, last_top);
    Changed(hwnd);
}

// A move of the list's own scroll bar.
void Scrolled(HWND hwnd, ListBoxState& state, WPARAM wParam) {
    const int top = ScrolledTop(wParam, state.top, PageOf(hwnd), state.items.count());
    // A negative answer marks a code that moves nothing, such as SB_ENDSCROLL, so the list is
    // neither moved nor repainted.
    if (top >= 0) ScrollTo(hwnd, state, top);
}

// Called from ChooseListItem alone, so a selection made by LB_SETCURSEL or LB_SETSEL sends the
// parent no LBN_SELCHANGE.
void SelChangeNotify(HWND hwnd) {
    if (StyleOf(hwnd) & LBS_NOTIFY) Notify(hwnd, LBN_SELCHANGE);
}

// Completes an insertion already made in `items`, whose resulting index is passed in; a negative
// index means that nothing was inserted.
LRESULT Added(HWND hwnd, ListBoxState& state, int index) {
    if (index < 0) return LB_ERR;
    // The new item needs its own flag at the same index, or the flags of later items would belong
    // to their neighbours.
    state.selected.insert(state.selected.begin() + index, false);
    // The selection follows its item: with item 2 selected, an insertion at 1 makes it 3. No
    // selection (-1) stays as it is, because `index` is at least 0 here.
    if (state.current >= index) ++state.current;
    Changed(hwnd);
    return index;
}

// Answers the number of items left. An invalid index fails in ItemList::Remove before the flags
// are touched.
LRESULT Remove(HWND hwnd, ListBoxState& state, int index) {
    if (!state.items.Remove(index)) return LB_ERR;
    state.selected.erase(state.selected.begin() + index);
    // Removing the selected item clears the selection; removing an earlier one shifts it down, so
    // with item 4 selected, removing item 2 makes it 3.
    if (state.current == index) {
        state.current = -1;
    } else if (state.current > index) {
        --state.current;
    }
    Changed(hwnd);
    return state.items.count();
}

// Selects for single-selection lists only, and refuses lists with LBS_NOSEL. The caret moves with
// the selection, and the item is scrolled into view before the bar is updated.
LRESULT SetCurrent(HWND hwnd, ListBoxState& state, int index) {
    const DWORD style = StyleOf(hwnd);
    if (Multiple(style) || (style & LBS_NOSEL)) return LB_ERR;
    if (!state.items.Valid(index)) {
        state.current = -1;
        Changed(hwnd);
        return LB_ERR;  // also for -1, which clears the selection
    }
    state.current = state.caret = index;
    ShowItem(hwnd, state, index);
    Changed(hwnd);
    return index;
}

// A null pointer becomes an empty string, because constructing a string from null is undefined.
std::u16string TextOf(LPARAM lParam) {
    auto* text = reinterpret_cast<LPCWSTR>(lParam);
    return text ? std::u16string(text) : std::u16string();
}

// Writes the selected indexes in ascending order and answers how many were written. It stops at
// `capacity`, so the buffer must have room for that many ints.
LRESULT SelectedItems(const ListBoxState& state, WPARAM capacity, LPARAM buffer) {
    auto* out = reinterpret_cast<int*>(buffer);
    LRESULT n = 0;
    for (size_t i = 0; i < state.selected.size() && static_cast<WPARAM>(n) < capacity; ++i) {
        if (state.selected[i]) out[n++] = static_cast<int>(i);
    }
    return n;
}

LRESULT SetSel(HWND hwnd, ListBoxState& state, bool on, int index) {
    if (!Multiple(StyleOf(hwnd))) return LB_ERR;
    // Index -1 addresses the whole list, setting or clearing every flag at once.
    if (index == -1) {
        std::fill(state.selected.begin(), state.selected.end(), on);
    } else if (state.items.Valid(index)) {
        state.selected[static_cast<size_t>(index)] = on;
    } else {
        return LB_ERR;
    }
    Changed(hwnd);
    return 0;
}

int ItemAt(HWND hwnd, const ListBoxState& state, LPARAM lParam) {
    // The coordinate is signed: a point above the client area must come out negative, not as a
    // large positive row.
    int y = static_cast<SHORT>(HIWORD(lParam));
    if (y < 0) return -1;
    // With top 3, rows of 16 and y at 40, the row is 3 + 2 = 5. Space below the last item gives an
    // invalid index and so -1.
    int index = state.top + y / RowHeight(hwnd, state);
    return state.items.Valid(index) ? index : -1;
}

}  // namespace

// A height set by the parent or by LB_SETITEMHEIGHT wins; otherwise it is computed from the font
// on each call, so it follows a font change.
int RowHeight(HWND hwnd, const ListBoxState& state) {
    return state.item_height > 0 ? state.item_height : ListItemHeight(hwnd);
}

void ChooseListItem(HWND hwnd, int index) {
    ListBoxState* state = StateOf<ListBoxState>(hwnd);
    // ItemAt's -1 for a click on empty space ends here, so the mouse handler can pass it on
    // unchecked.
    if (state == nullptr || !state->items.Valid(index) || (StyleOf(hwnd) & LBS_NOSEL)) return;
    if (Multiple(StyleOf(hwnd))) {
        // In a multiple-selection list a choice toggles the item and leaves the other flags alone.
        state->selected[static_cast<size_t>(index)] = !state->selected[static_cast<size_t>(index)];
        state->caret = index;
    } else {
        // Choosing the item already selected changes nothing, so the parent gets no second
        // LBN_SELCHANGE.
        if (state->current == index) return;
        state->current = state->caret = index;
    }
    ShowItem(hwnd, *state, index);
    Changed(hwnd);
    SelChangeNotify(hwnd);
}

// The window must already have its ListBoxState, which is used throughout. `index` is wParam read
// as an int, so -1 arrives as -1; messages that use wParam otherwise read it directly.
LRESULT ListBoxHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ListBoxState& state = *StateOf<ListBoxState>(hwnd);
    const int index = static_cast<int>(wParam);
    switch (message) {
        case WM_CREATE:
            state.items.set_sorted((StyleOf(hwnd) & LBS_SORT) != 0);
            // The rows are measured before FitRows, which trims the window to a multiple of their
            // height.
            if (OwnerDrawn(hwnd)) MeasureRows(hwnd, state);
            FitRows(hwnd);
            return 0;
        case WM_SETFONT:  // kept by ControlProc; the rows follow the font's height
            // The window is fitted first, because Changed works out the page from the client
            // height.
            FitRows(hwnd);
            Changed(hwnd);
            return 0;
        case LB_ADDSTRING:
            return Added(hwnd, state, state.items.Add(TextOf(lParam)));
        case LB_INSERTSTRING:
            return Added(hwnd, state, state.items.Insert(index, TextOf(lParam)));
        case LB_DELETESTRING:
            return Remove(hwnd, state, index);
        case LB_RESETCONTENT:
            state.items.Clear();
            // The flags go with the items, keeping the two the same length; a row height set
            // earlier stays.
            state.selected.clear();
            state.current = -1;
            state.top = state.caret = 0;
            Changed(hwnd);
            return 0;
        case LB_GETCOUNT:
            return state.items.count();
        case LB_GETTEXT:
            return CopyItemText(state.items, index, lParam);  // LB_ERR when there is no such item
        case LB_GETTEXTLEN:
            return ItemTextLength(state.items, index);
        case LB_GETITEMDATA:
            return ItemData(state.items, index);
        case LB_SETITEMDATA:
            return SetItemData(state.items, index, lParam);
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
            return state.items.Find(index, TextOf(lParam), message == LB_FINDSTRINGEXACT);
        case LB_SELECTSTRING: {
            // Matches by prefix, starting after `index`. SetCurrent then refuses a
            // multiple-selection list even when a match was found.
            int found = state.items.Find(index, TextOf(lParam), false);
            return found < 0 ? LB_ERR : SetCurrent(hwnd, state, found);
        }
        case LB_SETCURSEL:
            return SetCurrent(hwnd, state, index);
        case LB_GETCURSEL:
            // A multiple-selection list has no single selection, so it answers its caret item.
            return Multiple(StyleOf(hwnd)) ? state.caret : state.current;
        case LB_SETSEL:
            // The parameters are the other way round from most item messages: wParam holds the new
            // state and lParam the index.
            return SetSel(hwnd, state, wParam != 0, static_cast<int>(lParam));
        case LB_GETSEL:
            if (!state.items.Valid(index)) return LB_ERR;
            return Multiple(StyleOf(hwnd)) ? (state.selected[static_cast<size_t>(index)] ? 1 : 0)
                                           : (state.current == index ? 1 : 0);
        case LB_GETSELCOUNT:
            if (!Multiple(StyleOf(hwnd))) return LB_ERR;
            return std::count(state.selected.begin(), state.selected.end(), true);
        case LB_GETSELITEMS:
            return Multiple(StyleOf(hwnd)) ? SelectedItems(state, wParam, lParam) : LB_ERR;
        case LB_GETTOPINDEX:
            return state.top;
        case LB_SETTOPINDEX:
            if (!state.items.Valid(index)) return LB_ERR;
            ScrollTo(hwnd, state, index);
            return 0;
        case LB_SETCARETINDEX:  // the item is scrolled into view
            if (!state.items.Valid(index)) return LB_ERR;
            state.caret = index;
            ShowItem(hwnd, state, index);
            Changed(hwnd);
            return 0;
        case LB_GETCARETINDEX:
            return state.caret;
        case LB_GETITEMHEIGHT:
            return RowHeight(hwnd, state);
        case LB_SETITEMHEIGHT:
            // Heights from 1 to 255 are accepted. Zero must be kept out, as it would bring back
            // the font's height.
            if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return LB_ERR;
            state.item_height = LOWORD(lParam);
            Changed(hwnd);
            return 0;
        case WM_VSCROLL:
            Scrolled(hwnd, state, wParam);
            return 0;
        case WM_GETDLGCODE:
            // Keeps a dialog from using the arrow keys to move between its controls, so that they
            // reach WM_KEYDOWN below.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_LBUTTONDOWN:
            // Focus is taken before the choice, so the parent hears LBN_SETFOCUS ahead of
            // LBN_SELCHANGE.
            SetFocus(hwnd);
            ChooseListItem(hwnd, ItemAt(hwnd, state, lParam));
            return 0;
        case WM_LBUTTONDBLCLK:
            if (ItemAt(hwnd, state, lParam) >= 0 && (StyleOf(hwnd) & LBS_NOTIFY)) Notify(hwnd, LBN_DBLCLK);
            return 0;
        case WM_KEYDOWN: {
            const int from = Multiple(StyleOf(hwnd)) ? state.caret : state.current;
            int to = from;
            // With nothing selected `from` is -1, so Down picks item 0, while Up gives -2 and is
            // rejected below.
            if (wParam == VK_DOWN) to = from + 1;
            if (wParam == VK_UP) to = from - 1;
            if (wParam == VK_HOME) to = 0;
            if (wParam == VK_END) to = state.items.count() - 1;
            // Keys that do not move must stop here: in a multiple-selection list ChooseListItem
            // would toggle the caret item. On an empty list End gives -1 and fails the check.
            if (to != from && state.items.Valid(to)) ChooseListItem(hwnd, to);
            return 0;
        }
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            state.focused = message == WM_SETFOCUS;
            InvalidateRect(hwnd, nullptr, FALSE);  // the focus rectangle
            if (StyleOf(hwnd) & LBS_NOTIFY) Notify(hwnd, state.focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
            return 0;
        case WM_PAINT:
            PaintWith(hwnd, state, WM_CTLCOLORLISTBOX, PaintListBox);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace host::controls
