// Up-down controls: a pair of arrow boxes that step a position, shown in
// a buddy window's text.
#include "commctrl/up_down.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "commctrl/arrow_box.h"

namespace host::commctrl {
namespace {

// Steps a position within a range by taps, keys and messages, and can mirror it in a buddy
// window's text. UpDownHandler turns taps and keys into StepUpDown, which takes over a typed
// number, asks the parent, wraps or clamps, then updates the buddy and sends scroll messages. The
// range may run either way, so code that compares with its ends first sorts them into smaller and
// larger.
void Changed(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

void SetBuddyText(const UpDownState& state) {
    if (state.buddy == nullptr) return;
    // Sixteen places hold the longest results, "-2147483648" and "0xFFFFFFFF", with their
    // terminator. In base 16 a position of 26 reads "0x001A".
    WCHAR text[16];
    wsprintfW(text, state.base == 16 ? u"0x%04X" : u"%d", state.position);
    SetWindowTextW(state.buddy, text);
}

// std::clamp needs its lower bound first, and low may be the larger end. With the default 100 to
// 0, a position of 150 becomes 100.
int Clamp(const UpDownState& state, int position) {
    return std::clamp(position, std::min(state.low, state.high), std::max(state.low, state.high));
}

bool InRange(const UpDownState& state, int value) { return Clamp(state, value) == value; }

int DigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    // Above either base, so the digit check in ParsePosition rejects the character. Letters fail
    // the same check in base 10, where 'a' counts as 10.
    return 99;
}

// A number as the buddy shows it: decimal with an optional sign, or in base
// 16 with an optional "0x"; surrounding blanks are allowed. Nothing for any
// other text, or one too long to be a position.
std::optional<int> ParsePosition(std::u16string_view text, int base) {
    while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    bool negative = false;
    if (base == 10 && !text.empty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    // A bare "0x" is too short to lose its prefix, and its 'x' then fails as a digit.
    if (base == 16 && text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) text.remove_prefix(2);
    // Text that was only blanks, or only a sign in base 10, is empty by now and is no number.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (char16_t c : text) {
        const int digit = DigitValue(c);
        if (digit >= base) return std::nullopt;
        // "0x1A" gives 1, then 1 * 16 + 10 = 26.
        value = value * base + digit;
    }
    return negative ? -value : value;
}

// With a buddy integer the buddy's text is the position, since the user may
// have typed in it: a number in range becomes the position; any other text
// leaves the position as it was and answers false.
bool TakeBuddyText(HWND hwnd, UpDownState& state) {
    if (state.buddy == nullptr || !(StyleOf(hwnd) & UDS_SETBUDDYINT)) return true;
    WCHAR text[32] = {};
    GetWindowTextW(state.buddy, text, 32);
    const std::optional<int> value = ParsePosition(text, state.base);
    // A number out of range is refused, not clamped: 150 typed against 0 to 100 leaves the old
    // position.
    if (!value || !InRange(state, *value)) return false;
    state.position = *value;
    return true;
}

}  // namespace

void StepUpDown(HWND hwnd, UpDownState& state, int delta) {
    // The answer is ignored on purpose of the step: when the text is no usable number, stepping
    // goes on from the last position.
    TakeBuddyText(hwnd, state);
    // With the default 100 to 0, a step up from 50 goes to 49. The sign turns before the
    // notification, so the parent sees the direction in which the position will move.
    if (state.low > state.high) delta = -delta;  // a range running downwards steps the other way
    NMUPDOWN nm{};
    nm.iPos = state.position;
    nm.iDelta = delta;
    // The parent may also change iDelta in the structure, which is why the step below reads it
    // back from there; a changed iPos is not used.
    if (NotifyParent(hwnd, UDN_DELTAPOS, &nm.hdr) != 0) return;  // the parent refused
    const int lo = std::min(state.low, state.high);
    const int hi = std::max(state.low, state.high);
    int next = state.position + nm.iDelta;
    if (StyleOf(hwnd) & UDS_WRAP) {
        // In 0 to 100, a step from 100 to 101 lands on 0, and one from 0 to -1 lands on 100. An
        // overshoot is not carried over: 105 also lands on 0.
        if (next > hi) next = lo;
        if (next < lo) next = hi;
    }
    state.position = std::clamp(next, lo, hi);
    // The buddy is rewritten before the scroll messages, so a parent that reads its text while
    // handling them finds the new position.
    if (StyleOf(hwnd) & UDS_SETBUDDYINT) SetBuddyText(state);
    Changed(hwnd);
    HWND parent = GetParent(hwnd);
    const UINT scroll = (StyleOf(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    if (parent) {
        // The position travels in the high word, so just its low 16 bits arrive: 70000 is received
        // as 4464.
        SendMessageW(parent, scroll, MAKEWPARAM(SB_THUMBPOSITION, state.position), reinterpret_cast<LPARAM>(hwnd));
        SendMessageW(parent, scroll, MAKEWPARAM(SB_ENDSCROLL, state.position), reinterpret_cast<LPARAM>(hwnd));
    }
}

LRESULT UpDownHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    UpDownState& state = *StateOf<UpDownState>(hwnd);
    switch (message) {
        case WM_CREATE:
            // The buddy is the window just before this one in the z-order. It is looked up once,
            // at creation, so later changes of order do not replace it.
            if (StyleOf(hwnd) & UDS_AUTOBUDDY) state.buddy = GetWindow(hwnd, GW_HWNDPREV);
            return 0;
        case UDM_SETRANGE:
            // The low end sits in the high word and the high end in the low word. The SHORT casts
            // keep signs: 0xFFFB is read as -5, not 65531.
            state.low = static_cast<SHORT>(HIWORD(lParam));
            state.high = static_cast<SHORT>(LOWORD(lParam));
            state.position = Clamp(state, state.position);
            return 0;
        case UDM_SETRANGE32:
            state.low = static_cast<int>(wParam);
            state.high = static_cast<int>(lParam);
            state.position = Clamp(state, state.position);
            return 0;
        case UDM_GETRANGE:
            return MAKELONG(static_cast<WORD>(state.high), static_cast<WORD>(state.low));
        case UDM_GETRANGE32:
            // Either pointer may be null when the caller wants just one end.
            if (auto* low = reinterpret_cast<int*>(wParam)) *low = state.low;
            if (auto* high = reinterpret_cast<int*>(lParam)) *high = state.high;
            return 0;
        case UDM_SETPOS: {
            const int old = state.position;
            state.position = Clamp(state, static_cast<SHORT>(LOWORD(lParam)));
            if (StyleOf(hwnd) & UDS_SETBUDDYINT) SetBuddyText(state);
            Changed(hwnd);
            return old;
        }
        case UDM_GETPOS: {
            // The high word is nonzero when the buddy's text is no position.
            const bool read = TakeBuddyText(hwnd, state);
            // The position is answered even when the text could not be used; it is then the last
            // one known.
            return MAKELONG(static_cast<WORD>(state.position), read ? 0 : 1);
        }
        case UDM_SETBUDDY: {
            HWND old = state.buddy;
            state.buddy = reinterpret_cast<HWND>(wParam);
            return reinterpret_cast<LRESULT>(old);
        }
        case UDM_GETBUDDY:
            return reinterpret_cast<LRESULT>(state.buddy);
        case UDM_SETBASE: {
            // Another base is refused with 0, which cannot be mistaken for a previous base, since
            // that is 10 or 16.
            if (wParam != 10 && wParam != 16) return 0;
            const int old = state.base;
            state.base = static_cast<int>(wParam);
            return old;
        }
        case UDM_GETBASE:
            return state.base;
        case WM_LBUTTONDOWN: {
            // The upper (or left) half steps up.
            RECT r{};
            GetClientRect(hwnd, &r);
            const bool horizontal = (StyleOf(hwnd) & UDS_HORZ) != 0;
            const int at = horizontal ? static_cast<SHORT>(LOWORD(lParam)) : static_cast<SHORT>(HIWORD(lParam));
            const bool first_half = at < (horizontal ? r.right : r.bottom) / 2;
            // A vertical pair steps up in its upper half; a horizontal one steps down in its left
            // half and up in its right, as PaintUpDown draws them. At a width of 100, x 49 gives
            // -1 and x 50 gives 1.
            StepUpDown(hwnd, state, horizontal ? (first_half ? -1 : 1) : (first_half ? 1 : -1));
            return 0;
        }
        case WM_KEYDOWN:
            if (!(StyleOf(hwnd) & UDS_ARROWKEYS)) return 0;
            if (wParam == VK_UP || wParam == VK_RIGHT) StepUpDown(hwnd, state, 1);
            if (wParam == VK_DOWN || wParam == VK_LEFT) StepUpDown(hwnd, state, -1);
            return 0;
        case WM_PAINT:
            PaintControl(hwnd, state, PaintUpDown);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// The drawing depends on the window's size, style and enabled state, not on the position, so the
// state goes unnamed.
void PaintUpDown(HWND hwnd, const UpDownState&, HDC dc) {
    RECT r{};
    GetClientRect(hwnd, &r);
    const bool horizontal = (StyleOf(hwnd) & UDS_HORZ) != 0;
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    RECT first = r, second = r;
    if (horizontal) {
        // Both boxes share this middle edge, which is also where WM_LBUTTONDOWN divides the taps;
        // the two have to change together.
        first.right = second.left = (r.left + r.right) / 2;
        ArrowBox(dc, first, false, false, enabled);  // left: down
        ArrowBox(dc, second, false, true, enabled);
    } else {
        first.bottom = second.top = (r.top + r.bottom) / 2;
        ArrowBox(dc, first, true, false, enabled);  // up
        ArrowBox(dc, second, true, true, enabled);
    }
}

}  // namespace host::commctrl
