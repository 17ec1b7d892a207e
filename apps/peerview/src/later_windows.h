// The windows the device window opens from its commands whose pages are
// built elsewhere: the new-device wizard, a device's properties sheet and
// the favourites sheet. Until they are, each shows nothing and leaves the
// device list as it is.
#pragma once

#include <windows.h>

void RunNewDeviceWizard(HWND window);
void ShowDeviceProperties(HWND window);
void ShowFavorites(HWND window);
