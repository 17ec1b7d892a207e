// The receive window's copy-data protocol: other programs hand it a
// received vCard to import, ask it for a reception or cancel one.
#pragma once

#include <windows.h>

// Copy-data codes another program sends the receive window.
constexpr ULONG_PTR COPYDATA_CONVERT_VCF = 0;
constexpr ULONG_PTR COPYDATA_RECEIVE = 1;
constexpr ULONG_PTR COPYDATA_CANCEL = 2;

LRESULT OnCopyData(HWND window, const COPYDATASTRUCT* copy);
