/*
 * Reports the child controls of a window that a person could not see, or could not bring into view
 * by scrolling, as one line of text per finding. Both checks compare rectangles in screen
 * coordinates, the view being the part of the client area that lies on the screen. For a window
 * with a vertical scroll bar the reach check really scrolls it, to the top, then to the bottom,
 * then back to the position read at the start, so it relies on the window answering WM_VSCROLL.
 */
#include "host_testing/layout_check.h"

namespace host_testing {
namespace {

std::string Narrow(const WCHAR* text) {
    std::string out;
    for (; *text != 0; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

std::string Describe(HWND control, const RECT& r, const RECT& view) {
    WCHAR name[32] = {};
    GetClassNameW(control, name, 32);
    return "control " + std::to_string(GetDlgCtrlID(control)) + " (" + Narrow(name) + ") at " + Text(r) + " outside " +
           Text(view);
}

// The part of the window's client area on the screen, in screen coordinates.
RECT ViewOf(HWND window) {
    RECT view{};
    GetClientRect(window, &view);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&view), 2);
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // A window wholly off the screen leaves an empty view here, and then every shown control
    // counts as outside.
    IntersectRect(&view, &view, &screen);
    return view;
}

// Calls `check` with each visible, non-empty child and its rectangle (a
// combo box by its field's top).
template <typename Check>
void ForEachShownControl(HWND window, Check check) {
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        RECT rect{};
        GetWindowRect(child, &rect);
        WCHAR name[16] = {};
        GetClassNameW(child, name, 16);
        // One pixel of height keeps the rectangle from being dropped as empty below, so a combo
        // box is still checked by its top edge and its sides.
        if (_wcsicmp(name, u"COMBOBOX") == 0) rect.bottom = rect.top + 1;
        if (IsRectEmpty(&rect)) continue;  // nothing to see
        check(child, rect);
    }
}

bool Inside(const RECT& rect, const RECT& view) {
    RECT inside{};
    IntersectRect(&inside, &rect, &view);
    // The overlap equals the rectangle only when nothing sticks out: a control from 10 to 50 in a
    // view from 0 to 40 is cut to 10 to 40, which differs.
    return EqualRect(&inside, &rect) != FALSE;
}

int BarPosition(HWND window) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(window, SB_VERT, &info) ? info.nPos : 0;
}

}  // namespace

std::vector<std::string> ControlsOutOfView(HWND window) {
    std::vector<std::string> outside;
    const RECT view = ViewOf(window);
    ForEachShownControl(window, [&](HWND child, const RECT& rect) {
        if (!Inside(rect, view)) outside.push_back(Describe(child, rect, view));
    });
    return outside;
}

std::vector<std::string> ControlsOutOfReach(HWND window) {
    if (!(GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL)) return ControlsOutOfView(window);
    const int was = BarPosition(window);
    const RECT view = ViewOf(window);
    std::vector<std::string> outside;
    // At the top, only controls below the view may be out; at the bottom, only those above.
    SendMessageW(window, WM_VSCROLL, SB_TOP, 0);
    ForEachShownControl(window, [&](HWND child, const RECT& rect) {
        // Running past the bottom is forgiven in this pass, because the next one looks again after
        // scrolling down. Sticking out at a side is reported, since vertical scrolling cannot cure
        // it.
        const bool reachable = rect.left >= view.left && rect.right <= view.right && rect.top >= view.top;
        if (!Inside(rect, view) && !reachable) outside.push_back(Describe(child, rect, view));
    });
    SendMessageW(window, WM_VSCROLL, SB_BOTTOM, 0);
    ForEachShownControl(window, [&](HWND child, const RECT& rect) {
        if (!Inside(rect, view) && rect.bottom > view.bottom) outside.push_back(Describe(child, rect, view));
    });
    SendMessageW(window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, was), 0);
    return outside;
}

}  // namespace host_testing
