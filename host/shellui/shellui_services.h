// What the shell's window calls offer tests.
#pragma once

#include <windows.h>

namespace host::shellui {

// The next `count` SHCreateMenuBar calls fail with `error` (a device out of
// memory, a shell that is not ready); 0 restores normal calls.
void FailMenuBars(int count, DWORD error);

// The input panel's state as SHInitDialog and SHHandleWM* leave it.
bool InputPanelUp();
void SetInputPanel(bool up);

}  // namespace host::shellui
