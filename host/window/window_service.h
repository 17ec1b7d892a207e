// The window service behind the Win32 window calls: each returns a result,
// and window_api.cpp turns results into return values and the last error.
// Dialogs and controls build on these calls directly.
#pragma once

#include <windows.h>

#include "core/result.h"

namespace host::window {

// What CreateWindowExW is asked for.
struct CreateRequest {
    DWORD ex_style = 0;
    LPCWSTR class_name = nullptr;
    LPCWSTR title = nullptr;
    DWORD style = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    HWND parent = nullptr;
    HMENU menu = nullptr;  // a child's id
    HINSTANCE instance = nullptr;
    LPVOID param = nullptr;
};

// Creates a window: WM_CREATE (-1 fails it, with no error code of its own),
// WM_SIZE, WM_MOVE, then shown when WS_VISIBLE.
Result<HWND> CreateWindowService(const CreateRequest& request);

// Destroys a window, its owned windows and its descendants.
Result<bool> DestroyWindowService(HWND hwnd);

// Shows, hides, minimizes or maximizes; the value is whether the window was
// visible before.
Result<bool> ShowWindowService(HWND hwnd, int command);

}  // namespace host::window
