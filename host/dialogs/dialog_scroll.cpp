/*
 * Scrolls a dialog by moving its child controls, with the scroll bar itself as the only store of
 * the offset. Each control stands at its unscrolled place less the bar's position, so a change of
 * position must be paired with a MoveControls call by the old position minus the new.
 * FitDialogScrollBar measures the controls and sets up or removes the bar; ScrollDialog and
 * ScrollIntoView then work from the range and page it stored.
 */
#include "dialogs/dialog_scroll.h"

#include <algorithm>

#include "window/screen.h"

namespace host::dialogs {
namespace {

constexpr int kLine = 16;         // one step of the arrows, at 96 dots per inch
constexpr int kBottomMargin = 4;  // below the lowest control when scrolled, at 96 dots per inch

bool HasOwnBar(HWND dialog) { return (GetWindowLongW(dialog, GWL_STYLE) & WS_VSCROLL) != 0; }

// Without a bar the offset is 0, which is right because FitDialogScrollBar puts the controls back
// when it removes the bar.
int Position(HWND dialog) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    return HasOwnBar(dialog) && GetScrollInfo(dialog, SB_VERT, &info) ? info.nPos : 0;
}

// Every control moves by `dy` (up when negative), sizes kept.
void MoveControls(HWND dialog, int dy) {
    if (dy == 0) return;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        // SetWindowPos takes a child's place in its parent's client coordinates, while
        // GetWindowRect answers in screen ones.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        SetWindowPos(child, nullptr, r.left, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(dialog, nullptr, TRUE);
}

// Where the dialog's lowest control ends, counted from its top when unscrolled.
int ContentBottom(HWND dialog, int position) {
    int bottom = 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        // Reads the control's own style bit, since IsWindowVisible would be false for every
        // control while the dialog itself is still hidden.
        if (!(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE)) continue;
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        // Adding the position undoes the scrolling: a control whose bottom shows at 300 with the
        // bar at 50 really ends at 350.
        bottom = std::max<int>(bottom, r.bottom + position);
    }
    return bottom;
}

}  // namespace

void KeepControlsLeftOfBar(HWND dialog) {
    if (!HasOwnBar(dialog)) return;
    RECT client{};
    GetClientRect(dialog, &client);
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        // Only a control that straddles the edge is narrowed. With the edge at 283, one from 200
        // to 300 becomes 83 wide; one that starts at or past the edge would get a width of zero or
        // less, so it is left alone.
        if (r.right <= client.right || r.left >= client.right) continue;
        SetWindowPos(child, nullptr, 0, 0, client.right - r.left, r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

namespace {

// The dialog hears WM_SIZE with its new client width.
void SetBar(HWND dialog, bool on) { ShowScrollBar(dialog, SB_VERT, on); }

}  // namespace

void FitDialogScrollBar(HWND dialog) {
    // Read before the bar changes, because the moves below are relative to the position the
    // controls were last placed for.
    const int position = Position(dialog);
    RECT client{};
    GetClientRect(dialog, &client);
    const int visible = client.bottom - client.top;
    // A control that ends at the bottom edge fits; one that needs scrolling to
    // comes to rest a little above it.
    const int bottom = ContentBottom(dialog, position);
    const int content = bottom + ScaleToScreen(kBottomMargin);
    if (bottom <= visible || visible <= 0) {
        // The controls go back to their unscrolled places before the bar goes, so they are already
        // there when the dialog hears WM_SIZE.
        MoveControls(dialog, position);
        SetBar(dialog, false);
        return;
    }
    SetBar(dialog, true);
    // When the bar was already showing, SetBar changes nothing and no WM_SIZE comes to do this.
    KeepControlsLeftOfBar(dialog);
    // With a content of 504 and 400 visible, the position may run from 0 to 104. The range set
    // below ends at 503 with a page of 400, which gives the same last position: 503 - 400 + 1.
    const int kept = std::clamp(position, 0, content - visible);
    SCROLLINFO info{
        sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, content - 1, static_cast<UINT>(visible), kept, 0};
    SetScrollInfo(dialog, SB_VERT, &info, TRUE);
    // If the old position was 150 and 104 was kept, the controls move down by 46.
    MoveControls(dialog, position - kept);
}

void ScrollIntoView(HWND dialog, HWND control) {
    if (dialog == nullptr || control == nullptr || !HasOwnBar(dialog)) return;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(dialog, SB_VERT, &info)) return;
    RECT client{};
    GetClientRect(dialog, &client);
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    int target = info.nPos;
    if (r.bottom > client.bottom) target += r.bottom - client.bottom;
    // Checks where the top would land after the move above, so the top wins for a control taller
    // than the view. In a view of 0 to 400 at position 100, a control from 380 to 900 first asks
    // for 620, which would put its top at -140; the target becomes 480, with the top at 0.
    if (r.top - (target - info.nPos) < client.top) target = info.nPos + r.top - client.top;
    // The last position that still shows a full page. The max keeps the bounds in order for the
    // clamp when the page is larger than the range.
    const int last = std::max(info.nMin, info.nMax - static_cast<int>(info.nPage) + 1);
    target = std::clamp(target, info.nMin, last);
    if (target == info.nPos) return;
    const int old = info.nPos;
    info.fMask = SIF_POS;
    info.nPos = target;
    SetScrollInfo(dialog, SB_VERT, &info, TRUE);
    MoveControls(dialog, old - target);
}

bool ScrollDialog(HWND dialog, WPARAM wParam) {
    if (!HasOwnBar(dialog)) return false;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(dialog, SB_VERT, &info)) return false;
    const int last = std::max(info.nMin, info.nMax - static_cast<int>(info.nPage) + 1);
    int target = info.nPos;
    switch (LOWORD(wParam)) {
        case SB_LINEUP:
            target -= ScaleToScreen(kLine);
            break;
        case SB_LINEDOWN:
            target += ScaleToScreen(kLine);
            break;
        case SB_PAGEUP:
            target -= static_cast<int>(info.nPage);
            break;
        case SB_PAGEDOWN:
            target += static_cast<int>(info.nPage);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            target = static_cast<SHORT>(HIWORD(wParam));
            break;
        case SB_TOP:
            target = info.nMin;
            break;
        case SB_BOTTOM:
            target = last;
            break;
        default:
            // Other codes, such as SB_ENDSCROLL, move nothing but count as handled, so they do not
            // reach DefWindowProcW.
            return true;
    }
    target = std::clamp(target, info.nMin, last);
    const int old = info.nPos;
    if (target == old) return true;
    info.fMask = SIF_POS;
    info.nPos = target;
    SetScrollInfo(dialog, SB_VERT, &info, TRUE);
    // Going from position 100 to 116 passes -16, which moves the controls up.
    MoveControls(dialog, old - target);
    return true;
}

}  // namespace host::dialogs
