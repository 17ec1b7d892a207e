#include "host_testing/layout_check.h"

namespace host_testing {
namespace {

std::string Narrow(const WCHAR* text) {
    std::string out;
    for (; *text != 0; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

std::string Describe(HWND control, const RECT& r) {
    WCHAR name[32] = {};
    GetClassNameW(control, name, 32);
    return "control " + std::to_string(GetDlgCtrlID(control)) + " (" + Narrow(name) + ") at " + std::to_string(r.left) +
           "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," + std::to_string(r.bottom);
}

}  // namespace

std::vector<std::string> ControlsOutOfView(HWND window) {
    std::vector<std::string> outside;
    RECT view{};
    GetClientRect(window, &view);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&view), 2);
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    IntersectRect(&view, &view, &screen);
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        RECT rect{};
        GetWindowRect(child, &rect);
        WCHAR name[16] = {};
        GetClassNameW(child, name, 16);
        if (_wcsicmp(name, u"COMBOBOX") == 0) rect.bottom = rect.top + 1;
        if (IsRectEmpty(&rect)) continue;  // nothing to see
        RECT inside{};
        IntersectRect(&inside, &rect, &view);
        if (!EqualRect(&inside, &rect)) outside.push_back(Describe(child, rect));
    }
    return outside;
}

}  // namespace host_testing
