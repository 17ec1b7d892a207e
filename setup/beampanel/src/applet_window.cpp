/*
 * Runs one opening of the applet on the thread that called it. RunApplet creates a window that is
 * never shown, notes the IrDA state and posts WM_BEAMPANEL_OPEN, which the window procedure
 * receives from the message loop and answers with the settings sheet. When the sheet returns the
 * window closes, and its end in turn ends the loop and RunApplet. The state lives in the one
 * AppletState, so the procedure and the sheet's page see the same values.
 */
#include "applet_window.h"

#include <irda_switch.h>

#include "applet_state.h"
#include "beampanel_ids.h"
#include "settings_sheet.h"

namespace {

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    AppletState& applet = Applet();
    switch (uMsg) {
        case WM_BEAMPANEL_OPEN:
            ShowSettingsSheet(hwnd);
            // Posted whether or not the sheet could be shown, so the loop in RunApplet comes to
            // its end either way.
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            applet.hwndMain = nullptr;
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                applet.hwndLastFocus = GetFocus();
            } else if (applet.hwndLastFocus != nullptr && IsWindow(applet.hwndLastFocus)) {
                SetFocus(applet.hwndLastFocus);
                SetForegroundWindow(applet.hwndLastFocus);
            }
            return 0;
        default:
            return DefWindowProcW(hwnd, uMsg, wParam, lParam);
    }
}

BOOL CreateMainWindow() {
    AppletState& applet = Applet();
    WNDCLASSW wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = applet.hInstance;
    wc.hIcon = LoadIconW(applet.hResInstance, MAKEINTRESOURCEW(IDI_APPLET));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = AppletStr(IDS_MAIN_CLASS);
    RegisterClassW(&wc);  // a second opening finds it registered
    applet.hwndMain = CreateWindowExW(0, AppletStr(IDS_MAIN_CLASS), AppletStr(IDS_MAIN_TITLE), WS_CAPTION | WS_SYSMENU,
                                      0, 0, 0, 0, applet.hwndCpl, nullptr, applet.hInstance, nullptr);
    return applet.hwndMain != nullptr;
}

}  // namespace

void RunApplet() {
    AppletState& applet = Applet();
    HWND hwndOpen = FindWindowW(AppletStr(IDS_MAIN_CLASS), nullptr);
    // The low bit set in the handle asks Windows Mobile to raise the owned windows as well.
    if (hwndOpen != nullptr) {
        // Already open: it comes forward with its sheet.
        SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<ULONG_PTR>(hwndOpen) | 1));
        return;
    }
    if (CountIrdaDriverKeys() == 0) {
        MessageBoxW(applet.hwndCpl, AppletStr(IDS_NO_IRDA), AppletStr(IDS_APPLET_NAME),
                    MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST);
        return;
    }
    if (!CreateMainWindow()) return;
    // Both are set before the loop can dispatch the message posted below: the page shows
    // fCurrentOn, and starting the two equal makes an untouched sheet change nothing.
    applet.fCurrentOn = IsIrdaEnabled();
    applet.fChosenOn = applet.fCurrentOn;
    applet.hwndLastFocus = nullptr;

    PostMessageW(applet.hwndMain, WM_BEAMPANEL_OPEN, 0, 0);
    // The window's end posts the quit message, which ends this loop and
    // goes no further: the control panel carries on.
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    applet.hwndMain = nullptr;
}
