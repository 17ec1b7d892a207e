// Placement of dialogs, sheets and main windows on screens from 240 x 240
// up: centring, moving children, and the frame of a large screen.
#include "app_state.h"
#include "nrvnapp.h"

namespace {

// In the pixels of a 96-dots-per-inch handheld: a screen at twice the
// resolution holds the same handheld frame at twice the size.
constexpr int kCentreMargin = 20;  // a window this close to the work area's width stays put
constexpr int kFrameShort = 240;   // the handheld's frame: 240 x 320, or 320 x 240
constexpr int kFrameLong = 320;

// The window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND hwnd) {
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Large: room for more than the handheld's frame, counted in 96-dpi pixels.
bool IsLargeScreen(int width, int height) {
    const int dpi = GetLogPixelsX();
    const int width_at_96 = dpi > 0 ? width * 96 / dpi : width;
    return height > width ? width_at_96 >= 260 : width_at_96 >= 340;
}

}  // namespace

void Nrvn_CenterWindow(HWND hWnd) {
    RECT work{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
        work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    RECT window{};
    if (!GetWindowRect(hWnd, &window)) return;
    int work_width = work.right - work.left;
    int work_height = work.bottom - work.top;
    int width = window.right - window.left;
    int height = window.bottom - window.top;
    if (work_width - width < nrvn::ScaledPixels(kCentreMargin)) return;
    // Half of each, as the layouts expect; the work area's origin is not added.
    SetWindowPos(hWnd, nullptr, work_width / 2 - width / 2, work_height / 2 - height / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void OffsetChildWindows(HWND hWnd, int dy) {
    for (HWND child = GetWindow(hWnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT rect = RectInParent(child);
        SetWindowPos(child, nullptr, rect.left, rect.top + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    }
}

void InflateByEdge(HWND hWnd) {
    int edge_x = GetSystemMetrics(SM_CXEDGE);
    int edge_y = GetSystemMetrics(SM_CYEDGE);
    RECT rect = RectInParent(hWnd);
    SetWindowPos(hWnd, nullptr, rect.left - edge_x, rect.top - edge_y, rect.right - rect.left + 2 * edge_x,
                 rect.bottom - rect.top + 2 * edge_y, SWP_NOZORDER | SWP_NOACTIVATE);
}

int Nrvn_GetFrameRect(RECT* prc, BOOL* pfLarge) {
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    bool large = IsLargeScreen(width, height);
    if (pfLarge != nullptr) *pfLarge = large ? TRUE : FALSE;
    if (prc == nullptr) return 1;
    if (!large) {
        *prc = RECT{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
        return 1;
    }
    int frame_width = nrvn::ScaledPixels(height > width ? kFrameShort : kFrameLong);
    int frame_height = nrvn::ScaledPixels(height > width ? kFrameLong : kFrameShort);
    int left = width / 2 - frame_width / 2;
    int top = height / 2 - frame_height / 2;
    *prc = RECT{left, top, left + frame_width, top + frame_height};
    return 1;
}
