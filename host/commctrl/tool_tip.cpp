// Tool tips: the tools a window registers and their texts.
#include "commctrl/tool_tip.h"

#include <algorithm>

namespace host::commctrl {

// Answers a tool tip's messages from the tools and the active flag kept in its ToolTipState. A
// tool is known by its owner window and id together, and each lookup scans from the front of the
// list. Messages without a case of their own go to the default procedure.
LRESULT ToolTipHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ToolTipState& state = *StateOf<ToolTipState>(hwnd);
    auto* info = reinterpret_cast<TOOLINFOW*>(lParam);
    auto find = [&]() {
        return std::find_if(state.tools.begin(), state.tools.end(), [&](const ToolTipState::Tool& t) {
            return info && t.owner == info->hwnd && t.id == info->uId;
        });
    };
    switch (message) {
        case TTM_ACTIVATE:
            state.active = wParam != 0;
            return 0;
        case TTM_ADDTOOLW:
            if (info == nullptr) return FALSE;
            // Adding the same owner and id twice keeps both entries; lookup and deletion take the
            // earlier one. A null text is stored as an empty one.
            state.tools.push_back({info->hwnd, info->uId, info->lpszText ? info->lpszText : u""});
            return TRUE;
        case TTM_DELTOOLW: {
            auto it = find();
            if (it != state.tools.end()) state.tools.erase(it);
            return 0;
        }
        case TTM_GETTEXTW: {
            auto it = find();
            if (info == nullptr || info->lpszText == nullptr) return 0;
            // The platform's buffer holds 80 characters.
            std::u16string text = it == state.tools.end() ? std::u16string() : it->text;
            // A text of 100 characters is cut to 79, which leaves the last place for the
            // terminator. An unknown tool yields an empty string.
            text.resize(std::min<size_t>(text.size(), 79));
            std::copy(text.begin(), text.end(), info->lpszText);
            info->lpszText[text.size()] = 0;
            return 0;
        }
        case TTM_GETTOOLCOUNT:
            return static_cast<LRESULT>(state.tools.size());
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace host::commctrl
