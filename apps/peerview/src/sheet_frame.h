// Where the device window's sheets stand on a small screen.
#pragma once

#include <windows.h>

// On a screen that is not large, the sheet covers the whole screen (the
// pages' templates leave room for the top bar above them).
void FillSmallScreen(HWND sheet);
