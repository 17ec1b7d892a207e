// The status dialog shown while the server waits for a peer, and its
// countdown thread.
#pragma once

#include <windows.h>

BOOL CALLBACK StatusDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
DWORD WINAPI CountdownProc(LPVOID dialog);
