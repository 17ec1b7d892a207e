// The browser's flows on the client layer, each run in a Working dialog.
#pragma once

#include <windows.h>

#include "parcelink.h"

void BrowserConnect(const ObexTpTarget* target);
void BrowserList(DWORD connectionId);
void BrowserSetPath(DWORD connectionId, const WCHAR* name, BOOL create);
void BrowserPut(DWORD connectionId, const WCHAR* name, const WCHAR* folder);
void BrowserPutDelete(DWORD connectionId, const WCHAR* name, const WCHAR* folder);
void BrowserGetFile(const WCHAR* name, const WCHAR* folder);
void BrowserDisconnect(DWORD use, DWORD connectionId);
