// A program for trying the screen from a browser: one window over the whole
// screen with a push button in it. A tap on the button turns the window
// green, the action key turns it red; it follows the screen when it turns.
#include <windows.h>

#include "sample_window.h"

namespace {

const WCHAR kClass[] = u"ScreenSampleWindow";
const RECT kButton{40, 120, 200, 180};
constexpr int kButtonId = 100;
COLORREF g_colour = RGB(0, 0, 255);

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    HBRUSH back = CreateSolidBrush(g_colour);
    FillRect(dc, &client, back);
    DeleteObject(back);
    EndPaint(hwnd, &ps);
}

void Show(HWND hwnd, COLORREF colour) {
    g_colour = colour;
    InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT CALLBACK SampleProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT:
            Paint(hwnd);
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED) {
                Show(hwnd, RGB(0, 160, 0));
                SetFocus(hwnd);  // the keys stay with the window
            }
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) Show(hwnd, RGB(200, 0, 0));
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

extern "C" __declspec(dllexport) BOOL WINAPI DllMain(HANDLE, DWORD, LPVOID) { return TRUE; }

extern "C" __declspec(dllexport) int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    HWND hwnd = screen_sample::MakeMainWindow(instance, kClass, SampleProc, u"ScreenSample",
                                              RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    CreateWindowExW(0, u"BUTTON", u"Tap me", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, kButton.left, kButton.top,
                    kButton.right - kButton.left, kButton.bottom - kButton.top, hwnd,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kButtonId)), instance, nullptr);
    SetFocus(hwnd);
    return screen_sample::ServeUntilQuit();
}
