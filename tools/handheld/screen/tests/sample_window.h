// What the screen's sample programs share: their one top-level window, of a
// class of their own and in front, and the loop that serves it until it goes.
#pragma once

#include <windows.h>

namespace screen_sample {

inline HWND MakeMainWindow(HINSTANCE instance, const WCHAR* cls, WNDPROC proc, const WCHAR* title, const RECT& at) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.lpszClassName = cls;
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, cls, title, WS_POPUP | WS_VISIBLE, at.left, at.top, at.right - at.left,
                                at.bottom - at.top, nullptr, nullptr, instance, nullptr);
    SetForegroundWindow(hwnd);
    return hwnd;
}

// Serves the program's messages until WM_QUIT: its exit code.
inline int ServeUntilQuit() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

}  // namespace screen_sample
