// The receive window "CATCHBOX": one per device, hidden (minimised), the
// program's hub.
#pragma once

#include <windows.h>

// Registers and creates the window; FALSE when another instance runs (it
// is brought forward) or the window cannot be made.
BOOL InitReceiveWindow(HINSTANCE instance);
LRESULT CALLBACK ReceiveWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void LayoutReceiveWindow(int width, int height);
