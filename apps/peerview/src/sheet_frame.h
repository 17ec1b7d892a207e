// The device window's sheets: how they run and where they stand on a small screen.
#pragma once

#include <windows.h>
#include <commctrl.h>

// On a screen that is not large, the sheet covers the whole screen (the
// pages' templates leave room for the top bar above them).
void FillSmallScreen(HWND sheet);

// Runs a sheet of these pages over the main window, captioned with its
// title, from the first page; a sheet that fails shows `failure`.
void RunDeviceSheet(HWND window, PROPSHEETPAGEW* pages, UINT count, LPCWSTR failure);
