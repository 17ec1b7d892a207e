// A program for trying the caption buttons and the turning screen from a
// browser: a blue window over the work area under a command bar with its
// close and ok buttons. The bar's ok opens a green full-screen dialog whose
// ok lies on the top bar; the bar's close ends the program.
#include <windows.h>
#include <aygshell.h>
#include <commctrl.h>

#include "sample_window.h"

namespace {

const WCHAR kClass[] = u"ScreenBarsWindow";
HINSTANCE g_instance = nullptr;

void Fill(HWND hwnd, COLORREF colour) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
}

BOOL CALLBACK DoneProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG: {
            SHINITDLGINFO info{SHIDIM_FLAGS, hwnd, SHIDIF_DONEBUTTON | SHIDIF_FULLSCREENNOMENUBAR};
            SHInitDialog(&info);
            return TRUE;
        }
        case WM_PAINT:
            Fill(hwnd, RGB(0, 160, 0));
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(hwnd, LOWORD(wParam));
            return TRUE;
        default:
            return FALSE;
    }
}

// A dialog without a caption or controls: SHInitDialog makes it full screen.
void ShowDoneDialog(HWND owner) {
    struct {
        DLGTEMPLATE head;
        WORD menu, cls, title;
    } dialog{{WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 100, 100}, 0, 0, 0};
    DialogBoxIndirectParamW(g_instance, &dialog.head, owner, DoneProc, 0);
}

LRESULT CALLBACK BarsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE: {
            HWND bar = CommandBar_Create(g_instance, hwnd, 1);
            CommandBar_AddAdornments(bar, CMDBAR_OK, 0);
            return 0;
        }
        case WM_PAINT:
            Fill(hwnd, RGB(0, 0, 255));
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) ShowDoneDialog(hwnd);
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
    g_instance = instance;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    screen_sample::MakeMainWindow(instance, kClass, BarsProc, u"ScreenBars", work);
    return screen_sample::ServeUntilQuit();
}
