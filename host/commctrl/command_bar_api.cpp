// The Windows CE command bar calls: a toolbar along the top of a window's
// client area with its menu bar, buttons and caption buttons.
#include "commctrl/command_bar.h"
#include "window/parent_resized.h"

namespace host::commctrl {
namespace {

// Gives null for a dead window or another class, so the calls below can take whatever handle a
// program passes. The class is checked before StateOf is asked for a CommandBarState.
CommandBarState* BarOf(HWND bar) {
    WCHAR name[32];
    if (!IsWindow(bar) || GetClassNameW(bar, name, 32) == 0 || _wcsicmp(name, TOOLBARCLASSNAMEW) != 0) return nullptr;
    return StateOf<CommandBarState>(bar);
}

// Replaces the bar's menu bar (its buttons and menu) with `menu`.
BOOL PutMenu(HWND bar, HMENU menu, bool owned, int at) {
    CommandBarState* state = BarOf(bar);
    if (state == nullptr || menu == nullptr) {
        // A menu loaded for the bar is handed over even when the call fails, so it is destroyed
        // here and the callers need no clean-up.
        if (owned && menu) DestroyMenu(menu);
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The old titles go before their menu does, because DestroyMenu also destroys the submenus
    // those buttons point to. The position is then applied to what remains: with three titles and
    // two image buttons, 3 is clamped to 2.
    std::erase_if(state->buttons, [](const BarButton& b) { return b.popup != nullptr; });
    // Putting in the same menu again must not destroy it, hence the comparison.
    if (state->menu && state->owns_menu && state->menu != menu) DestroyMenu(state->menu);
    state->menu = menu;
    state->owns_menu = owned;
    return InsertMenuButtons(bar, *state, menu, at) ? TRUE : FALSE;
}

// A command bar spans its window's client area across the top, as wide as
// it is whenever the window takes a new size (the screen turned).
void KeepBarsAcross(HWND parent, SIZE client) {
    for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if (BarOf(c) == nullptr) continue;
        RECT r{};
        GetWindowRect(c, &r);
        // Only the width is compared and changed; each bar keeps its own height and place. Leaving
        // the z-order alone also keeps the walk over the siblings in order.
        if (r.right - r.left != client.cx)
            SetWindowPos(c, nullptr, 0, 0, client.cx, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Holds no data: constructing the one object below registers the handler during static
// initialization, so no call has to do it.
struct Installer {
    Installer() { SetParentResizedHandler(KeepBarsAcross); }
};
const Installer g_installer;

}  // namespace

// The messages are sent, not posted, so closing may destroy the bar before SendMessageW returns;
// the state is not read after that. OK and help are refused unless their flag was added.
bool PressAdornment(HWND bar, const CommandBarState& state, Adornment which) {
    if (!state.has_adornments) return false;
    HWND parent = GetParent(bar);
    switch (which) {
        case Adornment::kClose:
            SendMessageW(parent, WM_CLOSE, 0, 0);
            return true;
        case Adornment::kOk:
            if (!(state.adornments & CMDBAR_OK)) return false;
            SendMessageW(parent, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(bar));
            return true;
        case Adornment::kHelp:
            if (!(state.adornments & CMDBAR_HELP)) return false;
            SendMessageW(parent, WM_HELP, 0, 0);
            return true;
    }
    return false;
}

// Painting and hit testing both use these boxes, so they agree. On a client area 240 by 26 with OK
// added, close spans 214 to 240 and OK 188 to 214. A button that was not asked for leaves no gap.
std::vector<AdornmentBox> AdornmentBoxes(const CommandBarState& state, const RECT& client) {
    if (!state.has_adornments) return {};
    const struct {
        DWORD flag;  // 0: always there
        Adornment which;
    } kOrder[] = {{0, Adornment::kClose}, {CMDBAR_OK, Adornment::kOk}, {CMDBAR_HELP, Adornment::kHelp}};
    const int size = client.bottom - client.top;
    std::vector<AdornmentBox> boxes;
    LONG right = client.right;
    for (const auto& b : kOrder) {
        if (b.flag != 0 && !(state.adornments & b.flag)) continue;
        boxes.push_back({b.which, RECT{right - size, client.top, right, client.bottom}});
        right -= size;
    }
    return boxes;
}

}  // namespace host::commctrl

using host::commctrl::BarOf;
using host::commctrl::CommandBarState;

HWND CommandBar_Create(HINSTANCE hInst, HWND hwndParent, int idCmdBar) {
    (void)hInst;
    if (!IsWindow(hwndParent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    RECT client{};
    GetClientRect(hwndParent, &client);
    // The bar starts at the parent's current client width; KeepBarsAcross adjusts it later. The
    // command bar id becomes the child window's id.
    return CreateWindowExW(0, TOOLBARCLASSNAMEW, u"", WS_CHILD | WS_VISIBLE, 0, 0, client.right,
                           host::commctrl::CommandBarHeight(), hwndParent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(idCmdBar)), hInst, nullptr);
}

BOOL CommandBar_Show(HWND hwndCB, BOOL fShow) {
    if (BarOf(hwndCB) == nullptr) return FALSE;
    // ShowWindow returns the earlier visibility, not success, so its result is dropped.
    ShowWindow(hwndCB, fShow ? SW_SHOW : SW_HIDE);
    return TRUE;
}

// Also false while a parent window is hidden, as IsWindowVisible checks the parents too.
BOOL CommandBar_IsVisible(HWND hwndCB) { return BarOf(hwndCB) != nullptr && IsWindowVisible(hwndCB); }

// Shares its image numbering with TB_ADDBITMAP but takes the image size from the caller. With a
// null instance, BarImage uses the id as a bitmap handle.
int CommandBar_AddBitmap(HWND hwndCB, HINSTANCE hInst, int idBitmap, int iNumImages, int iImageWidth,
                         int iImageHeight) {
    CommandBarState* state = BarOf(hwndCB);
    if (state == nullptr || iNumImages < 0) return -1;
    const int first = state->image_count;
    state->bitmaps.push_back({hInst, static_cast<UINT_PTR>(idBitmap), iNumImages, iImageWidth, iImageHeight});
    state->image_count += iNumImages;
    return first;
}

BOOL CommandBar_InsertMenubar(HWND hwndCB, HINSTANCE hInst, WORD idMenu, int iButton) {
    HMENU menu = LoadMenuW(hInst, MAKEINTRESOURCEW(idMenu));
    if (menu == nullptr) return FALSE;
    return host::commctrl::PutMenu(hwndCB, menu, true, iButton);
}

// With a null instance, pszMenu is itself a menu handle and the program goes on owning it.
// Otherwise it names a resource, and the bar owns the menu loaded from it.
BOOL CommandBar_InsertMenubarEx(HWND hwndCB, HINSTANCE hInst, LPWSTR pszMenu, int iButton) {
    if (hInst == nullptr) return host::commctrl::PutMenu(hwndCB, reinterpret_cast<HMENU>(pszMenu), false, iButton);
    HMENU menu = LoadMenuW(hInst, pszMenu);
    if (menu == nullptr) return FALSE;
    return host::commctrl::PutMenu(hwndCB, menu, true, iButton);
}

BOOL CommandBar_DrawMenuBar(HWND hwndCB, int) {
    if (BarOf(hwndCB) == nullptr) return FALSE;
    return InvalidateRect(hwndCB, nullptr, TRUE);
}

// The bar may own this menu, so the handle can die when another menu is put in or the bar is
// destroyed.
HMENU CommandBar_GetMenu(HWND hwndCB, int) {
    CommandBarState* state = BarOf(hwndCB);
    return state ? state->menu : nullptr;
}

BOOL CommandBar_AddAdornments(HWND hwndCB, DWORD dwFlags, DWORD) {
    CommandBarState* state = BarOf(hwndCB);
    if (state == nullptr) return FALSE;
    // A separate flag is needed because dwFlags may be 0, which still adds the close button.
    state->has_adornments = true;
    // Later calls can add OK or help but not take them away; other bits are dropped.
    state->adornments |= dwFlags & (CMDBAR_HELP | CMDBAR_OK);
    InvalidateRect(hwndCB, nullptr, TRUE);
    return TRUE;
}

// The same for every bar, whatever height its window has now or whether it is shown.
int CommandBar_Height(HWND hwndCB) {
    (void)hwndCB;
    return host::commctrl::CommandBarHeight();
}
