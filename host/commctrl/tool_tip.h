// Tool tips (TOOLTIPS_CLASS): the tools and their texts.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "commctrl/common_control.h"

namespace host::commctrl {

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

}  // namespace host::commctrl
