// The screen beyond its metrics (included by winuser.h): rotation notices
// and the cursor. A Pocket PC shows one cursor, the wait cursor, over
// whatever is on the screen.
#pragma once
#include "winuser_windows.h"

// WM_SETTINGCHANGE's wParam after the screen was rotated or resized.
#define SETTINGCHANGE_RESET 0x3002

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)

#ifndef RC_INVOKED
// hInstance NULL: one of the system's cursors (IDC_*), the same handle each
// time; it is never destroyed. Cursors of a module's resources are not
// kept on this host (ERROR_RESOURCE_NAME_NOT_FOUND).
HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
#define LoadCursor LoadCursorW
// The device's one cursor: returns the previous one (NULL: none shown).
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();
// The display count: the cursor shows while it is 0 or more.
int ShowCursor(BOOL bShow);
#endif
