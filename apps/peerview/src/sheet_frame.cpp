/*
 * Sets up and runs a property sheet owned by the given window, and stretches a sheet over the full
 * screen where the frame is not large.
 */
#include "sheet_frame.h"

#include "nrvnapp.h"
#include "program_state.h"

void FillSmallScreen(HWND sheet) {
    RECT frame{};
    BOOL large = FALSE;
    Nrvn_GetFrameRect(&frame, &large);
    if (large) return;
    MoveWindow(sheet, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), TRUE);
}

void RunDeviceSheet(HWND window, PROPSHEETPAGEW* pages, UINT count, LPCWSTR failure) {
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.hwndParent = window;
    header.hInstance = App().resources;
    header.pszCaption = App().title;
    header.nPages = count;
    header.nStartPage = 0;
    // Only -1 counts as failure; every other result, whatever the user chose, returns silently.
    if (Nrvn_PropertySheet(&header, pages) == -1) {
        MessageBoxW(nullptr, failure, u"Status", MB_OK | MB_TOPMOST | MB_ICONINFORMATION);
    }
}
