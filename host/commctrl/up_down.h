// The up-down control (UPDOWN_CLASS): its range, position, base and buddy.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "commctrl/common_control.h"

namespace host::commctrl {

struct UpDownState : ControlBase {
    int low = 100;  // the platform's default range runs downwards
    int high = 0;
    int position = 0;
    int base = 10;
    HWND buddy = nullptr;
};
LRESULT UpDownHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A tap on the up (or down) arrow: with a buddy integer, the buddy's text
// taken as the position first (when it is a number in range); UDN_DELTAPOS,
// then the new position
// (wrapped or held at the ends), the buddy's text and WM_VSCROLL/WM_HSCROLL.
void StepUpDown(HWND hwnd, UpDownState& state, int delta);
void PaintUpDown(HWND hwnd, const UpDownState& state, HDC dc);

}  // namespace host::commctrl
