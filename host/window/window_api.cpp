// The Win32 calls over the window service: results become return values and
// the last error here.
#include "window/window_service.h"

using host::Deliver;

// Turns flat Win32 arguments into service calls and their results back into Win32 return values.
// The service gets creation's twelve arguments as one CreateRequest, and Deliver is handed the
// value a failure returns: null for creation, false for the other two.
HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
    host::window::CreateRequest request;
    request.ex_style = dwExStyle;
    request.class_name = lpClassName;
    request.title = lpWindowName;
    request.style = dwStyle;
    request.x = X;
    request.y = Y;
    request.width = nWidth;
    request.height = nHeight;
    request.parent = hWndParent;
    request.menu = hMenu;
    request.instance = hInstance;
    request.param = lpParam;
    return Deliver(host::window::CreateWindowService(request), nullptr);
}

BOOL DestroyWindow(HWND hWnd) { return Deliver(host::window::DestroyWindowService(hWnd), false) ? TRUE : FALSE; }

// FALSE is ambiguous: the window was hidden before the call, or the call failed.
BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    return Deliver(host::window::ShowWindowService(hWnd, nCmdShow), false) ? TRUE : FALSE;
}
