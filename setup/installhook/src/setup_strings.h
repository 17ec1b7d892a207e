// The library's instance and its texts. The texts are read in place from
// the library's string table.
#pragma once

#include <windows.h>

void SetSetupInstance(HINSTANCE hInstance);
HINSTANCE SetupInstance();
// String uID, or an empty string when the table lacks it.
LPCWSTR SetupStr(UINT uID);
