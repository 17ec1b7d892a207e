// The IrDA settings sheet and what is done with the user's choice.
#pragma once

#include <windows.h>

// Shows the sheet owned by hwndOwner and, however it is closed, applies the
// choice when it differs from the state the applet found.
void ShowSettingsSheet(HWND hwndOwner);
