// The sheets the device window opens from its commands: a device's
// properties sheet and the favourites sheet.
#pragma once

#include <windows.h>

void ShowDeviceProperties(HWND window);
void ShowFavorites(HWND window);
