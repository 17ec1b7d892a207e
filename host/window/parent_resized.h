// Children that keep to their parent's client area on their own (the
// command bar across the top of its window) hear of a new size of it here,
// whatever the parent's procedure does with WM_SIZE.
#pragma once

#include <windows.h>

#include <functional>

namespace host {

// Called on the thread that resized the window, after the window heard
// WM_SIZE. The common controls install it; null removes it.
using ParentResizedHandler = std::function<void(HWND parent, SIZE client)>;
void SetParentResizedHandler(ParentResizedHandler handler);

}  // namespace host
