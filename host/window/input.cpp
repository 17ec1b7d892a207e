// Keyboard state and TranslateMessage.
#include <array>
#include <atomic>

#include "window/input_hooks.h"

namespace host {
namespace {

// Keeps one process-wide table of 256 key-down flags, which SetKeyDown writes and the key-state
// queries read, and turns key-down messages into character messages using the Shift and Control
// flags as they stand at translation. The flags are atomic, so threads can set and read them
// without a lock. The table is never freed, so it outlives static destruction.
std::array<std::atomic<bool>, 256>& Keys() {
    static auto* keys = new std::array<std::atomic<bool>, 256>{};
    return *keys;
}

bool Down(int vk) { return vk >= 0 && vk < 256 && Keys()[static_cast<size_t>(vk)].load(); }

// The character a key makes, or 0 for none.
WCHAR CharacterOf(UINT vk) {
    const bool shift = Down(VK_SHIFT);
    const bool control = Down(VK_CONTROL);
    if (vk >= 'A' && vk <= 'Z') {
        // Control wins over Shift: 'C' (0x43) with Control gives 3.
        if (control) return static_cast<WCHAR>(vk - 'A' + 1);
        return static_cast<WCHAR>(shift ? vk : vk - 'A' + 'a');
    }
    if (vk >= '0' && vk <= '9') return static_cast<WCHAR>(vk);
    switch (vk) {
        case VK_BACK:
            return 0x08;
        case VK_TAB:
            return 0x09;
        case VK_RETURN:
            return 0x0D;
        case VK_ESCAPE:
            return 0x1B;
        case VK_SPACE:
            return u' ';
        default:
            return 0;
    }
}

}  // namespace

void SetKeyDown(int vk, bool down) {
    if (vk >= 0 && vk < 256) Keys()[static_cast<size_t>(vk)] = down;
}

}  // namespace host

// 0x8000 is the sign bit of a SHORT, so a held key reads as negative.
SHORT GetKeyState(int nVirtKey) { return host::Down(nVirtKey) ? static_cast<SHORT>(0x8000) : 0; }

SHORT GetAsyncKeyState(int vKey) { return GetKeyState(vKey); }

BOOL TranslateMessage(const MSG* lpMsg) {
    if (lpMsg == nullptr) return FALSE;
    if (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN) {
        return lpMsg->message == WM_KEYUP || lpMsg->message == WM_SYSKEYUP;
    }
    WCHAR c = host::CharacterOf(static_cast<UINT>(lpMsg->wParam));
    if (c != 0) {
        UINT message = lpMsg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        // Posted rather than sent, so the character arrives through the message loop.
        PostMessageW(lpMsg->hwnd, message, c, lpMsg->lParam);
    }
    return TRUE;
}
