// What the shell's window calls offer tests and GDI.
#pragma once

#include <windows.h>

namespace host::shellui {

// The next `count` SHCreateMenuBar calls fail with `error` (a device out of
// memory, a shell that is not ready); 0 restores normal calls.
void FailMenuBars(int count, DWORD error);

// The system image lists SHGetFileInfo hands out: GDI's image lists set
// them; until then the handles only name them.
void SetSystemImageLists(HIMAGELIST large, HIMAGELIST small);

// The input panel's state as SHInitDialog and SHHandleWM* leave it.
bool InputPanelUp();
void SetInputPanelUp(bool up);

}  // namespace host::shellui
