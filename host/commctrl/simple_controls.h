// The small common controls: progress bar, up-down control, tab control and
// tool tips. Each keeps the state GDI paints from.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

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

struct UpDownState : ControlBase {
    int low = 100;  // the platform's default range runs downwards
    int high = 0;
    int position = 0;
    int base = 10;
    HWND buddy = nullptr;
};
LRESULT UpDownHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A tap on the up (or down) arrow: UDN_DELTAPOS, then the new position
// (wrapped or held at the ends), the buddy's text and WM_VSCROLL/WM_HSCROLL.
void StepUpDown(HWND hwnd, UpDownState& state, int delta);

struct TabItem {
    std::u16string text;
    int image = -1;
    LPARAM param = 0;
    DWORD state = 0;
};
struct TabState : ControlBase {
    std::vector<TabItem> items;
    int current = -1;
    HIMAGELIST images = nullptr;
};
LRESULT TabHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A tap on tab `index`: TCN_SELCHANGING (the parent may refuse), the
// selection, TCN_SELCHANGE.
bool ChooseTab(HWND hwnd, TabState& state, int index);
int TabHeight();

struct ToolTipState : ControlBase {
    struct Tool {
        HWND owner;
        UINT_PTR id;
        std::u16string text;
    };
    std::vector<Tool> tools;
    bool active = true;
};
LRESULT ToolTipHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

void PaintProgress(HWND hwnd, const ProgressState& state, HDC dc);
void PaintUpDown(HWND hwnd, const UpDownState& state, HDC dc);
void PaintTab(HWND hwnd, const TabState& state, HDC dc);

}  // namespace host::commctrl
