// The modal "Working..." dialog: one request per dialog, and the session's end.
#pragma once

#include <windows.h>

#include "parcelink.h"

// Request codes of the Working dialog.
constexpr WORD kRequestPut = 108;
constexpr WORD kRequestGet = 109;
constexpr WORD kRequestConnect = 117;
constexpr WORD kRequestDisconnect = 118;
constexpr WORD kRequestRefresh = 132;
constexpr WORD kRequestDelete = 137;
constexpr WORD kRequestSetPathCreate = 139;
constexpr WORD kRequestSetPath = 2001;

// What every command hands to the Working dialog; the sender allocates it,
// the dialog frees it.
struct WorkingRequest {
    ObexTpTarget target = {};  // connect only
    WORD code = 0;
};

INT_PTR RunWorking(WORD code, const ObexTpTarget* target = nullptr);
INT_PTR RunWorkingFor(WORD code, const WCHAR* name);
// The session's end before the program goes: the disconnect request's
// Working dialog, owned by `owner` (null once the main window is on its way
// out and can own nothing more). Nothing when not connected.
void EndSession(HWND owner);
// TRUE while that dialog runs: the program is on its way out already.
BOOL SessionEnding();
// The program ends once the Working dialog that runs now has ended.
void DeferExit();
BOOL CALLBACK WorkingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
