// The device manager's role-switch setting, the receive window's menu bar
// and the About box.
#pragma once

#include <windows.h>

// NoRoleSwitch = 1 when the device manager's HciProtocol is 2.
void SetNoRoleSwitch();
// NoRoleSwitch = 0.
void ResetNoRoleSwitch();
// The shell menu bar of the window, or null.
HWND CreateReceiveMenuBar(HWND window);
BOOL CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
