// The views' notifications and the pane layout.
#pragma once

#include <windows.h>

LRESULT FileXferOnNotify(HWND window, NMHDR* header);
void LayoutLocalPane(HWND view, HWND parent);
void LayoutRemotePane(HWND view, HWND parent);
void ChangeLocalFolder(const WCHAR* folder);
