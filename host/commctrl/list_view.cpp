// The list view's messages.
#include <algorithm>

#include "commctrl/commctrl_services.h"
#include "commctrl/list_view.h"
#include "window/screen.h"

namespace host::commctrl {
namespace {

// Marks the whole client area for repainting and draws nothing itself. The WM_PAINT that follows
// also fits the scroll bars again, so changes to columns or size need no layout step of their own.
void Changed(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

LRESULT SetImageList(HWND hwnd, ListViewState& state, WPARAM which, LPARAM list) {
    // `which` is unsigned and indexes the array directly, so this one upper bound is enough to
    // keep it in range.
    if (which > LVSIL_STATE) return 0;
    HIMAGELIST old = state.images[which];
    state.images[which] = reinterpret_cast<HIMAGELIST>(list);
    Changed(hwnd);
    // The replaced list is handed back and not destroyed: from here on it is the caller's.
    return reinterpret_cast<LRESULT>(old);
}

// Image lists go with the control unless they are shared.
void ReleaseImageLists(HWND hwnd, ListViewState& state) {
    // The style is read when the control goes, so a program may still change who owns the lists
    // during the control's life.
    const bool shared = (StyleOf(hwnd) & LVS_SHAREIMAGELISTS) != 0;
    for (HIMAGELIST& list : state.images) {
        if (list != nullptr && !shared) DestroyOwnedImageList(list);
        // Cleared in the shared case too, so the state holds no handle to a list that may be gone.
        list = nullptr;
    }
}

LRESULT InsertColumn(HWND hwnd, ListViewState& state, int at, const LVCOLUMNW* in) {
    // -1 is the failure answer, as 0 is a valid column index.
    if (in == nullptr || at < 0) return -1;
    ListViewColumn column;
    if (in->mask & LVCF_FMT) column.format = in->fmt;
    if (in->mask & LVCF_WIDTH) column.width = in->cx;
    if ((in->mask & LVCF_TEXT) && in->pszText) column.text = in->pszText;
    column.sub_item = (in->mask & LVCF_SUBITEM) ? in->iSubItem : at;
    if (in->mask & LVCF_IMAGE) column.image = in->iImage;
    // A position past the end appends: asked for 10 in a list of three columns, the new one lands
    // at 3, and 3 is the answer.
    const size_t index = std::min(static_cast<size_t>(at), state.columns.size());
    state.columns.insert(state.columns.begin() + static_cast<std::ptrdiff_t>(index), column);
    Changed(hwnd);
    return static_cast<LRESULT>(index);
}

// The mask the caller filled in picks the fields to write; the others are left as they came.
BOOL GetColumn(const ListViewState& state, int at, LVCOLUMNW* out) {
    if (out == nullptr || at < 0 || static_cast<size_t>(at) >= state.columns.size()) return FALSE;
    const ListViewColumn& c = state.columns[static_cast<size_t>(at)];
    if (out->mask & LVCF_FMT) out->fmt = c.format;
    if (out->mask & LVCF_WIDTH) out->cx = c.width;
    if (out->mask & LVCF_SUBITEM) out->iSubItem = c.sub_item;
    if (out->mask & LVCF_IMAGE) out->iImage = c.image;
    if ((out->mask & LVCF_TEXT) && out->pszText && out->cchTextMax > 0) {
        // cchTextMax counts the closing zero: a buffer of 5 takes at most 4 characters, and a
        // longer title is cut.
        const size_t n = std::min(c.text.size(), static_cast<size_t>(out->cchTextMax - 1));
        std::copy_n(c.text.data(), n, out->pszText);
        out->pszText[n] = 0;
    }
    return TRUE;
}

// Changes just the fields named in the mask. A text flag with a null pointer leaves the title as
// it was.
BOOL SetColumn(HWND hwnd, ListViewState& state, int at, const LVCOLUMNW* in) {
    if (in == nullptr || at < 0 || static_cast<size_t>(at) >= state.columns.size()) return FALSE;
    ListViewColumn& c = state.columns[static_cast<size_t>(at)];
    if (in->mask & LVCF_FMT) c.format = in->fmt;
    if (in->mask & LVCF_WIDTH) c.width = in->cx;
    if ((in->mask & LVCF_TEXT) && in->pszText) c.text = in->pszText;
    if (in->mask & LVCF_IMAGE) c.image = in->iImage;
    Changed(hwnd);
    return TRUE;
}

// LVSCW_AUTOSIZE: as wide as the widest text in the list's font, with what
// lies before the labels in the first column (state image, indent, image).
int AutoWidth(HWND hwnd, ListViewState& state, int column, bool header) {
    // Added to each measured text, the header's included, so that a column sized to its widest
    // text doesn't clip it.
    const int margin = ScaleToScreen(12);  // the texts' insets on both sides
    // The column index must be valid here; SetColumnWidth checks it before calling. Without the
    // header an empty list gives 0.
    int widest =
        header ? controls::TextWidthIn(state.font, state.columns[static_cast<size_t>(column)].text) + margin : 0;
    for (int i = 0; i < ItemCount(hwnd, state); ++i) {
        // Measured as the report lays its rows out, whatever the view now.
        const int lead = column == 0 ? LabelLead(hwnd, state, i) : 0;
        // With a lead of 20, a text 70 wide and a margin of 12, the row needs 102 and beats a
        // header that needs 52. Callback texts are asked of the parent here, so measuring a long
        // list can send many messages.
        widest = std::max(widest, lead + controls::TextWidthIn(state.font, ItemText(hwnd, state, i, column)) + margin);
    }
    return widest;
}

// LVSCW_AUTOSIZE_USEHEADER on the last column: it fills what the others
// leave of the list's width, and is never narrower than its texts.
int FillingWidth(HWND hwnd, ListViewState& state, int column) {
    // The bars as the rows want them, without this column's present width.
    state.columns[static_cast<size_t>(column)].width = 0;
    // Must come before the client area is read, as a vertical bar takes its width from it. The
    // column's own width is 0 at this point, so its old size can't call up a horizontal bar; the
    // caller stores the new width.
    FitScrollBar(hwnd, state);
    RECT client{};
    GetClientRect(hwnd, &client);
    int others = 0;
    // Stopping before `column` covers all the others, because this is called for the last column
    // alone.
    for (int i = 0; i < column; ++i) others += state.columns[static_cast<size_t>(i)].width;
    // With a client width of 240 and 150 taken by the others, 90 is left. Texts needing 70 get the
    // 90; texts needing 110 get 110, and the row then runs past the edge.
    return std::max(AutoWidth(hwnd, state, column, true), static_cast<int>(client.right) - others);
}

// Setting a width has two meanings. In list view it is the one width shared by all the list's
// columns; in the other views it belongs to a single report column and may be an autosize request.
BOOL SetColumnWidth(HWND hwnd, ListViewState& state, int column, int width) {
    if (ViewOf(hwnd) == LVS_LIST) {
        // The autosize values are negative, so list view refuses them here along with zero.
        if (column != 0 || width <= 0) return FALSE;
        state.list_column_width = width;
    } else {
        if (column < 0 || static_cast<size_t>(column) >= state.columns.size()) return FALSE;
        // Filling the rest of the width is for the last column. Any other column given the same
        // value falls to the next branch and is sized to its header and texts.
        if (width == LVSCW_AUTOSIZE_USEHEADER && static_cast<size_t>(column) + 1 == state.columns.size()) {
            width = FillingWidth(hwnd, state, column);
        } else if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
            width = AutoWidth(hwnd, state, column, width == LVSCW_AUTOSIZE_USEHEADER);
        }
        // Negative widths other than the two autosize values end up as 0, a column that takes no
        // room.
        state.columns[static_cast<size_t>(column)].width = std::max(width, 0);
    }
    Changed(hwnd);
    return TRUE;
}

DWORD SetExtendedStyle(HWND hwnd, ListViewState& state, DWORD mask, DWORD value) {
    const DWORD old = state.ex_style;
    // A mask of 0 stands for all bits, so `value` then replaces the whole style.
    if (mask == 0) mask = 0xFFFFFFFF;
    // Bits outside the mask survive: from 0x21, a mask of 0x20 with value 0 leaves 0x01.
    state.ex_style = (old & ~mask) | (value & mask);
    // Runs when check boxes are switched on, not when they already were. Items without a state
    // image get image 1, the unchecked box; those that have one keep it.
    if ((state.ex_style & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES)) {
        for (ListViewItem& item : state.items) {
            if ((item.state & LVIS_STATEIMAGEMASK) == 0) item.state |= INDEXTOSTATEIMAGEMASK(1);
        }
    }
    Changed(hwnd);
    return old;
}

LRESULT ItemRectMessage(HWND hwnd, ListViewState& state, int index, RECT* rect) {
    if (rect == nullptr) return FALSE;
    // The caller names the wanted part (an LVIR_ value) in rect->left, and the answer overwrites
    // the same rectangle.
    return ItemRect(hwnd, state, index, rect->left, rect) ? TRUE : FALSE;
}

// The item comes from the message and the column from the structure, so iItem is not read. The
// answer is the number of characters copied, without the closing zero.
LRESULT GetItemText(HWND hwnd, ListViewState& state, int index, LVITEMW* item) {
    if (item == nullptr || item->pszText == nullptr || item->cchTextMax <= 0) return 0;
    const std::u16string text = ItemText(hwnd, state, index, item->iSubItem);
    // One place is held back for the zero: a 10 character text in a buffer of 8 is cut to 7.
    const size_t n = std::min(text.size(), static_cast<size_t>(item->cchTextMax - 1));
    std::copy_n(text.data(), n, item->pszText);
    item->pszText[n] = 0;
    return static_cast<LRESULT>(n);
}

LRESULT Messages(HWND hwnd, ListViewState& state, UINT message, WPARAM wParam, LPARAM lParam) {
    // Taken as signed, so a -1 sent in wParam reaches the handlers as -1 and fails their range
    // checks or serves as a start before the first item. Messages that carry something else in
    // wParam read it directly.
    const int index = static_cast<int>(wParam);
    switch (message) {
        case LVM_GETBKCOLOR:
            return state.background;
        case LVM_SETBKCOLOR:
            state.background = static_cast<COLORREF>(lParam);
            Changed(hwnd);
            return TRUE;
        case LVM_GETTEXTCOLOR:
            return state.text_color;
        case LVM_SETTEXTCOLOR:
            state.text_color = static_cast<COLORREF>(lParam);
            Changed(hwnd);
            return TRUE;
        case LVM_GETTEXTBKCOLOR:
            return state.text_background;
        case LVM_SETTEXTBKCOLOR:
            state.text_background = static_cast<COLORREF>(lParam);
            Changed(hwnd);
            return TRUE;
        case LVM_GETIMAGELIST:
            // The same bound as in SetImageList, since this indexes the array too.
            return wParam <= LVSIL_STATE ? reinterpret_cast<LRESULT>(state.images[wParam]) : 0;
        case LVM_SETIMAGELIST:
            return SetImageList(hwnd, state, wParam, lParam);
        case LVM_GETITEMCOUNT:
            return ItemCount(hwnd, state);
        case LVM_GETITEMW:
            return lParam ? GetItem(hwnd, state, *reinterpret_cast<LVITEMW*>(lParam)) : FALSE;
        case LVM_SETITEMW:
            return lParam ? SetItem(hwnd, state, *reinterpret_cast<const LVITEMW*>(lParam)) : FALSE;
        case LVM_INSERTITEMW:
            // Messages that answer with an index fail with -1; those that answer yes or no fail
            // with FALSE.
            return lParam ? InsertItem(hwnd, state, *reinterpret_cast<const LVITEMW*>(lParam)) : -1;
        case LVM_DELETEITEM:
            return DeleteItem(hwnd, state, index);
        case LVM_DELETEALLITEMS:
            return DeleteAllItems(hwnd, state);
        case LVM_GETCALLBACKMASK:
            return state.callback_mask;
        case LVM_SETCALLBACKMASK:
            state.callback_mask = static_cast<UINT>(wParam);
            return TRUE;
        case LVM_GETNEXTITEM:
            return NextItem(hwnd, state, index, LOWORD(lParam));
        case LVM_FINDITEMW:
            return lParam ? FindItem(hwnd, state, index, *reinterpret_cast<const LVFINDINFOW*>(lParam)) : -1;
        case LVM_GETITEMRECT:
            return ItemRectMessage(hwnd, state, index, reinterpret_cast<RECT*>(lParam));
        case LVM_GETSUBITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            // The column comes in through rect->top, which the answer then overwrites.
            return rect && SubItemRect(hwnd, state, index, rect->top, rect) ? TRUE : FALSE;
        }
        case LVM_GETITEMPOSITION: {
            RECT r{};
            auto* pt = reinterpret_cast<POINT*>(lParam);
            // An item's position is the top left corner of its bounds in the current view, worked
            // out afresh and not stored here.
            if (pt == nullptr || !ItemRect(hwnd, state, index, LVIR_BOUNDS, &r)) return FALSE;
            *pt = POINT{r.left, r.top};
            return TRUE;
        }
        case LVM_HITTEST:
        case LVM_SUBITEMHITTEST:
            return lParam ? HitTest(hwnd, state, reinterpret_cast<LVHITTESTINFO*>(lParam)) : -1;
        case LVM_ENSUREVISIBLE:
            EnsureVisible(hwnd, state, index);
            return ValidItem(hwnd, state, index);
        case LVM_SCROLL:
            Scroll(hwnd, state, static_cast<int>(wParam), static_cast<int>(lParam));
            return TRUE;
        case LVM_REDRAWITEMS:
        case LVM_UPDATE:
        case LVM_ARRANGE:
            // The range or item in the parameters is not looked at: the whole list is repainted.
            Changed(hwnd);
            return TRUE;
        case LVM_EDITLABELW:
            return reinterpret_cast<LRESULT>(BeginLabelEdit(hwnd, state, index));
        case LVM_GETEDITCONTROL:
            return reinterpret_cast<LRESULT>(state.edit);
        case LVM_GETCOLUMNW:
            return GetColumn(state, index, reinterpret_cast<LVCOLUMNW*>(lParam));
        case LVM_SETCOLUMNW:
            return SetColumn(hwnd, state, index, reinterpret_cast<const LVCOLUMNW*>(lParam));
        case LVM_INSERTCOLUMNW:
            return InsertColumn(hwnd, state, index, reinterpret_cast<const LVCOLUMNW*>(lParam));
        case LVM_DELETECOLUMN:
            // Checked before the erase, which would be undefined for an iterator outside the
            // vector.
            if (index < 0 || static_cast<size_t>(index) >= state.columns.size()) return FALSE;
            state.columns.erase(state.columns.begin() + index);
            for (ListViewItem& item : state.items) {
                // Sub-item texts move up with their columns: deleting column 1 turns a, b, c into
                // a, c. Column 0 is left alone, as its text is the item's label. Items may hold
                // fewer texts than there are columns, hence the size check.
                if (static_cast<size_t>(index) < item.texts.size() && index > 0)
                    item.texts.erase(item.texts.begin() + index);
                // Kept in step with the texts, or a later column would take its neighbour's
                // callback mark.
                if (static_cast<size_t>(index) < item.callbacks.size() && index > 0)
                    item.callbacks.erase(item.callbacks.begin() + index);
            }
            Changed(hwnd);
            return TRUE;
        case LVM_GETCOLUMNWIDTH:
            // In list view the width comes from the layout and not from a column, so the index
            // doesn't matter.
            if (ViewOf(hwnd) == LVS_LIST) return MetricsOf(hwnd, state).list_width;
            return index >= 0 && static_cast<size_t>(index) < state.columns.size()
                       ? state.columns[static_cast<size_t>(index)].width
                       : 0;
        case LVM_SETCOLUMNWIDTH:
            // The width travels in the low word and must be widened with its sign: LVSCW_AUTOSIZE
            // arrives as 0xFFFF and has to become -1, not 65535.
            return SetColumnWidth(hwnd, state, index, static_cast<SHORT>(LOWORD(lParam)));
        case LVM_GETTOPINDEX:
            return TopIndex(hwnd, state);
        case LVM_GETCOUNTPERPAGE:
            return RowsPerPage(hwnd, state);
        case LVM_GETORIGIN: {
            auto* pt = reinterpret_cast<POINT*>(lParam);
            if (pt == nullptr) return FALSE;
            *pt = state.origin;
            // The origin is written in every view, but the answer is true just for the two icon
            // views.
            return ViewOf(hwnd) == LVS_ICON || ViewOf(hwnd) == LVS_SMALLICON;
        }
        case LVM_SETITEMSTATE: {
            auto* item = reinterpret_cast<const LVITEMW*>(lParam);
            // Only `state` and `stateMask` are taken from the structure; the item is the one in
            // wParam.
            return item ? ChangeState(hwnd, state, index, item->state, item->stateMask) : FALSE;
        }
        case LVM_GETITEMSTATE:
            return ItemState(hwnd, state, index, static_cast<UINT>(lParam));
        case LVM_GETITEMTEXTW:
            return GetItemText(hwnd, state, index, reinterpret_cast<LVITEMW*>(lParam));
        case LVM_SETITEMTEXTW: {
            auto* item = reinterpret_cast<const LVITEMW*>(lParam);
            if (item == nullptr) return FALSE;
            // Works on a copy, because the program's structure is const and may carry other mask
            // bits and another item index. The copy keeps iSubItem, so the text goes to the column
            // the program named.
            LVITEMW set = *item;
            set.mask = LVIF_TEXT;
            set.iItem = index;
            return SetItem(hwnd, state, set);
        }
        case LVM_SETITEMCOUNT:
            SetItemCount(hwnd, state, index);
            return TRUE;
        case LVM_SORTITEMS:
            // The program's own value for the compare function comes in wParam, the function
            // itself in lParam.
            return SortItems(hwnd, state, reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam));
        case LVM_GETSELECTEDCOUNT: {
            int n = 0;
            // Counted on each call by asking for every item's state; no running total is kept that
            // could go stale.
            for (int i = 0; i < ItemCount(hwnd, state); ++i) n += (ItemState(hwnd, state, i, LVIS_SELECTED) != 0);
            return n;
        }
        case LVM_SETEXTENDEDLISTVIEWSTYLE:
            return SetExtendedStyle(hwnd, state, static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
            return state.ex_style;
        case LVM_GETSELECTIONMARK:
            return state.selection_mark;
        case LVM_SETSELECTIONMARK: {
            const int old = state.selection_mark;
            // An index that is no item clears the mark to -1 instead of being stored, so the mark
            // is valid when set.
            state.selection_mark = ValidItem(hwnd, state, static_cast<int>(lParam)) ? static_cast<int>(lParam) : -1;
            return old;
        }
        default:
            // Whatever neither this switch nor ListViewHandler's handles ends here.
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

// The window's own messages are answered here; everything else goes on to Messages, which knows
// the LVM_ ones and passes the rest to the default procedure. A case added here therefore hides
// the same one there.
LRESULT ListViewHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ListViewState& state = *StateOf<ListViewState>(hwnd);
    switch (message) {
        case WM_CREATE:
            return 0;
        case WM_DESTROY:
            // The edit is ended first, its text dropped, while the rest of the state is still
            // whole; the image lists go after it.
            EndLabelEdit(hwnd, state, false);
            ReleaseImageLists(hwnd, state);
            return 0;
        case WM_PAINT: {
            FitScrollBar(hwnd, state);  // before the frame with the bar is painted
            PaintControl(hwnd, state, PaintListView);
            return 0;
        }
        case WM_VSCROLL:
        case WM_HSCROLL:
            ScrolledByBar(hwnd, state, message == WM_VSCROLL ? SB_VERT : SB_HORZ, wParam);
            return 0;
        case WM_GETDLGCODE:
            // Asks a dialog to leave arrow keys and characters to the list, which would otherwise
            // be used to move between controls.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // The message is passed along so that one handler can tell a second tap from a first.
            return ListViewMouse(hwnd, state, message, lParam);
        case WM_KEYDOWN:
            return ListViewKey(hwnd, state, static_cast<UINT>(wParam));
        case WM_COMMAND:
            // Leaving the edit box keeps the typed text, unlike destroying the list. The
            // comparison with state.edit ignores commands from any other child window.
            if (HIWORD(wParam) == EN_KILLFOCUS && reinterpret_cast<HWND>(lParam) == state.edit) {
                EndLabelEdit(hwnd, state, true);
            }
            return 0;
        case WM_SETFOCUS:
            NotifyParent(hwnd, NM_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            NotifyParent(hwnd, NM_KILLFOCUS);
            return 0;
        case WM_SIZE:
            // The new size needs no more than a repaint, as WM_PAINT fits the scroll bars to it
            // before drawing.
            Changed(hwnd);
            return 0;
        default:
            return Messages(hwnd, state, message, wParam, lParam);
    }
}

}  // namespace host::commctrl
