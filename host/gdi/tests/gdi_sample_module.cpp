// A program that only shows one window, for pictures of a running program:
// a title band, its icon and a bitmap from its own resources, a line of
// text. WM_CLOSE ends it.
#include <windows.h>

namespace {

const WCHAR kClass[] = u"GdiSampleWindow";

LRESULT CALLBACK SampleProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT band{0, 0, 240, 24};
            HBRUSH brush = CreateSolidBrush(RGB(16, 132, 208));
            FillRect(dc, &band, brush);
            DeleteObject(brush);
            HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongW(hwnd, GWL_HINSTANCE));
            DrawIcon(dc, 4, 30, LoadIconW(instance, MAKEINTRESOURCEW(200)));
            HBITMAP bitmap = LoadBitmapW(instance, MAKEINTRESOURCEW(124));
            HDC mdc = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mdc, bitmap);
            // Each of the 2x2 source pixels becomes a 16x16 block: (205, 35) comes from source (0,
            // 0) and (225, 55) from source (1, 1).
            StretchBlt(dc, 200, 30, 32, 32, mdc, 0, 0, 2, 2, SRCCOPY);
            // The bitmap has to leave the context first, since DeleteObject fails on a selected
            // one.
            SelectObject(mdc, old);
            DeleteDC(mdc);
            DeleteObject(bitmap);
            SetBkMode(dc, TRANSPARENT);
            RECT text{40, 30, 196, 62};
            DrawTextW(dc, u"A running program", -1, &text, DT_SINGLELINE | DT_VCENTER);
            EndPaint(hwnd, &ps);
            return 0;
        }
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
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    CreateWindowExW(0, kClass, u"GdiSample", WS_POPUP | WS_VISIBLE, 0, 26, 240, 100, nullptr, nullptr, instance,
                    nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The exit code is the 0 given to PostQuitMessage.
    return static_cast<int>(msg.wParam);
}
