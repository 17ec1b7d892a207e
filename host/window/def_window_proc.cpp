// The default window procedure. Services added later (GDI's painting and
// control colours) plug their default processing of a message in here.
#include <algorithm>
#include <map>
#include <shared_mutex>

#include "window/caption_buttons.h"
#include "window/window_hooks.h"
#include "window/window_state.h"

namespace host::window {
namespace {

// Gives messages their default processing. DefWindowProcW looks first in a table of handlers keyed
// by message number, and a handler found there replaces the built-in case completely. Otherwise a
// switch serves text, closing, activation, painting, hit testing, caption taps and help, and a
// message it does not list gets 0. The table is changed under an exclusive lock and read under a
// shared one, so threads can look up handlers at the same time.
struct DefaultHandlers {
    std::shared_mutex lock;
    std::map<UINT, DefaultMessageHandler> handlers;
};

DefaultHandlers& Handlers() {
    static DefaultHandlers* handlers = new DefaultHandlers;
    return *handlers;
}

// The size counts characters, not bytes. A null buffer, a size of 0 and an unknown window all give
// 0.
LRESULT GetText(HWND hwnd, WPARAM size, LPARAM buffer) {
    auto* out = reinterpret_cast<LPWSTR>(buffer);
    if (out == nullptr || size == 0) return 0;
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hwnd);
    if (w == nullptr) return 0;
    return static_cast<LRESULT>(CopyText(w->text, out, size));
}

LRESULT SetText(HWND hwnd, LPARAM text) {
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hwnd);
    if (w == nullptr) return FALSE;
    auto* s = reinterpret_cast<LPCWSTR>(text);
    // Null text clears the window's text.
    w->text = s ? s : u"";
    return TRUE;
}

// Counts UTF-16 units without the terminating null, so a buffer for the whole text needs one more.
LRESULT TextLength(HWND hwnd) {
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hwnd);
    return w ? static_cast<LRESULT>(w->text.size()) : 0;
}

LRESULT HitTest(HWND hwnd, LPARAM lParam) {
    // The halves are signed, since screen points can be negative: 0xFFF6 must be read as -10, not
    // 65526.
    POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    RECT window{};
    if (!GetWindowRect(hwnd, &window) || !PtInRect(&window, pt)) return HTNOWHERE;
    RECT client{};
    GetClientRect(hwnd, &client);
    POINT local = pt;
    ScreenToClient(hwnd, &local);
    // The client area is tested before the bars and the caption, so what follows deals only with
    // points in the frame around it.
    if (PtInRect(&client, local)) return HTCLIENT;
    DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    // The window's own bars lie along its client area's right and bottom edges.
    const bool beside = local.y >= client.top && local.y < client.bottom;
    const bool below = local.x >= client.left && local.x < client.right;
    // client.right is the first column past the client area: with a client 200 wide and a bar 13
    // wide, columns 200 to 212 hit the bar.
    if ((style & WS_VSCROLL) && beside && local.x >= client.right &&
        local.x < client.right + GetSystemMetrics(SM_CXVSCROLL))
        return HTVSCROLL;
    if ((style & WS_HSCROLL) && below && local.y >= client.bottom &&
        local.y < client.bottom + GetSystemMetrics(SM_CYHSCROLL))
        return HTHSCROLL;
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so both must be set; a plain border
    // is no caption. A negative y lies above the client area.
    if ((style & WS_CAPTION) == WS_CAPTION && local.y < 0) return HTCAPTION;
    return HTBORDER;
}

// A tap released on a caption button (on the window's caption or the top
// bar) presses it.
void PressCaptionButtonAt(HWND hwnd, LPARAM lParam) {
    const POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    if (const auto button = host::CaptionButtonAt(hwnd, p)) host::PressCaptionButton(hwnd, *button);
}

// WM_HELP travels up: a child passes it to its parent, a top-level window to
// its owner.
LRESULT ForwardHelp(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    HWND next = GetParent(hwnd);
    return next ? SendMessageW(next, WM_HELP, wParam, lParam) : 0;
}

}  // namespace
}  // namespace host::window

namespace host {

void SetDefaultMessageHandler(UINT message, DefaultMessageHandler handler) {
    window::DefaultHandlers& h = window::Handlers();
    std::unique_lock<std::shared_mutex> guard(h.lock);
    // An empty handler removes the entry, which brings the built-in processing back.
    if (handler) {
        h.handlers[message] = std::move(handler);
    } else {
        h.handlers.erase(message);
    }
}

}  // namespace host

using namespace host::window;

LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    {
        // The handler is copied and called after the lock is released, so it may send messages or
        // call SetDefaultMessageHandler itself. With the shared lock still held, that call would
        // wait for its own thread.
        host::DefaultMessageHandler handler;
        {
            DefaultHandlers& h = Handlers();
            std::shared_lock<std::shared_mutex> guard(h.lock);
            auto it = h.handlers.find(Msg);
            if (it != h.handlers.end()) handler = it->second;
        }
        if (handler) return handler(hWnd, Msg, wParam, lParam);
    }
    switch (Msg) {
        case WM_CLOSE:
            DestroyWindow(hWnd);
            return 0;
        case WM_SETTEXT:
            return SetText(hWnd, lParam);
        case WM_GETTEXT:
            return GetText(hWnd, wParam, lParam);
        case WM_GETTEXTLENGTH:
            return TextLength(hWnd);
        case WM_ACTIVATE:
            // The low word says whether the window becomes active, and the high word is nonzero
            // when it is minimized. Only an active window that is not minimized takes the focus.
            if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) SetFocus(hWnd);
            return 0;
        case WM_PAINT:
            // Without this the area would stay invalid and WM_PAINT would keep coming back.
            ValidateRect(hWnd, nullptr);
            return 0;
        case WM_ERASEBKGND:
            // 0 tells the sender that the background has not been erased.
            return 0;
        case WM_NCHITTEST:
            return HitTest(hWnd, lParam);
        case WM_NCLBUTTONUP:
            if (wParam == HTCAPTION) PressCaptionButtonAt(hWnd, lParam);
            return 0;
        case WM_HELP:
            return ForwardHelp(hWnd, wParam, lParam);
        case WM_QUERYENDSESSION:
            return TRUE;
        default:
            return 0;
    }
}
