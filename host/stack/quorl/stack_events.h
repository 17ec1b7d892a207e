// Stack status notices for windows: one status callback with the stack,
// registered while some window asks for notices, posting each window its
// message with the status as lParam.
#pragma once

#include <windows.h>

namespace quorl {

// 0, or the stack's error when the callback cannot be registered.
DWORD RequestStackEvents(HWND hwnd, UINT message);
// Ends every request and the callback.
void EndStackEvents();

}  // namespace quorl
