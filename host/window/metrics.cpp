// The screen and the system metrics of a Windows CE handheld: the screen's
// profile (240x320 at 96 dots per inch unless set), a top bar (26 pixels at
// 96 dots per inch) outside the work area, metrics of frames and controls
// scaled to the screen's dots per inch, and rotation.
#include <algorithm>
#include <charconv>
#include <fstream>
#include <mutex>
#include <string>

#include "core/win_result.h"
#include "window/screen.h"
#include "window/window_hooks.h"
#include "window/window_state.h"

namespace host::window {
namespace {

constexpr int kTopBarHeight = 26;  // at 96 dots per inch

struct Screen {
    std::mutex lock;
    ScreenProfile profile;
    RECT work{0, kTopBarHeight, 240, 320};
};

Screen& TheScreen() {
    static Screen* screen = new Screen;
    return *screen;
}

int Scale(int pixels, int dpi) { return (pixels * dpi + 48) / 96; }

// The platform counts a window as full screen by its left, top and right
// edges: one that stops short of the bottom keeps that band when it turns.
bool SpansWorkArea(const RECT& window, const RECT& work) {
    return window.left == work.left && window.top == work.top && window.right == work.right &&
           window.bottom < work.bottom && window.bottom > work.top;
}

RECT WorkAreaOf(const ScreenProfile& p) {
    return RECT{0, std::min(Scale(kTopBarHeight, p.dpi), p.height), p.width, p.height};
}

struct Metric {
    int index;
    int value;  // at 96 dots per inch
};

// Metrics of the frame and controls.
constexpr Metric kMetrics[] = {
    {SM_CXVSCROLL, 13}, {SM_CYHSCROLL, 13}, {SM_CYCAPTION, 26},  {SM_CXBORDER, 1},    {SM_CYBORDER, 1},
    {SM_CXDLGFRAME, 3}, {SM_CYDLGFRAME, 3}, {SM_CXICON, 32},     {SM_CYICON, 32},     {SM_CYMENU, 26},
    {SM_CYVSCROLL, 13}, {SM_CXHSCROLL, 13}, {SM_CXDOUBLECLK, 4}, {SM_CYDOUBLECLK, 4}, {SM_CXEDGE, 2},
    {SM_CYEDGE, 2},     {SM_CXSMICON, 16},  {SM_CYSMICON, 16},
};

bool InRange(const ScreenProfile& p) {
    return p.width >= 1 && p.width <= 4096 && p.height >= 1 && p.height <= 4096 && p.dpi >= 48 && p.dpi <= 480;
}

// Swaps the profile's sides; gives the screen and work area before and after.
void SwapSides(RECT* old_screen, RECT* old_work, RECT* new_screen, RECT* new_work) {
    Screen& s = TheScreen();
    std::lock_guard<std::mutex> guard(s.lock);
    *old_screen = RECT{0, 0, s.profile.width, s.profile.height};
    *old_work = s.work;
    std::swap(s.profile.width, s.profile.height);
    s.work = WorkAreaOf(s.profile);
    *new_screen = RECT{0, 0, s.profile.width, s.profile.height};
    *new_work = s.work;
}

}  // namespace
}  // namespace host::window

namespace host {

ScreenProfile CurrentScreen() {
    window::Screen& s = window::TheScreen();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.profile;
}

int ScaleToScreen(int pixels_at_96) { return window::Scale(pixels_at_96, CurrentScreen().dpi); }

bool SetScreenProfile(const ScreenProfile& profile) {
    if (!window::InRange(profile)) return false;
    window::Screen& s = window::TheScreen();
    std::lock_guard<std::mutex> guard(s.lock);
    s.profile = profile;
    s.work = window::WorkAreaOf(profile);
    return true;
}

void SetScreenSize(int width, int height) {
    ScreenProfile p = CurrentScreen();
    p.width = width;
    p.height = height;
    SetScreenProfile(p);
}

void RotateScreen() {
    RECT old_screen{}, old_work{}, new_screen{}, new_work{};
    window::SwapSides(&old_screen, &old_work, &new_screen, &new_work);
    std::vector<HWND> top_level;
    for (const auto& w : SnapshotWindows()) {
        if (w.parent != nullptr) continue;
        top_level.push_back(w.hwnd);
        const RECT* target = nullptr;
        RECT above_bar{};
        if (EqualRect(&w.rect, &old_screen)) {
            target = &new_screen;
        } else if (EqualRect(&w.rect, &old_work) || (w.style & WS_MAXIMIZE)) {
            target = &new_work;
        } else if (window::SpansWorkArea(w.rect, old_work)) {
            // Full screen above a band of its own (the menu bar's): the band stays.
            above_bar = new_work;
            above_bar.bottom = std::max(new_work.top, new_work.bottom - (old_work.bottom - w.rect.bottom));
            target = &above_bar;
        }
        if (target != nullptr) {
            SetWindowPos(w.hwnd, nullptr, target->left, target->top, target->right - target->left,
                         target->bottom - target->top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // The screen's old pixels are gone with its old shape: every window
    // paints itself anew and the desktop (the top bar with it) is painted
    // now, however many turns came before anyone painted.
    for (const auto& w : SnapshotWindows())
        if (w.style & WS_VISIBLE) window::Invalidate(w.hwnd, nullptr, true);
    window::PaintDesktop(new_screen);
    for (HWND hwnd : top_level) {
        SendMessageW(hwnd, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
        SendMessageW(hwnd, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    }
}

std::optional<ScreenProfile> ParseScreenProfile(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
    ScreenProfile p;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    auto number = [&](int* out) {
        auto [next, ec] = std::from_chars(at, end, *out);
        if (ec != std::errc() || next == at) return false;
        at = next;
        return true;
    };
    if (!number(&p.width) || at == end || *at++ != 'x' || !number(&p.height)) return std::nullopt;
    if (at != end && (*at++ != '@' || !number(&p.dpi))) return std::nullopt;
    if (at != end || !window::InRange(p)) return std::nullopt;
    return p;
}

void LoadScreenProfile(const std::filesystem::path& root) {
    std::ifstream in(root / "screen");
    if (!in) return;
    std::string line;
    std::getline(in, line);
    auto profile = ParseScreenProfile(line);
    if (!profile) {
        OutputDebugStringW(u"Screen: the device root's \"screen\" file is not <width>x<height>[@<dpi>]\n");
        return;
    }
    SetScreenProfile(*profile);
}

}  // namespace host

int GetSystemMetrics(int nIndex) {
    host::ScreenProfile p = host::CurrentScreen();
    if (nIndex == SM_CXSCREEN) return p.width;
    if (nIndex == SM_CYSCREEN) return p.height;
    for (const auto& m : host::window::kMetrics) {
        if (m.index == nIndex) return host::window::Scale(m.value, p.dpi);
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
