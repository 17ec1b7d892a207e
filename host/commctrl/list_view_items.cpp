// List view items: insertion (in order or sorted), texts asked of the parent,
// state changes with their notifications, search and sorting.
#include <algorithm>
#include <numeric>

#include "commctrl/list_view.h"

namespace host::commctrl {
namespace {

// Keeps the rows of a list view in state.items and tells the parent about changes to them. Texts,
// images and state bits an item leaves to the parent are fetched through AskParent when they are
// read, so reading can run parent code just as changing can. State changes requested by callers go
// through ChangeState, which first clears bits that only one item may hold and then lets ChangeOne
// ask, store and report. Because a notification may alter the list, indexes are checked again
// after several of them. Inserting, deleting and sorting also move the selection mark along with
// its item.
constexpr int kDispTextMax = 260;

void Changed(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// A sub-item beyond the stored flags counts as ordinary text, so an item that was only given
// column 0 needs no flags for the others.
bool IsCallback(const ListViewItem& item, int sub_item) {
    return static_cast<size_t>(sub_item) < item.callbacks.size() && item.callbacks[static_cast<size_t>(sub_item)];
}

// Both vectors grow together up to the sub-item written. Writing sub-item 2 on an item holding one
// text makes both three long, with sub-item 1 empty and not a callback.
void StoreText(ListViewItem& item, int sub_item, LPCWSTR text) {
    const auto at = static_cast<size_t>(sub_item);
    if (item.texts.size() <= at) item.texts.resize(at + 1);
    if (item.callbacks.size() <= at) item.callbacks.resize(at + 1, false);
    // LPSTR_TEXTCALLBACKW is a marker, not a string, so it is compared as a pointer and never
    // read. A null text is stored as an empty string that is not asked of the parent.
    item.callbacks[at] = text == LPSTR_TEXTCALLBACKW;
    item.texts[at] = (text == nullptr || text == LPSTR_TEXTCALLBACKW) ? std::u16string() : std::u16string(text);
}

void CopyOut(const std::u16string& text, LPWSTR buffer, int capacity) {
    if (buffer == nullptr || capacity <= 0) return;
    // The capacity includes the terminator: "Hello" into a buffer of 4 becomes "Hel" and a zero.
    // The early return above keeps capacity - 1 from going negative.
    const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
}

// Asks the parent for what the item leaves to it (LVN_GETDISPINFO).
NMLVDISPINFOW AskParent(HWND hwnd, const ListViewItem& item, int index, int sub_item, UINT mask, WCHAR* buffer) {
    // The returned structure may still point into `buffer`, so the caller's buffer has to outlive
    // its use of pszText. The buffer must hold kDispTextMax characters, since that is the size the
    // parent is told.
    NMLVDISPINFOW info{};
    info.item.mask = mask;
    info.item.iItem = index;
    info.item.iSubItem = sub_item;
    info.item.lParam = item.param;
    info.item.pszText = buffer;
    info.item.cchTextMax = kDispTextMax;
    if (mask & LVIF_STATE) info.item.stateMask = 0xFFFF;
    // Starting with an empty string means a parent that ignores the request yields empty text
    // instead of uninitialised characters.
    buffer[0] = 0;
    NotifyParent(hwnd, LVN_GETDISPINFOW, &info.hdr);
    return info;
}

bool Sorted(HWND hwnd) { return (StyleOf(hwnd) & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) != 0; }

// Walks from the front to the first item that must come after `text`. Equal texts do not stop the
// walk, so a new "b" among a, b, c gets position 2, behind the existing one. An item whose text
// belongs to the parent ends the search, because there is no stored text to compare with.
size_t SortedPosition(HWND hwnd, const ListViewState& state, const std::u16string& text) {
    const bool descending = (StyleOf(hwnd) & LVS_SORTDESCENDING) != 0;
    size_t at = 0;
    for (; at < state.items.size(); ++at) {
        const ListViewItem& other = state.items[at];
        if (IsCallback(other, 0)) break;
        const int order = _wcsicmp(text.c_str(), other.texts.empty() ? u"" : other.texts[0].c_str());
        if (descending ? order > 0 : order < 0) break;
    }
    return at;
}

// One item's change: LVN_ITEMCHANGING may refuse it; LVN_ITEMCHANGED follows.
bool ChangeOne(HWND hwnd, ListViewState& state, int index, UINT value, UINT mask) {
    if (!ValidItem(hwnd, state, index)) return false;
    const UINT old_state = state.items[static_cast<size_t>(index)].state;
    // Only bits in `mask` change. With old state 3 (focused and selected), mask 2 and value 0, the
    // result is 1: the focus stays and the selection goes.
    const UINT new_state = (old_state & ~mask) | (value & mask);
    // An unchanged state counts as success and sends nothing, so repeated requests do not flood
    // the parent with notifications.
    if (new_state == old_state) return true;
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.uChanged = LVIF_STATE;
    nm.uOldState = old_state;
    nm.uNewState = new_state;
    nm.lParam = state.items[static_cast<size_t>(index)].param;
    if (NotifyParent(hwnd, LVN_ITEMCHANGING, &nm.hdr) != 0) return false;
    if (!ValidItem(hwnd, state, index)) return false;  // the parent removed it
    state.items[static_cast<size_t>(index)].state = new_state;
    Changed(hwnd);
    NotifyParent(hwnd, LVN_ITEMCHANGED, &nm.hdr);
    return true;
}

// Clears `bits` from every item but `keep`, each with its notifications.
void ClearOthers(HWND hwnd, ListViewState& state, int keep, UINT bits) {
    // The size is read on each pass because the notifications sent by ChangeOne may add or remove
    // items.
    for (int i = 0; i < static_cast<int>(state.items.size()); ++i) {
        if (i != keep && (state.items[static_cast<size_t>(i)].state & bits)) ChangeOne(hwnd, state, i, 0, bits);
    }
}

// The LVNI_ bits used here have the same values as the matching LVIS_ bits, so the flags serve
// directly as a state mask. Without any of them `wanted` is 0 and every valid item matches, which
// lets NextItem step through all items.
bool Matches(HWND hwnd, ListViewState& state, int index, UINT flags) {
    const UINT wanted = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
    return (ItemState(hwnd, state, index, wanted) & wanted) == wanted;
}

}  // namespace

int ItemCount(HWND, const ListViewState& state) { return static_cast<int>(state.items.size()); }

bool ValidItem(HWND, const ListViewState& state, int index) {
    return index >= 0 && static_cast<size_t>(index) < state.items.size();
}

// Returns the index the item really got, which in a sorted list can differ from the one asked for,
// or -1 when refused.
LRESULT InsertItem(HWND hwnd, ListViewState& state, const LVITEMW& in) {
    // Sub-item texts are added afterwards through SetItem, and an LVS_OWNERDATA list gets its
    // items from SetItemCount.
    if (in.iSubItem != 0 || (StyleOf(hwnd) & LVS_OWNERDATA)) return -1;
    ListViewItem item;
    StoreText(item, 0, (in.mask & LVIF_TEXT) ? in.pszText : nullptr);
    if (in.mask & LVIF_IMAGE) item.image = in.iImage;
    if (in.mask & LVIF_PARAM) item.param = in.lParam;
    if (in.mask & LVIF_INDENT) item.indent = in.iIndent;
    // State image 1 is the unchecked box. It is set before the caller's state is merged in, so
    // that an explicit state image can replace it.
    if (state.ex_style & LVS_EX_CHECKBOXES) item.state = INDEXTOSTATEIMAGEMASK(1);
    const UINT initial = (in.mask & LVIF_STATE) ? (in.state & in.stateMask) : 0;
    // Selection and focus arrive through ChangeState, so they notify and stay single.
    const UINT kept = LVIS_SELECTED | LVIS_FOCUSED;
    // With check boxes on, a stateMask of 0xF002 and a state of 0x2002 turn 0x1000 into 0x2000
    // here: the box is checked. The selection bit 2 is held back for ChangeState below.
    item.state = (item.state & ~(in.mask & LVIF_STATE ? in.stateMask & ~kept : 0)) | (initial & ~kept);
    // A negative index inserts at the front and one past the end appends.
    size_t at = std::min(static_cast<size_t>(std::max(in.iItem, 0)), state.items.size());
    // Sorting overrides the requested position, except for a callback text, which is not known
    // here and so stays where the caller put it.
    if (Sorted(hwnd) && !IsCallback(item, 0)) at = SortedPosition(hwnd, state, item.texts[0]);
    state.items.insert(state.items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    const int index = static_cast<int>(at);
    // Stored indexes at or behind the new item move up: a mark of 3 becomes 4 when inserting at 3.
    // The value -1 is below any index and stays as it is.
    if (state.selection_mark >= index) ++state.selection_mark;
    if (state.editing >= index) ++state.editing;
    Changed(hwnd);
    NMLISTVIEW nm{};
    nm.iItem = index;
    NotifyParent(hwnd, LVN_INSERTITEM, &nm.hdr);
    // Runs after LVN_INSERTITEM, so the parent hears of the item before it hears of its selection
    // or focus.
    if (initial & kept) ChangeState(hwnd, state, index, initial & kept, initial & kept);
    return index;
}

BOOL SetItem(HWND hwnd, ListViewState& state, const LVITEMW& in) {
    if (!ValidItem(hwnd, state, in.iItem) || in.iSubItem < 0) return FALSE;
    ListViewItem& item = state.items[static_cast<size_t>(in.iItem)];
    if (in.mask & LVIF_TEXT) StoreText(item, in.iSubItem, in.pszText);
    // Image, data and indent belong to the whole item; for a sub-item only the text is stored.
    if (in.iSubItem == 0) {
        if (in.mask & LVIF_IMAGE) item.image = in.iImage;
        if (in.mask & LVIF_PARAM) item.param = in.lParam;
        if (in.mask & LVIF_INDENT) item.indent = in.iIndent;
    }
    Changed(hwnd);
    // Comes last because its notifications may change the list, after which `item` might no longer
    // be valid. A refusal by the parent makes the result FALSE although the other fields are
    // already stored.
    if ((in.mask & LVIF_STATE) && in.iSubItem == 0) return ChangeState(hwnd, state, in.iItem, in.state, in.stateMask);
    return TRUE;
}

std::u16string ItemText(HWND hwnd, ListViewState& state, int index, int sub_item) {
    if (!ValidItem(hwnd, state, index) || sub_item < 0) return {};
    const ListViewItem& item = state.items[static_cast<size_t>(index)];
    // In an LVS_OWNERDATA list every column is asked for, whatever the item's own callback flags
    // say.
    if (!IsCallback(item, sub_item) && !(StyleOf(hwnd) & LVS_OWNERDATA)) {
        return static_cast<size_t>(sub_item) < item.texts.size() ? item.texts[static_cast<size_t>(sub_item)]
                                                                 : std::u16string();
    }
    WCHAR buffer[kDispTextMax];
    const NMLVDISPINFOW info = AskParent(hwnd, item, index, sub_item, LVIF_TEXT, buffer);
    if (info.item.pszText == nullptr || info.item.pszText == LPSTR_TEXTCALLBACKW) return {};
    // The parent may point at its own text instead of filling the buffer.
    const size_t n = info.item.pszText == buffer ? wcsnlen(buffer, kDispTextMax - 1) : wcslen(info.item.pszText);
    return std::u16string(info.item.pszText, n);
}

UINT ItemState(HWND hwnd, ListViewState& state, int index, UINT mask) {
    if (!ValidItem(hwnd, state, index)) return 0;
    UINT value = state.items[static_cast<size_t>(index)].state & mask;
    if (mask & state.callback_mask) {
        WCHAR buffer[kDispTextMax];
        NMLVDISPINFOW info = AskParent(hwnd, state.items[static_cast<size_t>(index)], index, 0, LVIF_STATE, buffer);
        // Bits in callback_mask come from the parent and the rest from the item. With mask 3 and
        // callback_mask 1, the focus bit is the parent's answer and the selection bit the stored
        // one.
        value = (value & ~state.callback_mask) | (info.item.state & state.callback_mask & mask);
    }
    return value;
}

BOOL GetItem(HWND hwnd, ListViewState& state, LVITEMW& out) {
    if (!ValidItem(hwnd, state, out.iItem) || out.iSubItem < 0) return FALSE;
    if (out.mask & LVIF_TEXT) CopyOut(ItemText(hwnd, state, out.iItem, out.iSubItem), out.pszText, out.cchTextMax);
    // Asking for the text can run parent code that removes items, so the index is checked again
    // before a reference is taken.
    if (!ValidItem(hwnd, state, out.iItem)) return FALSE;
    const ListViewItem& item = state.items[static_cast<size_t>(out.iItem)];
    if (out.mask & LVIF_IMAGE) {
        out.iImage = item.image;
        if (item.image == I_IMAGECALLBACK) {
            WCHAR buffer[kDispTextMax];
            out.iImage = AskParent(hwnd, item, out.iItem, out.iSubItem, LVIF_IMAGE, buffer).item.iImage;
        }
    }
    if (out.mask & LVIF_PARAM) out.lParam = item.param;
    if (out.mask & LVIF_INDENT) out.iIndent = item.indent;
    if (out.mask & LVIF_STATE) out.state = ItemState(hwnd, state, out.iItem, out.stateMask);
    return TRUE;
}

BOOL DeleteItem(HWND hwnd, ListViewState& state, int index) {
    if (!ValidItem(hwnd, state, index)) return FALSE;
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.lParam = state.items[static_cast<size_t>(index)].param;
    // Sent while the item is still in the list, so the parent can look it up by index and release
    // what its lParam refers to.
    NotifyParent(hwnd, LVN_DELETEITEM, &nm.hdr);
    if (!ValidItem(hwnd, state, index)) return FALSE;
    if (state.editing == index) EndLabelEdit(hwnd, state, false);
    state.items.erase(state.items.begin() + index);
    // A mark on the deleted item is dropped and one behind it moves down: deleting 3 turns a mark
    // of 5 into 4.
    if (state.selection_mark == index) state.selection_mark = -1;
    if (state.selection_mark > index) --state.selection_mark;
    if (state.editing > index) --state.editing;
    // Keeps the first visible index inside the list. With ten items and top 9, deleting one gives
    // 8; an emptied list gives 0.
    state.top = std::min(state.top, std::max(0, static_cast<int>(state.items.size()) - 1));
    Changed(hwnd);
    return TRUE;
}

BOOL DeleteAllItems(HWND hwnd, ListViewState& state) {
    if (state.editing >= 0) EndLabelEdit(hwnd, state, false);
    NMLISTVIEW nm{};
    nm.iItem = -1;
    // Any nonzero answer spares the parent the separate notifications. The items are cleared only
    // after the loop, so the indexes it reports still match the list.
    if (NotifyParent(hwnd, LVN_DELETEALLITEMS, &nm.hdr) == 0) {
        // The parent wants each item's LVN_DELETEITEM.
        for (int i = 0; i < static_cast<int>(state.items.size()); ++i) {
            NMLISTVIEW one{};
            one.iItem = i;
            one.lParam = state.items[static_cast<size_t>(i)].param;
            NotifyParent(hwnd, LVN_DELETEITEM, &one.hdr);
        }
    }
    state.items.clear();
    state.top = 0;
    state.origin = POINT{};
    state.selection_mark = -1;
    Changed(hwnd);
    return TRUE;
}

bool ChangeState(HWND hwnd, ListViewState& state, int index, UINT value, UINT mask) {
    if (index == -1) {
        bool all = true;
        // `&=` does not short-circuit, so the remaining items are still changed after one refusal,
        // and the result then tells that not all went through.
        for (int i = 0; i < static_cast<int>(state.items.size()); ++i) all &= ChangeOne(hwnd, state, i, value, mask);
        return all;
    }
    if (!ValidItem(hwnd, state, index)) return false;
    // The others lose selection (single selection) and focus before this item gains them.
    UINT exclusive = mask & value & LVIS_FOCUSED;
    if (StyleOf(hwnd) & LVS_SINGLESEL) exclusive |= mask & value & LVIS_SELECTED;
    if (exclusive) ClearOthers(hwnd, state, index, exclusive);
    return ChangeOne(hwnd, state, index, value, mask);
}

int NextItem(HWND hwnd, ListViewState& state, int start, UINT flags) {
    const int count = static_cast<int>(state.items.size());
    const bool backward = (flags & (LVNI_ABOVE | LVNI_TOLEFT)) != 0;
    const int step = backward ? -1 : 1;
    // The start item itself is not examined. With five items, start 2 begins at 3 going forward
    // and at 1 going backward; a negative start begins at item 0 or item 4. Above and left both
    // simply mean lower indexes.
    for (int i = start < 0 ? (backward ? count - 1 : 0) : start + step; i >= 0 && i < count; i += step) {
        if (Matches(hwnd, state, i, flags)) return i;
    }
    return -1;
}

int FindItem(HWND hwnd, ListViewState& state, int start, const LVFINDINFOW& find) {
    const int count = static_cast<int>(state.items.size());
    const int first = start < 0 ? 0 : start + 1;
    // With five items and start 3, wrapping visits 4, 0, 1, 2 and finally 3 itself, while without
    // it only 4 is looked at.
    const int span = (find.flags & LVFI_WRAP) ? count : count - first;
    for (int n = 0; n < span; ++n) {
        const int i = (first + n) % std::max(count, 1);
        const ListViewItem& item = state.items[static_cast<size_t>(i)];
        // A search by item data ignores the text altogether, so the parent is not asked for any.
        if (find.flags & LVFI_PARAM) {
            if (item.param == find.lParam) return i;
            continue;
        }
        if (find.psz == nullptr) continue;
        const std::u16string text = ItemText(hwnd, state, i, 0);
        const bool partial = (find.flags & LVFI_PARTIAL) != 0;
        const size_t len = wcslen(find.psz);
        // A partial match compares only the first `len` characters, and a shorter item text cannot
        // match. Both kinds of comparison ignore case.
        if (partial ? text.size() >= len && _wcsnicmp(text.c_str(), find.psz, len) == 0
                    : _wcsicmp(text.c_str(), find.psz) == 0) {
            return i;
        }
    }
    return -1;
}

BOOL SortItems(HWND hwnd, ListViewState& state, PFNLVCOMPARE compare, LPARAM data) {
    if (compare == nullptr || (StyleOf(hwnd) & LVS_OWNERDATA)) return FALSE;
    // The callback may send messages to the list: it sees item data, never the items themselves.
    std::vector<LPARAM> params;
    for (const ListViewItem& item : state.items) params.push_back(item.param);
    // Holds old indexes in their new order, so the items stay in place until the callback has
    // finished. Data 30, 10, 20 sorted ascending gives 1, 2, 0. Items that compare equal keep
    // their previous order.
    std::vector<size_t> order(params.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return compare(params[a], params[b], data) < 0; });
    if (params.size() != state.items.size()) return FALSE;  // the list changed under the callback
    std::vector<ListViewItem> sorted;
    sorted.reserve(order.size());
    int mark = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        // order[i] is where the item now at i used to be. In that example a mark on old item 0
        // ends up at 2.
        if (static_cast<int>(order[i]) == state.selection_mark) mark = static_cast<int>(i);
        sorted.push_back(std::move(state.items[order[i]]));
    }
    state.items = std::move(sorted);
    state.selection_mark = mark;
    Changed(hwnd);
    return TRUE;
}

void SetItemCount(HWND hwnd, ListViewState& state, int count) {
    if (!(StyleOf(hwnd) & LVS_OWNERDATA) || count < 0) return;  // others only reserve room
    // Every new item leaves its text and image to the parent. One callback flag is enough, because
    // ItemText asks for all columns of an LVS_OWNERDATA list anyway. Items that exist already keep
    // their state when the count changes.
    ListViewItem blank;
    blank.texts.assign(1, std::u16string());
    blank.callbacks.assign(1, true);
    blank.image = I_IMAGECALLBACK;
    if (state.ex_style & LVS_EX_CHECKBOXES) blank.state = INDEXTOSTATEIMAGEMASK(1);
    state.items.resize(static_cast<size_t>(count), blank);
    // Valid indexes end at count - 1, so a mark equal to the new count is already outside.
    if (state.selection_mark >= count) state.selection_mark = -1;
    Changed(hwnd);
}

}  // namespace host::commctrl
