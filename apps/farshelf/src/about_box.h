// The About box.
#pragma once

#include <windows.h>

BOOL CALLBACK BrowserAboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
