// The screen and the system metrics of a Windows CE handheld at 96 dots per
// inch: a 240x320 screen whose top bar (26 pixels) is outside the work area.
#include <atomic>
#include <mutex>

#include "core/win_result.h"
#include "window/window_services.h"

namespace host::window {
namespace {

constexpr int kTopBarHeight = 26;

struct Screen {
    std::mutex lock;
    int width = 240;
    int height = 320;
    RECT work{0, kTopBarHeight, 240, 320};
};

Screen& TheScreen() {
    static Screen* screen = new Screen;
    return *screen;
}

struct Metric {
    int index;
    int value;
};

// Fixed metrics of the frame and controls.
constexpr Metric kMetrics[] = {
    {SM_CXVSCROLL, 13}, {SM_CYHSCROLL, 13}, {SM_CYCAPTION, 26},  {SM_CXBORDER, 1},    {SM_CYBORDER, 1},
    {SM_CXDLGFRAME, 3}, {SM_CYDLGFRAME, 3}, {SM_CXICON, 32},     {SM_CYICON, 32},     {SM_CYMENU, 26},
    {SM_CYVSCROLL, 13}, {SM_CXHSCROLL, 13}, {SM_CXDOUBLECLK, 4}, {SM_CYDOUBLECLK, 4}, {SM_CXEDGE, 2},
    {SM_CYEDGE, 2},     {SM_CXSMICON, 16},  {SM_CYSMICON, 16},
};

}  // namespace
}  // namespace host::window

namespace host {

void SetScreenSize(int width, int height) {
    window::Screen& s = window::TheScreen();
    std::lock_guard<std::mutex> guard(s.lock);
    s.width = width;
    s.height = height;
    s.work = RECT{0, std::min(window::kTopBarHeight, height), width, height};
}

}  // namespace host

int GetSystemMetrics(int nIndex) {
    host::window::Screen& s = host::window::TheScreen();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (nIndex == SM_CXSCREEN) return s.width;
        if (nIndex == SM_CYSCREEN) return s.height;
    }
    for (const auto& m : host::window::kMetrics) {
        if (m.index == nIndex) return m.value;
    }
    return 0;
}

BOOL SystemParametersInfoW(UINT uiAction, UINT, PVOID pvParam, UINT) {
    host::window::Screen& s = host::window::TheScreen();
    std::lock_guard<std::mutex> guard(s.lock);
    switch (uiAction) {
        case SPI_GETWORKAREA:
            if (pvParam == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
            *static_cast<RECT*>(pvParam) = s.work;
            return TRUE;
        case SPI_SETWORKAREA:
            if (pvParam == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
            s.work = *static_cast<const RECT*>(pvParam);
            return TRUE;
        default:
            return host::Fail(ERROR_INVALID_PARAMETER);
    }
}
