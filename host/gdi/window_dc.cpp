// Window device contexts, BeginPaint/EndPaint, and the default painting of
// windows (background, control colours).
#include "gdi/window_dc.h"

#include <mutex>

#include "core/win_result.h"
#include "gdi/gdi_services.h"
#include "window/dialog_hooks.h"
#include "window/window_hooks.h"

namespace host::gdi {
namespace {

struct ScreenState {
    std::mutex lock;
    std::shared_ptr<Surface> surface;
};

ScreenState& TheScreen() {
    static ScreenState* s = new ScreenState;
    return *s;
}

RECT ScreenRectOf(HWND hwnd, bool whole) {
    RECT r{};
    if (whole) {
        GetWindowRect(hwnd, &r);
        return r;
    }
    GetClientRect(hwnd, &r);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    OffsetRect(&r, origin.x, origin.y);
    return r;
}

// A group box paints only its frame and caption around the controls it
// groups, which dialogs list after it (below it in Z order): it hides none.
bool IsGroupBox(HWND hwnd, LONG style) {
    WCHAR name[8] = {};
    return (style & 0x0F) == BS_GROUPBOX && GetClassNameW(hwnd, name, 8) > 0 && _wcsicmp(name, u"BUTTON") == 0;
}

void SubtractVisible(HWND hwnd, RectSet* area) {
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    if ((style & WS_VISIBLE) == 0 || IsGroupBox(hwnd, style)) return;
    RECT r{};
    GetWindowRect(hwnd, &r);
    area->Subtract(r);
}

// What of a window is visible on the screen, in screen coordinates: its
// rectangle within each parent's client area, without its visible children,
// without the siblings above it and above each of its parents (every window
// clips its siblings, as on the device, so a control never paints over one
// in front of it; group boxes apart), and without the top-level windows in front of its own
// (owned pop-ups lie in front of their owners). Only a child has a parent
// to stay inside: GetParent gives an owned pop-up's owner, which does not
// clip it.
RectSet VisibleArea(HWND hwnd, bool whole) {
    RectSet area = RectSet::Of(ScreenRectOf(hwnd, whole));
    HWND top = hwnd;
    while ((GetWindowLongW(top, GWL_STYLE) & WS_CHILD) != 0) {
        HWND parent = GetParent(top);
        if (parent == nullptr) break;
        area.Intersect(ScreenRectOf(parent, false));
        for (HWND above = GetWindow(top, GW_HWNDPREV); above != nullptr; above = GetWindow(above, GW_HWNDPREV))
            SubtractVisible(above, &area);
        top = parent;
    }
    for (HWND front : TopLevelWindowsFrontToBack()) {
        if (front == top) break;
        RECT r{};
        GetWindowRect(front, &r);
        area.Subtract(r);
    }
    for (HWND c = GetWindow(hwnd, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) SubtractVisible(c, &area);
    return area;
}

std::shared_ptr<Dc> MakeWindowDc(HWND hwnd, bool whole) {
    auto dc = std::make_shared<Dc>();
    dc->type = OBJ_DC;
    dc->kind = whole ? Dc::Kind::WindowWhole : Dc::Kind::Window;
    dc->hwnd = hwnd;
    if (hwnd == nullptr) {
        dc->target = Screen();
        dc->visible = RectSet::Of(RECT{0, 0, dc->target->width, dc->target->height});
        return dc;
    }
    dc->target = Screen();
    RECT r = ScreenRectOf(hwnd, whole);
    dc->origin = POINT{r.left, r.top};
    dc->visible = VisibleArea(hwnd, whole);
    dc->visible.Offset(-r.left, -r.top);
    // A hidden window draws nowhere.
    if (!IsWindowVisible(hwnd)) dc->visible = RectSet{};
    return dc;
}

LRESULT DefaultErase(HWND hwnd, WPARAM wParam) {
    HBRUSH brush = reinterpret_cast<HBRUSH>(GetClassLongW(hwnd, GCL_HBRBACKGROUND));
    // A dialog asks itself (its procedure, else the default) for its background.
    if (IsDialogWindow(hwnd)) {
        LRESULT answer = SendMessageW(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd));
        if (answer != 0) brush = reinterpret_cast<HBRUSH>(answer);
    }
    if (brush == nullptr) return 0;
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
    return 1;
}

LRESULT DefaultPaint(HWND hwnd) {
    PAINTSTRUCT ps{};
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    return 0;
}

// Control colours: text and background of each kind of control.
struct CtlColor {
    UINT message;
    int text;
    int back;
};
constexpr CtlColor kCtlColors[] = {
    {WM_CTLCOLORMSGBOX, COLOR_STATICTEXT, COLOR_STATIC},  {WM_CTLCOLOREDIT, COLOR_WINDOWTEXT, COLOR_WINDOW},
    {WM_CTLCOLORLISTBOX, COLOR_WINDOWTEXT, COLOR_WINDOW}, {WM_CTLCOLORBTN, COLOR_BTNTEXT, COLOR_BTNFACE},
    {WM_CTLCOLORDLG, COLOR_STATICTEXT, COLOR_STATIC},     {WM_CTLCOLORSCROLLBAR, COLOR_BTNTEXT, COLOR_SCROLLBAR},
    {WM_CTLCOLORSTATIC, COLOR_STATICTEXT, COLOR_STATIC},
};

bool IsEdit(HWND hwnd) {
    WCHAR name[8] = {};
    return hwnd != nullptr && GetClassNameW(hwnd, name, 8) > 0 && _wcsicmp(name, u"EDIT") == 0;
}

LRESULT DefaultCtlColor(UINT message, WPARAM wParam, LPARAM lParam) {
    for (const CtlColor& c : kCtlColors) {
        if (c.message != message) continue;
        HDC hdc = reinterpret_cast<HDC>(wParam);
        // Read-only and disabled edits ask as statics do, and are grey, as
        // the platform shows text that cannot be changed.
        const int back =
            message == WM_CTLCOLORSTATIC && IsEdit(reinterpret_cast<HWND>(lParam)) ? COLOR_BTNFACE : c.back;
        SetTextColor(hdc, GetSysColor(back == c.back ? c.text : COLOR_WINDOWTEXT));
        SetBkColor(hdc, GetSysColor(back));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(back));
    }
    return 0;
}

// Installs the default handlers when the library loads.
struct Installer {
    Installer() {
        SetDefaultMessageHandler(WM_PAINT, [](HWND h, UINT, WPARAM, LPARAM) { return DefaultPaint(h); });
        SetDefaultMessageHandler(WM_ERASEBKGND, [](HWND h, UINT, WPARAM w, LPARAM) { return DefaultErase(h, w); });
        for (const CtlColor& c : kCtlColors) {
            SetDefaultMessageHandler(c.message,
                                     [](HWND, UINT m, WPARAM w, LPARAM l) { return DefaultCtlColor(m, w, l); });
        }
    }
};
const Installer g_installer;

}  // namespace

std::shared_ptr<Surface> Screen() {
    ScreenState& s = TheScreen();
    std::lock_guard<std::mutex> guard(s.lock);
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    if (!s.surface || s.surface->width != width || s.surface->height != height) {
        // A new screen size (a rotation, another profile) starts a new surface.
        s.surface = Surface::Make(width, height, ToPixel(SystemColor(COLOR_BACKGROUND & 0xFF)));
    }
    return s.surface;
}

}  // namespace host::gdi

using namespace host::gdi;

HDC GetDC(HWND hWnd) {
    if (hWnd != nullptr && !IsWindow(hWnd)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, HDC{});
    return InsertDc(MakeWindowDc(hWnd, false));
}

HDC GetWindowDC(HWND hWnd) {
    if (hWnd != nullptr && !IsWindow(hWnd)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, HDC{});
    return InsertDc(MakeWindowDc(hWnd, hWnd != nullptr));
}

int ReleaseDC(HWND, HDC hDC) {
    auto dc = FindDc(hDC);
    if (!dc || dc->kind == Dc::Kind::Memory) return 0;
    return Remove(hDC) ? 1 : 0;
}

HWND WindowFromDC(HDC hDC) {
    auto dc = FindDc(hDC);
    return dc ? dc->hwnd : nullptr;
}

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    if (lpPaint == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, HDC{});
    if (!IsWindow(hWnd)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, HDC{});
    *lpPaint = PAINTSTRUCT{};
    RECT update{};
    bool erase = false;
    if (host::TakeUpdateRect(hWnd, &update, &erase)) PaintNonClient(hWnd);
    auto dc = MakeWindowDc(hWnd, false);
    dc->visible.Intersect(update);
    HDC hdc = InsertDc(dc);
    lpPaint->hdc = hdc;
    lpPaint->rcPaint = update;
    lpPaint->fErase = FALSE;
    if (erase) lpPaint->fErase = SendMessageW(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    return hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* lpPaint) {
    if (lpPaint == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    ReleaseDC(nullptr, lpPaint->hdc);
    return TRUE;
}
