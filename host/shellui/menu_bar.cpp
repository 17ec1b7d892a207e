// SHCreateMenuBar: the Pocket PC menu bar, a window along the bottom of the
// screen owned by the program's window, from a menu-bar resource (buttons
// that open the pop-up menus of its menu, or send commands) or empty.
#include <aygshell.h>
#include <newres.h>

#include <atomic>
#include <mutex>

#include "commctrl/command_bar.h"
#include "shellui/full_screen_dialogs.h"
#include "controls/control_base.h"
#include "resources/resource_records.h"
#include "shellui/shellui_services.h"
#include "window/screen.h"
#include "window/window_hooks.h"

namespace host::shellui {
namespace {

using commctrl::BarButton;
using commctrl::CommandBarState;

// Creates a menu bar as a popup window owned by the program's window and answers the messages that
// read or replace its menus. Creation checks the request, makes the window, fills its state from a
// menu, from a resource or not at all, and destroys the window again if filling fails. The state
// is the command bar's own, so unhandled messages go to the command bar's handler. A failure count
// set beforehand can make the next creations fail on purpose.
struct MenuBarState : CommandBarState {};

// Guards the count and the error together, so a creation never pairs one setting's count with
// another's error.
std::mutex failure_lock;
int failures_left = 0;
DWORD failure_error = 0;

// Uses up one planned failure per call; error is written only when the result is true.
bool TakeFailure(DWORD* error) {
    std::lock_guard<std::mutex> hold(failure_lock);
    if (failures_left <= 0) return false;
    --failures_left;
    *error = failure_error;
    return true;
}

void PlaceAtBottom(HWND bar) {
    // Read afresh each time, because width and height change when the screen turns.
    const ScreenProfile screen = CurrentScreen();
    const int height = commctrl::CommandBarHeight();
    MoveWindow(bar, 0, screen.height - height, screen.width, height, TRUE);
}

LRESULT MenuBarHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = controls::StateOf<MenuBarState>(hwnd);
    switch (message) {
        case SHCMBM_GETMENU:
            return reinterpret_cast<LRESULT>(state->menu);
        case SHCMBM_GETSUBMENU:
            for (const BarButton& b : state->buttons) {
                // Only a button that has a pop-up can answer; a plain command with the same id is
                // passed over.
                if (b.popup && b.command == static_cast<int>(lParam)) return reinterpret_cast<LRESULT>(b.popup);
            }
            return 0;
        case SHCMBM_SETSUBMENU:
            for (BarButton& b : state->buttons) {
                // The first button with the command gets the new menu. The old one is handed back,
                // not destroyed, and may be null.
                if (b.command != static_cast<int>(wParam)) continue;
                HMENU old = b.popup;
                b.popup = reinterpret_cast<HMENU>(lParam);
                return reinterpret_cast<LRESULT>(old);
            }
            return 0;
        case WM_SETTINGCHANGE:
            // The screen turned: the bar keeps to the bottom edge.
            if (wParam == SETTINGCHANGE_RESET) PlaceAtBottom(hwnd);
            return 0;
        default:
            return commctrl::CommandBarHandler(hwnd, message, wParam, lParam);
    }
}

// Runs during static initialisation, so the class exists before a bar is created; the comma
// expression just gives the constant a value.
[[maybe_unused]] const bool registered_at_load =
    (controls::RegisterControlClass(MENUBAR_CLASSW, controls::ControlProc<MenuBarState, MenuBarHandler>), true);

std::u16string StringOf(HINSTANCE instance, UINT id) {
    // Holds at most 63 characters and the terminator. Id 0 means no text and skips the lookup.
    WCHAR text[64] = {};
    if (id != 0) LoadStringW(instance, id, text, 64);
    return text;
}

// The buttons of a menu-bar resource over the menu it names.
bool FillFromResource(HWND bar, MenuBarState& state, HINSTANCE instance, UINT id) {
    HRSRC info = FindResourceW(instance, MAKEINTRESOURCEW(id), RT_RCDATA);
    HGLOBAL data = info ? LoadResource(instance, info) : nullptr;
    const auto* bytes = data ? static_cast<const uint8_t*>(LockResource(data)) : nullptr;
    if (bytes == nullptr) return false;
    // The resource's size goes along so the reader knows where the data ends.
    const auto tmpl = resources::ReadMenuBar(bytes, SizeofResource(instance, info));
    if (!tmpl) {
        // SHCreateMenuBar passes on the last error when filling fails, so a malformed resource
        // needs one set here.
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    if (tmpl->menu_id != 0) {
        state.menu = LoadMenuW(instance, MAKEINTRESOURCEW(tmpl->menu_id));
        if (state.menu == nullptr) return false;
        // Set only once the menu has loaded, so the state never claims a menu it does not have.
        state.owns_menu = true;
    }
    for (const resources::MenuBarButton& in : tmpl->buttons) {
        BarButton b;
        b.image = in.image;
        b.command = static_cast<int>(in.command);
        b.state = in.state;
        b.style = in.style;
        b.text = StringOf(instance, in.string_id);
        // The pop-up is part of the loaded menu and lives as long as it does. NOMENU, or a
        // resource without a menu, leaves a plain command button.
        if (in.submenu != NOMENU && state.menu) b.popup = GetSubMenu(state.menu, static_cast<int>(in.submenu));
        state.buttons.push_back(std::move(b));
    }
    // The window may already be visible and drawn without buttons, so it has to be painted again.
    InvalidateRect(bar, nullptr, TRUE);
    return true;
}

}  // namespace

// The next count creations that pass the parameter check fail with this error; a count of 0 ends
// that.
void FailMenuBars(int count, DWORD error) {
    std::lock_guard<std::mutex> hold(failure_lock);
    failures_left = count;
    failure_error = error;
}

}  // namespace host::shellui

BOOL SHCreateMenuBar(SHMENUBARINFO* pmbi) {
    using namespace host::shellui;
    // A record shorter by one COLORREF is accepted too, so callers built without that last field
    // still work.
    if (pmbi == nullptr || pmbi->cbSize < sizeof(SHMENUBARINFO) - sizeof(COLORREF) || !IsWindow(pmbi->hwndParent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Cleared before anything can fail, so the caller finds a handle here only after success.
    pmbi->hwndMB = nullptr;
    DWORD error = 0;
    if (TakeFailure(&error)) {
        SetLastError(error);
        return FALSE;
    }
    const host::ScreenProfile screen = host::CurrentScreen();
    const int height = host::commctrl::CommandBarHeight();
    const DWORD visible = (pmbi->dwFlags & SHCMBF_HIDDEN) ? 0 : WS_VISIBLE;
    // The parent becomes the owner of this popup, which is what SHFindMenuBar searches by.
    HWND bar = CreateWindowExW(0, MENUBAR_CLASSW, u"", WS_POPUP | visible, 0, screen.height - height, screen.width,
                               height, pmbi->hwndParent, nullptr, pmbi->hInstRes, nullptr);
    if (bar == nullptr) return FALSE;
    auto* state = host::controls::StateOf<MenuBarState>(bar);
    bool filled = true;
    if (pmbi->dwFlags & SHCMBF_EMPTYBAR) {
        // nothing to add
    } else if (pmbi->dwFlags & SHCMBF_HMENU) {
        state->menu = LoadMenuW(pmbi->hInstRes, MAKEINTRESOURCEW(pmbi->nToolBarId));
        state->owns_menu = state->menu != nullptr;
        filled = state->menu && host::commctrl::InsertMenuButtons(bar, *state, state->menu, 0);
    } else {
        filled = FillFromResource(bar, *state, pmbi->hInstRes, pmbi->nToolBarId);
    }
    if (!filled) {
        // Read before DestroyWindow, which may change the last error.
        const DWORD why = GetLastError();
        DestroyWindow(bar);
        SetLastError(why ? why : ERROR_RESOURCE_NAME_NOT_FOUND);
        return FALSE;
    }
    if (pmbi->nBmpId != 0 && pmbi->cBmpImages > 0) {
        // The button images are taken as 16 by 16 pixels, and the running count grows by the
        // number the caller states.
        state->bitmaps.push_back({pmbi->hInstRes, static_cast<UINT_PTR>(pmbi->nBmpId), pmbi->cBmpImages, 16, 16});
        state->image_count += pmbi->cBmpImages;
    }
    pmbi->hwndMB = bar;
    // A hidden bar covers nothing, so the dialog keeps its size.
    if (visible) KeepAboveMenuBar(pmbi->hwndParent, bar);
    return TRUE;
}

HWND SHFindMenuBar(HWND hwnd) {
    for (const host::WindowSnapshot& w : host::SnapshotWindows()) {
        // Both tests are needed, since a window can own other popups such as dialogs.
        if (w.owner == hwnd && _wcsicmp(w.class_name.c_str(), MENUBAR_CLASSW) == 0) return w.hwnd;
    }
    return nullptr;
}
