// The "STATIC" class: text, icons and bitmaps, and taps reported with
// SS_NOTIFY.
#pragma once

#include "controls/control_base.h"

namespace host::controls {

struct StaticState : ControlBase {
    HANDLE image = nullptr;  // the icon (SS_ICON) or bitmap (SS_BITMAP)
    UINT image_type = IMAGE_ICON;
    HBITMAP owned = nullptr;  // a bitmap the static loaded itself, deleted with it
    ~StaticState() override {
        if (owned != nullptr) DeleteObject(owned);
    }
};

LRESULT StaticHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PaintStatic(HWND hwnd, const StaticState& state, HDC dc, HBRUSH brush);

}  // namespace host::controls
