// Edits: typing, the selection, replacing it, the limit, lines of a
// multi-line edit, and EN_CHANGE/EN_UPDATE/EN_MAXTEXT.
#include "controls/edit.h"

#include "controls/scroll_range.h"

#include <algorithm>

namespace host::controls {
namespace {

// Keeps an edit's text, selection and scroll position in EditState and changes them as window
// messages arrive. Typing, deleting and EM_REPLACESEL end in Replace, which applies the limit and
// calls Changed to mirror the text, repaint and notify the parent. WM_SETTEXT takes its own path,
// ignoring the limit and clearing the modified flag. In a multi-line edit, caret messages set
// follow_caret and scrolling clears it, and painting measures the view again before drawing.
// Offsets count UTF-16 units, and sel_end is the caret even when it lies before sel_start.
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

// Keeps the window text (what WM_GETTEXT and the window list show) equal to
// the edit's text.
void Mirror(HWND hwnd, const EditState& state) {
    // Goes straight to DefWindowProcW: a WM_SETTEXT sent to the window would come back to
    // EditHandler, which resets the selection and the modified flag.
    DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(state.text.c_str()));
}

void Changed(HWND hwnd, EditState& state) {
    state.modified = true;
    // The parent may read the text from inside either notification, so the mirror is brought up to
    // date before the first one goes out.
    Mirror(hwnd, state);
    InvalidateRect(hwnd, nullptr, TRUE);
    Notify(hwnd, EN_UPDATE);
    Notify(hwnd, EN_CHANGE);
}

// The view of a multi-line edit, measured as it paints: with its font.
EditView MeasureView(HWND hwnd, const EditState& state) {
    HDC dc = CreateCompatibleDC(nullptr);
    // Wrapping depends on character widths, so measuring with another font would give different
    // rows from those painted.
    HGDIOBJ old = SelectObject(dc, state.font ? static_cast<HGDIOBJ>(state.font) : GetStockObject(SYSTEM_FONT));
    const EditView view = ViewOfEdit(hwnd, state, dc);
    SelectObject(dc, old);
    DeleteDC(dc);
    return view;
}

// Keeps the first row shown, and the edit's own bar, equal to the view; the
// bar stays (disabled) while the text fits.
void UpdateView(HWND hwnd, EditState& state) {
    if (!(StyleOf(hwnd) & ES_MULTILINE)) return;
    const EditView view = MeasureView(hwnd, state);
    state.top_row = view.first;
    if (StyleOf(hwnd) & WS_VSCROLL) {
        // The range's upper end is inclusive, hence rows - 1. Ten rows with four visible give a
        // range of 0 to 9 and a page of 4, so the thumb stops at 6, the first row of the last full
        // page.
        SCROLLINFO info{sizeof(SCROLLINFO),
                        SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL,
                        0,
                        static_cast<int>(view.rows) - 1,
                        static_cast<UINT>(view.visible),
                        static_cast<int>(view.first),
                        0};
        SetScrollInfo(hwnd, SB_VERT, &info, FALSE);
    }
}

// A move of the edit's own bar: the view stays where the user puts it
// until the caret moves.
void Scrolled(HWND hwnd, EditState& state, WPARAM wParam) {
    if (!(StyleOf(hwnd) & ES_MULTILINE)) return;
    const EditView view = MeasureView(hwnd, state);
    const int top =
        ScrolledTop(wParam, static_cast<int>(view.first), static_cast<int>(view.visible), static_cast<int>(view.rows));
    // A negative result means no move, and leaving here keeps the view following the caret.
    if (top < 0) return;
    // Cleared before UpdateView measures again, or the view would be pulled straight back to the
    // caret's row.
    state.follow_caret = false;
    state.top_row = static_cast<size_t>(top);
    UpdateView(hwnd, state);
    InvalidateRect(hwnd, nullptr, TRUE);
}

size_t Lo(const EditState& s) { return std::min(s.sel_start, s.sel_end); }
size_t Hi(const EditState& s) { return std::max(s.sel_start, s.sel_end); }

// Replaces the selection with `insert`, cut to the limit. Returns false when
// nothing changed.
bool Replace(HWND hwnd, EditState& state, std::u16string insert) {
    const size_t lo = Lo(state);
    const size_t hi = Hi(state);
    // What stays outside the selection counts against the limit. With a limit of 10 and 3 of 8
    // characters selected, 5 are kept and 5 may come in, so an insert of 7 is cut to 5. Text from
    // WM_SETTEXT may already exceed the limit; room is then 0, where a plain subtraction would
    // wrap round to a huge number.
    const size_t kept = state.text.size() - (hi - lo);
    const size_t room = state.limit > kept ? state.limit - kept : 0;
    if (insert.size() > room) {
        insert.resize(room);
        Notify(hwnd, EN_MAXTEXT);
    }
    // Leaves before Changed, so an edit without effect sends no EN_UPDATE or EN_CHANGE. A
    // selection is still deleted when the limit has cut the insert to nothing.
    if (insert.empty() && lo == hi) return false;
    state.text.replace(lo, hi - lo, insert);
    state.sel_start = state.sel_end = lo + insert.size();
    Changed(hwnd, state);
    return true;
}

// Lines of a multi-line edit end with "\r\n"; a single-line edit is one line.
size_t LineStart(const std::u16string& text, size_t line) {
    size_t at = 0;
    for (size_t i = 0; i < line; ++i) {
        size_t end = text.find(u"\r\n", at);
        if (end == std::u16string::npos) return std::u16string::npos;
        at = end + 2;
    }
    return at;
}

size_t LineOf(const std::u16string& text, size_t index) {
    size_t line = 0;
    for (size_t at = text.find(u"\r\n"); at != std::u16string::npos && at < index; at = text.find(u"\r\n", at + 2))
        ++line;
    return line;
}

// `start` must not lie past the end of the text, so an npos from LineStart has to be caught first.
// The line break is not counted.
size_t LineLength(const std::u16string& text, size_t start) {
    size_t end = text.find(u"\r\n", start);
    return (end == std::u16string::npos ? text.size() : end) - start;
}

// A character typed by the user; false when the edit refuses it.
bool Type(HWND hwnd, EditState& state, WCHAR c) {
    const DWORD style = StyleOf(hwnd);
    if (style & ES_READONLY) return false;
    if (c == u'\b') {
        // With no selection, Backspace selects the character before the caret and lets Replace
        // delete it.
        if (Lo(state) == Hi(state)) {
            if (state.sel_end == 0) return false;
            state.sel_start = state.sel_end - 1;
            // A line break goes as a pair. In "ab\r\n" with the caret at 4, the start first moves
            // to 3, then to 2 because "\r\n" begins there.
            if (state.sel_start > 0 && state.text.compare(state.sel_start - 1, 2, u"\r\n") == 0) --state.sel_start;
        }
        return Replace(hwnd, state, {});
    }
    if (c == u'\r') return (style & ES_MULTILINE) ? Replace(hwnd, state, u"\r\n") : false;
    if (c < 0x20) return false;
    if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) return false;
    // Case folding covers only a to z and A to Z; accented and other letters go in as typed.
    if ((style & ES_UPPERCASE) && c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - u'a' + u'A');
    if ((style & ES_LOWERCASE) && c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
    return Replace(hwnd, state, std::u16string(1, c));
}

void MoveCaret(EditState& state, UINT vk) {
    size_t caret = state.sel_end;
    switch (vk) {
        case VK_LEFT:
            if (caret > 0) --caret;
            break;
        case VK_RIGHT:
            if (caret < state.text.size()) ++caret;
            break;
        case VK_HOME:
            caret = 0;
            break;
        case VK_END:
            caret = state.text.size();
            break;
        default:
            // Other keys leave before the assignment below, which would otherwise drop the
            // selection.
            return;
    }
    state.sel_start = state.sel_end = caret;
}

void SetSelection(EditState& state, WPARAM wParam, LPARAM lParam) {
    // Narrowed to int first, so that a -1 passed as a 32-bit value still reads as negative where
    // WPARAM is 64 bits wide.
    const auto start = static_cast<long long>(static_cast<int>(wParam));
    const auto end = static_cast<long long>(static_cast<int>(lParam));
    const size_t size = state.text.size();
    if (start < 0) {  // -1 drops the selection, keeping the caret
        state.sel_start = state.sel_end;
        return;
    }
    state.sel_start = std::min<size_t>(static_cast<size_t>(start), size);
    // A negative end means the end of the text, so 0 and -1 select everything. The two ends are
    // not sorted here; Lo and Hi do that for their callers.
    state.sel_end = end < 0 ? size : std::min<size_t>(static_cast<size_t>(end), size);
}

LRESULT GetLine(const EditState& state, WPARAM line, LPARAM buffer) {
    auto* out = reinterpret_cast<WCHAR*>(buffer);
    if (out == nullptr) return 0;
    // The caller puts the buffer's capacity in its first WORD. It must be read before the copy,
    // which writes over it.
    const size_t capacity = *reinterpret_cast<WORD*>(out);
    const size_t start = LineStart(state.text, line);
    if (start == std::u16string::npos) return 0;
    const size_t count = std::min(capacity, LineLength(state.text, start));
    std::copy_n(state.text.begin() + static_cast<std::ptrdiff_t>(start), count, out);  // not terminated
    return static_cast<LRESULT>(count);
}

// Messages after which the view shows the caret again.
bool MovesTheCaret(UINT message) {
    switch (message) {
        case WM_SETTEXT:
        case EM_SETSEL:
        case EM_REPLACESEL:
        case EM_SCROLLCARET:
        case WM_CLEAR:
        case WM_CHAR:
        case WM_KEYDOWN:
            return true;
        default:
            return false;
    }
}

}  // namespace

LRESULT EditHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    EditState& state = *StateOf<EditState>(hwnd);
    const DWORD style = StyleOf(hwnd);
    // Set for the whole message, so even a key that leaves the caret in place brings it back into
    // view after scrolling.
    if (MovesTheCaret(message)) state.follow_caret = true;
    switch (message) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
            // The name may be a resource ordinal in place of a pointer, and reading that as a
            // string would fault.
            if (cs->lpszName != nullptr && !IS_INTRESOURCE(cs->lpszName)) state.text = cs->lpszName;
            return 0;
        }
        case WM_SETTEXT: {
            auto* text = reinterpret_cast<LPCWSTR>(lParam);
            state.text = text ? text : u"";
            // The old offsets could lie beyond the end of the new text, so the selection goes back
            // to the start.
            state.sel_start = state.sel_end = 0;
            state.top_row = 0;
            state.modified = false;
            Mirror(hwnd, state);
            InvalidateRect(hwnd, nullptr, TRUE);
            // Setting a multi-line edit's text is not a change the parent hears of.
            if (!(style & ES_MULTILINE)) {
                Notify(hwnd, EN_UPDATE);
                Notify(hwnd, EN_CHANGE);
            }
            return TRUE;
        }
        case EM_GETSEL: {
            const DWORD lo = static_cast<DWORD>(Lo(state));
            const DWORD hi = static_cast<DWORD>(Hi(state));
            if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = lo;
            if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = hi;
            // The pointers receive full 32-bit offsets, but the return value has 16 bits for each.
            // Capping keeps large offsets from wrapping: 70000 becomes 65535, not 4464.
            return MAKELONG(std::min<DWORD>(lo, 0xFFFF), std::min<DWORD>(hi, 0xFFFF));
        }
        case EM_SETSEL:
            SetSelection(state, wParam, lParam);
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case EM_REPLACESEL: {
            auto* text = reinterpret_cast<LPCWSTR>(lParam);
            Replace(hwnd, state, text ? text : u"");
            return 0;
        }
        case EM_LIMITTEXT:
            // Zero asks for the largest limit, which depends on the style. Text already longer
            // than a new limit is not cut; the limit acts on the next insertion.
            state.limit = wParam != 0 ? wParam : ((style & ES_MULTILINE) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
            return 0;
        case EM_GETLIMITTEXT:
            return static_cast<LRESULT>(state.limit);
        case EM_GETMODIFY:
            return state.modified ? TRUE : FALSE;
        case EM_SETMODIFY:
            state.modified = wParam != 0;
            return 0;
        case EM_SETREADONLY:
            // The style bit is the only record of the read-only state, and it is read afresh for
            // each message. The repaint is needed because the colours change with it.
            SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        case EM_SETPASSWORDCHAR:
            state.password_char = static_cast<WCHAR>(wParam);
            // A zero character turns password display off by clearing ES_PASSWORD, so the style,
            // not the stored character, says whether the text is hidden.
            SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(wParam ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD)));
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case EM_GETPASSWORDCHAR:
            return (style & ES_PASSWORD) ? state.password_char : 0;
        case EM_GETLINECOUNT:
            // Breaks plus one: empty text has one line, and text ending in "\r\n" has an empty
            // last one. Rows made by wrapping are not counted.
            return static_cast<LRESULT>(LineOf(state.text, state.text.size()) + 1);
        case EM_LINEINDEX: {
            // A negative line number means the line that holds the caret.
            size_t line = static_cast<int>(wParam) < 0 ? LineOf(state.text, state.sel_end) : wParam;
            size_t start = LineStart(state.text, line);
            return start == std::u16string::npos ? -1 : static_cast<LRESULT>(start);
        }
        case EM_LINELENGTH: {
            if (static_cast<int>(wParam) < 0) return 0;
            // An index past the end is drawn back to the end and so gives the last line's length.
            size_t start = LineStart(state.text, LineOf(state.text, std::min(wParam, state.text.size())));
            return static_cast<LRESULT>(LineLength(state.text, start));
        }
        case EM_LINEFROMCHAR:
            return static_cast<LRESULT>(
                LineOf(state.text, static_cast<int>(wParam) < 0 ? state.sel_end : std::min(wParam, state.text.size())));
        case EM_GETLINE:
            return GetLine(state, wParam, lParam);
        case EM_SCROLLCARET:
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case EM_GETFIRSTVISIBLELINE:
            // A single-line edit scrolls by pixels, so its first character is the first line's.
            return (style & ES_MULTILINE) ? static_cast<LRESULT>(MeasureView(hwnd, state).first) : 0;
        case EM_CANUNDO:
        case EM_UNDO:
        case EM_EMPTYUNDOBUFFER:
            return 0;
        case WM_VSCROLL:
            Scrolled(hwnd, state, wParam);
            return 0;
        case WM_CLEAR:
            if (!(style & ES_READONLY)) Replace(hwnd, state, {});
            return 0;
        case WM_CHAR:
            // Beeps for a refused printable character, including one that finds the limit reached.
            // Refused control characters and read-only edits stay silent.
            if (!Type(hwnd, state, static_cast<WCHAR>(wParam)) && !(style & ES_READONLY) && wParam >= 0x20)
                MessageBeep(0);
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_DELETE && !(style & ES_READONLY)) {
                // With no selection, Delete selects the character after the caret. At the end of
                // the text nothing gets selected, and Replace returns without notifying.
                if (Lo(state) == Hi(state) && state.sel_end < state.text.size()) state.sel_end++;
                Replace(hwnd, state, {});
            } else {
                MoveCaret(state, static_cast<UINT>(wParam));
                InvalidateRect(hwnd, nullptr, FALSE);  // the selection and the view follow the caret
            }
            return 0;
        case WM_GETDLGCODE: {
            LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            // A multi-line edit keeps Enter for itself only with ES_WANTRETURN.
            auto* msg = reinterpret_cast<const MSG*>(lParam);
            // The dialog manager passes the key's message in `lParam`, or null when it asks in
            // general. Claiming all keys only for Enter leaves Tab and Escape to the dialog.
            if ((style & ES_MULTILINE) && (style & ES_WANTRETURN) && msg != nullptr &&
                (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) && msg->wParam == VK_RETURN)
                code |= DLGC_WANTALLKEYS;
            return code;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateRect(hwnd, nullptr, FALSE);  // the selection shows only with the focus
            Notify(hwnd, message == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(hwnd);
            return 0;
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_PAINT: {
            // Read-only and disabled edits are coloured as statics.
            const bool plain = (style & ES_READONLY) || !IsWindowEnabled(hwnd);
            UpdateView(hwnd, state);  // before the frame with the bar is painted
            PaintWith(hwnd, state, plain ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, PaintEdit);
            return 0;
        }
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace host::controls
