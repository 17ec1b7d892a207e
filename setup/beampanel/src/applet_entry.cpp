// The control panel's entry into the applet, and the library's entry point.
#include <cpl.h>
#include <nrvnapp.h>

#include "applet_state.h"
#include "applet_window.h"
#include "beampanel_ids.h"

namespace {

AppletState g_applet;

// The one applet's information record for the control panel.
void FillAppletInfo(NEWCPLINFO* pInfo) {
    pInfo->dwSize = sizeof(NEWCPLINFO);
    pInfo->dwFlags = 0;
    pInfo->dwHelpContext = 0;
    pInfo->lData = IDI_APPLET;
    pInfo->hIcon = LoadIconW(g_applet.hResInstance, MAKEINTRESOURCEW(IDI_APPLET));
    wcsncpy_s(pInfo->szName, _countof(pInfo->szName), AppletStr(IDS_APPLET_NAME), _TRUNCATE);
    wcsncpy_s(pInfo->szInfo, _countof(pInfo->szInfo), AppletStr(IDS_APPLET_INFO), _TRUNCATE);
    pInfo->szHelpFile[0] = 0;
}

}  // namespace

AppletState& Applet() { return g_applet; }

LPCWSTR AppletStr(UINT uID) {
    LPCWSTR pszText = ResStr(uID);
    return pszText != nullptr ? pszText : TEXT("");
}

extern "C" {

__declspec(dllexport) LONG CPlApplet(HWND hwndCPl, UINT uMsg, LPARAM lParam1, LPARAM lParam2) {
    switch (uMsg) {
        case CPL_INIT:
            g_applet.hwndCpl = hwndCPl;
            if (!Nrvn_InitApp(g_applet.hInstance, &g_applet.hResInstance, nullptr, 0))
                MessageBoxW(nullptr, TEXT("Nrvn_InitApp failed."), TEXT("Status"), MB_OK | MB_TOPMOST);
            return 1;
        case CPL_GETCOUNT:
            return 1;
        case CPL_NEWINQUIRE:
            FillAppletInfo(reinterpret_cast<NEWCPLINFO*>(lParam2));
            return 0;
        case CPL_DBLCLK:
            g_applet.hwndCpl = hwndCPl;
            RunApplet();
            return 0;
        case CPL_EXIT:
            Nrvn_ExitApp();
            return 0;
        default:
            return 0;
    }
}

// The loader finds the entry point by its name, so it is visible like the exports.
__declspec(dllexport) BOOL WINAPI DllMain(HANDLE hInstance, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) g_applet.hInstance = static_cast<HINSTANCE>(hInstance);
    return TRUE;
}

}  // extern "C"
