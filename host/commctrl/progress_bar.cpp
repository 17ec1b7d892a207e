// Progress bars, painted in the platform's handheld look: filling with the
// highlight colour, in blocks unless PBS_SMOOTH.
#include "commctrl/progress_bar.h"

#include <algorithm>

#include "controls/control_paint.h"

namespace host::commctrl {
namespace {

using controls::FillColor;
using controls::FrameBox;

// Handles the messages of a progress bar and paints it from the range, position, step and colours
// kept in ProgressState. Position changes go through MoveProgress, which limits the value to the
// range, asks for a repaint and hands back the old position as the message's answer. A new range
// passes through it too, so the position is fitted again at once. Painting turns the position into
// a length in pixels and draws that as one solid bar or as a row of blocks.
void Changed(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// Positions stay inside the range; the old position is the answer.
LRESULT MoveProgress(HWND hwnd, ProgressState& state, int position) {
    const int old = state.position;
    // std::clamp needs its lower bound first, so the ends are ordered here in case a program sets
    // a range with low above high.
    state.position = std::clamp(position, std::min(state.low, state.high), std::max(state.low, state.high));
    Changed(hwnd);
    return old;
}

LRESULT SetProgressRange(HWND hwnd, ProgressState& state, int low, int high) {
    // The answer has room for only 16 bits of each end: the range 0 to 100 comes back as
    // 0x00640000. PBM_GETRANGE gives the full values.
    const LRESULT old = MAKELONG(static_cast<WORD>(state.low), static_cast<WORD>(state.high));
    state.low = low;
    state.high = high;
    MoveProgress(hwnd, state, state.position);
    return old;
}

COLORREF Or(COLORREF chosen, int system) {
    return chosen == ProgressState::kDefaultColor ? GetSysColor(system) : chosen;
}

}  // namespace

LRESULT ProgressHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ProgressState& state = *StateOf<ProgressState>(hwnd);
    switch (message) {
        case PBM_SETRANGE:
            return SetProgressRange(hwnd, state, LOWORD(lParam), HIWORD(lParam));
        case PBM_SETRANGE32:
            return SetProgressRange(hwnd, state, static_cast<int>(wParam), static_cast<int>(lParam));
        case PBM_GETRANGE: {
            // The structure is optional. The return value carries just one end: the low one when
            // wParam is nonzero, otherwise the high one.
            if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) *range = PBRANGE{state.low, state.high};
            return wParam ? state.low : state.high;
        }
        case PBM_SETPOS:
            return MoveProgress(hwnd, state, static_cast<int>(wParam));
        case PBM_DELTAPOS:
            // The cast to int lets a program step back: position 50 with a delta of -20 gives 30.
            return MoveProgress(hwnd, state, state.position + static_cast<int>(wParam));
        case PBM_GETPOS:
            return state.position;
        case PBM_SETSTEP: {
            const int old = state.step;
            state.step = static_cast<int>(wParam);
            return old;
        }
        case PBM_STEPIT: {
            // Stepping past the end starts again from the beginning.
            int next = state.position + state.step;
            // In the range 0 to 100, position 95 with step 10 reaches 105 and goes on at 5.
            // Landing exactly on 100 does not wrap; the next step does.
            if (next > state.high) next = state.low + (next - state.high);
            return MoveProgress(hwnd, state, next);
        }
        case PBM_SETBARCOLOR: {
            const COLORREF old = state.bar;
            state.bar = static_cast<COLORREF>(lParam);
            Changed(hwnd);
            return old;
        }
        case PBM_SETBKCOLOR: {
            const COLORREF old = state.background;
            state.background = static_cast<COLORREF>(lParam);
            Changed(hwnd);
            return old;
        }
        case WM_PAINT:
            PaintControl(hwnd, state, PaintProgress);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void PaintProgress(HWND hwnd, const ProgressState& state, HDC dc) {
    RECT r{};
    GetClientRect(hwnd, &r);
    FrameBox(dc, &r, GetSysColor(COLOR_BTNSHADOW));
    FillColor(dc, r, Or(state.background, COLOR_WINDOW));
    // The background was filled before the rectangle shrinks, so a pixel of it stays visible
    // around the bar.
    InflateRect(&r, -1, -1);
    const bool vertical = (StyleOf(hwnd) & PBS_VERTICAL) != 0;
    // At least 1, so that a range whose ends are equal does not divide by zero. The 64-bit type
    // keeps length * done from overflowing with large ranges.
    const long long span = std::max(1, state.high - state.low);
    const long long done = std::clamp(state.position - state.low, 0, state.high - state.low);
    const int length = vertical ? r.bottom - r.top : r.right - r.left;
    // A length of 200 at position 25 of 0 to 100 fills 50 pixels.
    const int filled = static_cast<int>(length * done / span);
    const COLORREF bar = Or(state.bar, COLOR_HIGHLIGHT);
    if (StyleOf(hwnd) & PBS_SMOOTH) {
        // A vertical bar grows upwards from the bottom edge, a horizontal one from the left.
        RECT part = r;
        if (vertical)
            part.top = r.bottom - filled;
        else
            part.right = r.left + filled;
        FillColor(dc, part, bar);
        return;
    }
    // Blocks two-thirds as long as the bar is thick, a pixel apart.
    const int thick = vertical ? r.right - r.left : r.bottom - r.top;
    // A bar 12 pixels thick gets blocks of 8, starting every 9 pixels. The minimum of 2 keeps
    // blocks visible, and the loop advancing, on a very thin bar.
    const int block = std::max(2, thick * 2 / 3);
    for (int at = 0; at < filled; at += block + 1) {
        // The last block is cut at the filled length: 20 filled pixels with blocks of 8 give 0 to
        // 8, 9 to 17 and 18 to 20.
        const int end = std::min(filled, at + block);
        FillColor(dc,
                  vertical ? RECT{r.left, r.bottom - end, r.right, r.bottom - at}
                           : RECT{r.left + at, r.top, r.left + end, r.bottom},
                  bar);
    }
}

}  // namespace host::commctrl
