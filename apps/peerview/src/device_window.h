// The main window "ListviewWClass": its command bar and menus, its
// commands and the messages it answers.
#pragma once

#include <windows.h>

constexpr LPCWSTR kDeviceWindowClass = u"ListviewWClass";

LRESULT CALLBACK DeviceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
