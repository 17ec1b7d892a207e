// A program for trying the screen from a browser: one window over the whole
// screen with a button drawn in it. A tap on the button turns the window
// green, the action key turns it red; it follows the screen when it turns.
#include <windows.h>

namespace {

const WCHAR kClass[] = u"ScreenSampleWindow";
const RECT kButton{40, 120, 200, 180};
COLORREF g_colour = RGB(0, 0, 255);

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    HBRUSH back = CreateSolidBrush(g_colour);
    FillRect(dc, &client, back);
    DeleteObject(back);
    FillRect(dc, &kButton, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, const_cast<RECT*>(&kButton), EDGE_RAISED, BF_RECT);
    SetBkMode(dc, TRANSPARENT);
    RECT text = kButton;
    DrawTextW(dc, u"Tap me", -1, &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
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
        case WM_LBUTTONUP: {
            POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            if (PtInRect(&kButton, at)) Show(hwnd, RGB(0, 160, 0));
            return 0;
        }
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
    WNDCLASSW wc{};
    wc.lpfnWndProc = SampleProc;
    wc.hInstance = instance;
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, kClass, u"ScreenSample", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance, nullptr);
    SetForegroundWindow(hwnd);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
