// The business card dialog "IDD_BIZCARD": the user picks the contact that
// is the owner's card.
#pragma once

#include <windows.h>

BOOL CALLBACK BizCardDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
