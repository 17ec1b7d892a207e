#include "host_testing/dialog_layout.h"

#include <aygshell.h>

#include "host_testing/dialog_driver.h"
#include "host_testing/text.h"

namespace host_testing {
namespace {

std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The top of the first visible menu bar on the way up from `window`.
bool MenuBarTop(HWND window, LONG* top) {
    for (HWND w = window; w != nullptr;) {
        HWND bar = SHFindMenuBar(w);
        if (bar != nullptr && IsWindowVisible(bar)) {
            RECT r{};
            GetWindowRect(bar, &r);
            *top = r.top;
            return true;
        }
        HWND up = GetParent(w);
        w = up != nullptr ? up : GetWindow(w, GW_OWNER);
    }
    return false;
}

}  // namespace

RECT ShownClientRect(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT shown{};
    IntersectRect(&shown, &client, &screen);
    LONG bar_top = 0;
    if (MenuBarTop(window, &bar_top) && bar_top < shown.bottom)
        shown.bottom = bar_top > shown.top ? bar_top : shown.top;
    return shown;
}

std::vector<std::string> ControlsOutOfSight(HWND window) {
    const RECT shown = ShownClientRect(window);
    std::vector<std::string> out;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        RECT rect{}, inside{};
        GetWindowRect(child, &rect);
        if (IsRectEmpty(&rect)) continue;  // a control of no size shows nothing
        IntersectRect(&inside, &rect, &shown);
        if (EqualRect(&inside, &rect)) continue;
        out.push_back("control " + std::to_string(GetDlgCtrlID(child)) + " \"" + Narrow(ControlText(child)) + "\" at " +
                      RectText(rect) + " outside " + RectText(shown));
    }
    return out;
}

}  // namespace host_testing
