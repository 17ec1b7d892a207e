// The library's instance and its texts. The texts are read in place from
// the library's string table.
#pragma once

#include <windows.h>

// At process attach: starts the application framework for the library
// (its texts, pages and pictures come from "InstallhookRes.dll" when there
// is one, else from the library). At detach: ends it.
void StartSetupLibrary(HINSTANCE hInstance);
void EndSetupLibrary();
HINSTANCE SetupInstance();
HINSTANCE SetupResInstance();
// String uID, or an empty string when the table lacks it.
LPCWSTR SetupStr(UINT uID);
