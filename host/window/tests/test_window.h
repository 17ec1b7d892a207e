// Shared helpers of the window tests: a window class whose procedure runs a
// per-window handler, and a window that is destroyed with its scope.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>

namespace host_window_test {

// Answers a message, or nullopt to let DefWindowProcW answer it.
using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

inline constexpr const WCHAR* kClass = u"HostWindowTest";

inline LRESULT CALLBACK HandlerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* handler = reinterpret_cast<Handler*>(GetWindowLongW(hwnd, GWL_USERDATA));
    if (handler == nullptr && message == WM_CREATE) {
        handler = static_cast<Handler*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(handler));
    }
    if (handler != nullptr && *handler) {
        if (auto result = (*handler)(hwnd, message, wParam, lParam)) return *result;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Registers the test class in the calling thread's process (once).
inline void EnsureTestClass(int extra_bytes = 0) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = HandlerProc;
    wc.cbWndExtra = extra_bytes;
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);  // fails harmlessly when already registered
}

inline HWND MakeWindow(Handler* handler = nullptr, DWORD style = WS_OVERLAPPED, HWND parent = nullptr, int id = 0,
                       const WCHAR* title = u"test", RECT rect = {10, 20, 110, 220}) {
    EnsureTestClass();
    return CreateWindowExW(0, kClass, title, style, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                           parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, handler);
}

// Destroys its window (when it still exists) at the end of the scope.
class ScopedWindow {
public:
    explicit ScopedWindow(HWND hwnd = nullptr) : hwnd_(hwnd) {}
    ScopedWindow(const ScopedWindow&) = delete;
    ScopedWindow& operator=(const ScopedWindow&) = delete;
    ~ScopedWindow() {
        if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    }
    HWND get() const { return hwnd_; }
    operator HWND() const { return hwnd_; }

private:
    HWND hwnd_;
};

// Drains the calling thread's queue without dispatching.
inline void DrainQueue() {
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_PAINT) ValidateRect(msg.hwnd, nullptr);
    }
}

}  // namespace host_window_test
