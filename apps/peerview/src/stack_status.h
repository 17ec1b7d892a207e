// Following the Bluetooth stack: the status callback registered with the
// stack client library, and what the window does with its news.
#pragma once

#include <windows.h>

// Posted to the main window by the status callback: wParam 1 the stack
// went down, 0 it is up again. The command bar and menus belong to the
// window's thread, which applies the change.
#define WM_PEERVIEW_STACK_STATE (WM_APP + 1)

constexpr DWORD kNoLinkError = 901;

DWORD StackStatusCallback(DWORD status, DWORD param, LPVOID reserved);
