// The main window "BT FileXfer" and its menu and command-bar commands.
#pragma once

#include <windows.h>

LRESULT CALLBACK FileXferWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL RegisterFileXferClass(HINSTANCE instance);
HMENU FsMenu();
void FsEnableCommand(UINT id, BOOL enable);  // menu item and its button, when it has one
void FsSetStatus(const WCHAR* text);
