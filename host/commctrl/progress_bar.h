// The progress bar (PROGRESS_CLASS): its range, position and colours, kept
// for painting.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "commctrl/common_control.h"

namespace host::commctrl {

struct ProgressState : ControlBase {
    int low = 0;
    int high = 100;
    int position = 0;
    int step = 10;
    COLORREF bar = kDefaultColor;
    COLORREF background = kDefaultColor;
    static constexpr COLORREF kDefaultColor = 0xFF000000;  // the system's colour
};
LRESULT ProgressHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PaintProgress(HWND hwnd, const ProgressState& state, HDC dc);

}  // namespace host::commctrl
