// The hidden main dialog (115) and the program's life: what the modes and
// the transfer use to end the program.
#pragma once

#include <windows.h>

BOOL CALLBACK LcMainDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void LcShutdown();
void LcStartQuitTimer();
// Posts WM_CLOSE to the main dialog: the program ends with the exit code.
void LcCloseMain();
