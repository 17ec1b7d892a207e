#include "sheet_frame.h"

#include "nrvnapp.h"

void FillSmallScreen(HWND sheet) {
    RECT frame{};
    BOOL large = FALSE;
    Nrvn_GetFrameRect(&frame, &large);
    if (large) return;
    MoveWindow(sheet, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), TRUE);
}
