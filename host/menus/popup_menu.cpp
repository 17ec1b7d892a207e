// TrackPopupMenuEx: the choice comes from the pop-up menu handler.
#include <mutex>

#include "core/win_result.h"
#include "menus/menu_services.h"

namespace host::menus {
namespace {

// Runs a pop-up menu request: checks the menu and owner window, lets the owner update the menu
// through WM_INITMENUPOPUP, snapshots it, and asks the installed handler for a command. The answer
// is checked against that snapshot, then returned or posted as WM_COMMAND. One mutex-guarded
// handler serves the whole process.
struct Handler {
    std::mutex lock;
    PopupMenuHandler handler;
};

Handler& TheHandler() {
    static Handler* handler = new Handler;
    return *handler;
}

// Whether `id` is the command of an enabled item the user could reach: in
// the menu, or in a pop-up menu behind an enabled item.
bool Choosable(const std::vector<MenuSnapshotItem>& items, UINT id) {
    for (const auto& s : items) {
        if (s.item.state & (MF_GRAYED | MF_DISABLED)) continue;
        // An item with a submenu never matches by its own id; only its children are searched.
        if (s.item.submenu ? Choosable(s.children, id) : (s.item.id == id && !(s.item.type & MFT_SEPARATOR)))
            return true;
    }
    return false;
}

}  // namespace
}  // namespace host::menus

namespace host {

void SetPopupMenuHandler(PopupMenuHandler handler) {
    auto& h = menus::TheHandler();
    std::lock_guard<std::mutex> guard(h.lock);
    h.handler = std::move(handler);
}

BOOL TrackBarPopupMenu(HMENU hMenu, UINT uFlags, POINT at, HWND hWnd, PopupMenuRequest::BarStep* step) {
    // Read before the reset below, since the same variable carries the caller's step in and the
    // handler's step out.
    const bool reached_by_keys = step != nullptr && *step != PopupMenuRequest::BarStep::kNone;
    if (step != nullptr) *step = PopupMenuRequest::BarStep::kNone;
    if (!menus::FindMenu(hMenu)) return Fail(ERROR_INVALID_MENU_HANDLE);
    if (!IsWindow(hWnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (!(uFlags & TPM_NONOTIFY)) SendMessageW(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
    // The snapshot must follow WM_INITMENUPOPUP, or changes the owner makes there would be
    // missing.
    PopupMenuRequest request{hMenu, hWnd, uFlags, at, menus::SnapshotMenu(hMenu), step, reached_by_keys};
    PopupMenuHandler handler;
    {
        auto& h = menus::TheHandler();
        std::lock_guard<std::mutex> guard(h.lock);
        // Copied so the lock is free while the handler runs; a nested menu or SetPopupMenuHandler
        // call would otherwise block on it.
        handler = h.handler;
    }
    UINT chosen = handler ? handler(request) : 0;
    if (chosen != 0 && !menus::Choosable(request.items, chosen)) chosen = 0;
    if (chosen != 0 && step != nullptr) *step = PopupMenuRequest::BarStep::kNone;
    if (uFlags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    if (chosen == 0) return FALSE;
    PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}

}  // namespace host

BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hWnd, LPTPMPARAMS) {
    return host::TrackBarPopupMenu(hMenu, uFlags, POINT{x, y}, hWnd, nullptr);
}

BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*) {
    return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}
