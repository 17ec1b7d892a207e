// What a user does to a list view: taps select (the old selection goes
// first, then the new item gains it), double taps and Enter activate, taps on
// the check box toggle it, taps on the header ask the parent to sort, keys
// move the focus, and labels are edited in an edit control.
#include <algorithm>

#include "commctrl/list_view.h"

namespace host::commctrl {
namespace {

// Selection and focus travel together when the user picks an item, so this serves both as the mask
// and as the value.
constexpr UINT kSelectFocus = LVIS_SELECTED | LVIS_FOCUSED;

// The structure lives on this stack frame, so the parent can read it only during the call. An
// index of -1 reports a click on no item.
void ItemNotify(HWND hwnd, UINT code, int index, int sub_item, POINT at) {
    NMITEMACTIVATE nm{};
    nm.iItem = index;
    nm.iSubItem = sub_item;
    nm.ptAction = at;
    NotifyParent(hwnd, code, &nm.hdr);
}

// The state image index sits in bits 12 to 15: 1 is an empty box, 2 a checked one. 0x2000 >> 12 is
// 2, so the next is 1, stored as 0x1000; an item with no state image yet becomes checked. Going
// through ChangeState lets the parent hear of it or refuse.
void ToggleCheck(HWND hwnd, ListViewState& state, int index) {
    const UINT image = ItemState(hwnd, state, index, LVIS_STATEIMAGEMASK) >> 12;
    const UINT next = image == 2 ? 1 : 2;
    ChangeState(hwnd, state, index, INDEXTOSTATEIMAGEMASK(next), LVIS_STATEIMAGEMASK);
}

// Stands in for the mouse position when a key acts on an item. For an invalid index the rectangle
// stays zero and so does the point.
POINT CentreOf(HWND hwnd, const ListViewState& state, int index) {
    RECT r{};
    ItemRect(hwnd, state, index, LVIR_LABEL, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Needs at least one item, or the clamp's upper bound would be -1. Stepping past either end lands
// on the end item.
void MoveFocus(HWND hwnd, ListViewState& state, int index) {
    index = std::clamp(index, 0, ItemCount(hwnd, state) - 1);
    SelectByUser(hwnd, state, index, CentreOf(hwnd, state, index));
    EnsureVisible(hwnd, state, index);
}

}  // namespace

void SelectByUser(HWND hwnd, ListViewState& state, int index, POINT) {
    // Every other item loses selection and focus before this one gains them.
    for (int i = 0; i < ItemCount(hwnd, state); ++i) {
        // Items with neither bit are skipped, so no change is asked for where there is none.
        if (i != index && (state.items[static_cast<size_t>(i)].state & kSelectFocus)) {
            ChangeState(hwnd, state, i, 0, kSelectFocus);
        }
    }
    if (ValidItem(hwnd, state, index)) {
        ChangeState(hwnd, state, index, kSelectFocus, kSelectFocus);
        state.selection_mark = index;
    }
}

void ActivateItem(HWND hwnd, ListViewState& state, int index, POINT at) {
    if (!ValidItem(hwnd, state, index)) return;
    ItemNotify(hwnd, LVN_ITEMACTIVATE, index, 0, at);
}

LRESULT ListViewMouse(HWND hwnd, ListViewState& state, UINT message, LPARAM lParam) {
    // The halves are signed: a point left of or above the client area arrives as, say, 0xFFFB and
    // must become -5, not 65531.
    const POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    // An open edit is committed before the hit test, since its notifications may alter the items.
    if (state.editing >= 0) EndLabelEdit(hwnd, state, true);
    SetFocus(hwnd);
    const ListViewMetrics m = MetricsOf(hwnd, state);
    if (ViewOf(hwnd) == LVS_REPORT && at.y < m.header) {
        const int column = HeaderHit(hwnd, state, at.x);
        // Only a single press sorts; a double-click on the header is swallowed by the return
        // below.
        if (column >= 0 && message == WM_LBUTTONDOWN && !(StyleOf(hwnd) & LVS_NOSORTHEADER)) {
            NMLISTVIEW nm{};
            nm.iItem = -1;
            nm.iSubItem = column;
            NotifyParent(hwnd, LVN_COLUMNCLICK, &nm.hdr);
        }
        return 0;
    }
    LVHITTESTINFO hit{};
    hit.pt = at;
    const int index = HitTest(hwnd, state, &hit);
    if (message == WM_LBUTTONDBLCLK) {
        ItemNotify(hwnd, NM_DBLCLK, index, hit.iSubItem, at);
        if (index >= 0) ActivateItem(hwnd, state, index, at);
        return 0;
    }
    // A tap on the check box leaves selection and focus alone.
    if (index >= 0 && (hit.flags & LVHT_ONITEMSTATEICON) && (state.ex_style & LVS_EX_CHECKBOXES)) {
        ToggleCheck(hwnd, state, index);
    } else if (index >= 0) {
        SelectByUser(hwnd, state, index, at);
    } else {
        // Only the selected bit is masked, so the focus stays and the arrow keys go on from it.
        ChangeState(hwnd, state, -1, 0, LVIS_SELECTED);  // a tap on nothing clears the selection
    }
    // Sent after the selection has changed, so a parent that asks for the selection here gets the
    // new one.
    ItemNotify(hwnd, NM_CLICK, index, hit.iSubItem, at);
    if (index >= 0 && (state.ex_style & LVS_EX_ONECLICKACTIVATE)) ActivateItem(hwnd, state, index, at);
    return 0;
}

LRESULT ListViewKey(HWND hwnd, ListViewState& state, UINT vk) {
    NMLVKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(vk);
    NotifyParent(hwnd, LVN_KEYDOWN, &nm.hdr);
    // Counted after LVN_KEYDOWN, whose handler may add or delete items. Returning on an empty list
    // is what keeps MoveFocus's clamp valid.
    const int count = ItemCount(hwnd, state);
    if (count == 0) return 0;
    const int focus = NextItem(hwnd, state, -1, LVNI_FOCUSED);
    switch (vk) {
        case VK_DOWN:
        case VK_UP:
        case VK_RIGHT:
        case VK_LEFT:
            if (const int step = ArrowStep(hwnd, state, vk); step != 0)
                MoveFocus(hwnd, state, focus < 0 ? 0 : focus + step);
            break;
        case VK_NEXT:
        case VK_PRIOR:
            MoveFocus(hwnd, state, focus < 0 ? 0 : PageTarget(hwnd, state, focus, vk == VK_NEXT));
            break;
        case VK_HOME:
            MoveFocus(hwnd, state, 0);
            break;
        case VK_END:
            MoveFocus(hwnd, state, count - 1);
            break;
        case VK_SPACE:
            if (focus >= 0 && (state.ex_style & LVS_EX_CHECKBOXES)) ToggleCheck(hwnd, state, focus);
            break;
        case VK_RETURN:
            NotifyParent(hwnd, NM_RETURN);
            if (focus >= 0) ActivateItem(hwnd, state, focus, CentreOf(hwnd, state, focus));
            break;
        case VK_F2:
            if (focus >= 0 && (StyleOf(hwnd) & LVS_EDITLABELS)) BeginLabelEdit(hwnd, state, focus);
            break;
        default:
            break;
    }
    return 0;
}

HWND BeginLabelEdit(HWND hwnd, ListViewState& state, int index) {
    if (index < 0) {
        EndLabelEdit(hwnd, state, false);  // -1 cancels the edit under way
        return nullptr;
    }
    if (state.editing >= 0) EndLabelEdit(hwnd, state, true);
    // Checked after the earlier edit has ended, as its notifications may have removed the item.
    if (!ValidItem(hwnd, state, index)) return nullptr;
    NMLVDISPINFOW info{};
    info.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    info.item.iItem = index;
    // This copy has to outlive the notification, which points into it, and is also the edit
    // control's first text.
    const std::u16string text = ItemText(hwnd, state, index, 0);
    info.item.pszText = const_cast<LPWSTR>(text.c_str());
    info.item.lParam = state.items[static_cast<size_t>(index)].param;
    info.item.state = state.items[static_cast<size_t>(index)].state;
    if (NotifyParent(hwnd, LVN_BEGINLABELEDITW, &info.hdr) != 0) return nullptr;  // the parent refused
    // The parent may have deleted the item while answering.
    if (!ValidItem(hwnd, state, index)) return nullptr;
    RECT r{};
    ItemRect(hwnd, state, index, LVIR_LABEL, &r);
    state.editing = index;
    state.edit = CreateWindowExW(0, u"EDIT", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left,
                                 r.top, r.right - r.left, r.bottom - r.top, hwnd, nullptr, nullptr, nullptr);
    if (state.edit == nullptr) {
        state.editing = -1;
        return nullptr;
    }
    // Selects the whole label, so typing replaces it.
    SendMessageW(state.edit, EM_SETSEL, 0, -1);
    SetFocus(state.edit);
    return state.edit;
}

void EndLabelEdit(HWND hwnd, ListViewState& state, bool commit) {
    // Makes a second call harmless, including the one that comes back while the first is still
    // running.
    if (state.editing < 0) return;
    const int index = state.editing;
    HWND edit = state.edit;
    state.editing = -1;  // before anything is sent: the edit's loss of focus comes back here
    state.edit = nullptr;
    WCHAR typed[260] = {};
    // Read before the control is destroyed; at most 259 characters and the terminator fit.
    GetWindowTextW(edit, typed, 260);
    NMLVDISPINFOW info{};
    info.item.mask = LVIF_TEXT | LVIF_PARAM;
    info.item.iItem = index;
    info.item.pszText = commit ? typed : nullptr;  // null: cancelled
    info.item.cchTextMax = 260;
    if (ValidItem(hwnd, state, index)) info.item.lParam = state.items[static_cast<size_t>(index)].param;
    const LRESULT accept = NotifyParent(hwnd, LVN_ENDLABELEDITW, &info.hdr);
    // The text is stored only if the edit was committed, the parent answered nonzero and the item
    // still exists.
    if (commit && accept && ValidItem(hwnd, state, index)) {
        LVITEMW set{};
        set.mask = LVIF_TEXT;
        set.iItem = index;
        set.pszText = typed;
        SetItem(hwnd, state, set);
    }
    if (IsWindow(edit)) DestroyWindow(edit);
    // Destroying the focused edit leaves the thread without a focus window. The list takes it back
    // only then, so another control that already has the focus keeps it.
    if (GetFocus() == nullptr && IsWindow(hwnd)) SetFocus(hwnd);
}

}  // namespace host::commctrl
