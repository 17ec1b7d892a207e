// The menu calls: building, reading and changing menus, and loading them
// from menu templates.
#include <algorithm>

#include "core/win_result.h"
#include "menus/menu_store.h"
#include "menus/menu_template.h"
#include "resources/resource_lookup.h"
#include "window/window_state.h"

using host::Fail;
using host::menus::FindItem;
using host::menus::FindMenu;
using host::menus::MenuGuard;
using host::menus::MenuItem;
using host::menus::MenuLock;

namespace {

// The bits a MenuItem keeps in `state` and in `type`. The two sets share no bit, so GetMenuState
// can merge both fields into one value.
constexpr UINT kStateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;
constexpr UINT kTypeFlags = MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_OWNERDRAW | MFT_RADIOCHECK;

// An item described the way AppendMenu and InsertMenu take it. False
// (last error set) when the flags ask for the impossible.
bool MakeItem(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text, MenuItem* out) {
    out->state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    out->type = flags & (MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_OWNERDRAW);
    if (flags & MF_POPUP) {
        auto popup = reinterpret_cast<HMENU>(id);
        // With MF_POPUP, `id` carries a menu handle. It must lead to a menu that neither is `menu`
        // nor holds it: if A holds B, appending A to B is refused because Contains(A, B) is true.
        if (!FindMenu(popup) || host::menus::Contains(popup, menu)) return Fail(ERROR_INVALID_PARAMETER);
        out->submenu = popup;
    } else {
        out->id = static_cast<UINT>(id);
    }
    if (flags & MF_OWNERDRAW) {
        // For an owner-drawn item `text` is the caller's own value, kept as a number and not read
        // as a string.
        out->data = reinterpret_cast<ULONG_PTR>(text);
    } else if (!(flags & MF_SEPARATOR) && text != nullptr) {
        out->text = text;
    }
    return true;
}

// Adds one item, at the end or before the item that `position` names. The item is made first, so a
// refused pop-up leaves the menu as it was.
BOOL Insert(HMENU hMenu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text, bool append) {
    MenuGuard guard(MenuLock());
    auto menu = FindMenu(hMenu);
    if (!menu) return Fail(ERROR_INVALID_MENU_HANDLE);
    MenuItem item;
    if (!MakeItem(hMenu, flags, id, text, &item)) return FALSE;
    // A position past the end means append: with 3 items, 3 or 0xFFFFFFFF by position both add a
    // fourth. An unknown command id has no such fallback and fails below.
    if (append || ((flags & MF_BYPOSITION) && position >= menu->items.size())) {
        menu->items.push_back(std::move(item));
        return TRUE;
    }
    auto at = FindItem(hMenu, position, flags);
    if (!at) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    // By command, the match may sit in a nested pop-up, so the new item goes into at->menu, which
    // need not be hMenu's own menu.
    at->menu->items.insert(at->menu->items.begin() + static_cast<ptrdiff_t>(at->index), std::move(item));
    return TRUE;
}

// Takes an item out and, for DeleteMenu, destroys the pop-up it opened; RemoveMenu leaves that
// pop-up alive for the caller. FindItem by command never returns a pop-up item, so `popup` can be
// set only when removing by position.
BOOL Remove(HMENU hMenu, UINT position, UINT flags, bool destroy_popup) {
    HMENU popup = nullptr;
    {
        MenuGuard guard(MenuLock());
        if (!FindMenu(hMenu)) return Fail(ERROR_INVALID_MENU_HANDLE);
        auto at = FindItem(hMenu, position, flags);
        if (!at) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
        popup = at->item().submenu;
        at->menu->items.erase(at->menu->items.begin() + static_cast<ptrdiff_t>(at->index));
    }
    // DestroyTree locks MenuLock() itself and std::mutex is not recursive, so the guard's scope
    // has to end before this call.
    if (destroy_popup && popup) host::menus::DestroyTree(popup);
    return TRUE;
}

// Builds menu items from a template level; false when a menu could not be made.
bool Build(HMENU menu, const std::vector<host::menus::MenuTemplateItem>& items) {
    for (const auto& t : items) {
        UINT_PTR id = t.id;
        if (t.flags & MF_POPUP) {
            HMENU popup = CreatePopupMenu();
            if (!popup) return false;
            // The pop-up is filled before it is attached. Until AppendMenuW succeeds no menu holds
            // it, so a failure must destroy it here; once attached, it goes with `menu` when
            // FromTemplate destroys that.
            if (!Build(popup, t.children) || !AppendMenuW(menu, t.flags & (MF_POPUP | kStateFlags | kTypeFlags),
                                                          reinterpret_cast<UINT_PTR>(popup), t.text.c_str())) {
                DestroyMenu(popup);
                return false;
            }
            continue;
        }
        if (!AppendMenuW(menu, t.flags & (kStateFlags | kTypeFlags), id, t.text.c_str())) return false;
    }
    return true;
}

// Parses the whole template before making any menu, so malformed bytes create no handles. If
// building fails half way, destroying the top menu also takes the pop-ups already attached.
HMENU FromTemplate(const uint8_t* bytes, size_t size) {
    auto items = host::menus::ParseMenuTemplate(bytes, size);
    if (!items) return Fail(ERROR_INVALID_DATA, HMENU{nullptr});
    HMENU menu = CreateMenu();
    if (menu && !Build(menu, *items)) {
        DestroyMenu(menu);
        return Fail(ERROR_NOT_ENOUGH_MEMORY, HMENU{nullptr});
    }
    return menu;
}

}  // namespace

HMENU CreateMenu() { return host::menus::NewMenu(false); }
HMENU CreatePopupMenu() { return host::menus::NewMenu(true); }

BOOL DestroyMenu(HMENU hMenu) { return host::menus::DestroyTree(hMenu) ? TRUE : Fail(ERROR_INVALID_MENU_HANDLE); }

BOOL IsMenu(HMENU hMenu) { return FindMenu(hMenu) != nullptr; }

HMENU LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName) {
    if (lpMenuName == nullptr) return Fail(ERROR_INVALID_PARAMETER, HMENU{nullptr});
    auto found = host::resources::FindInModule(hInstance, RT_MENU, lpMenuName);
    if (found.entry == nullptr) return Fail(found.error, HMENU{nullptr});
    return FromTemplate(found.entry->data.data(), found.entry->data.size());
}

// Without a size, the template is read as far as its items go (within 64K).
HMENU LoadMenuIndirectW(const void* lpMenuTemplate) {
    if (lpMenuTemplate == nullptr) return Fail(ERROR_INVALID_PARAMETER, HMENU{nullptr});
    return FromTemplate(static_cast<const uint8_t*>(lpMenuTemplate), 0x10000);
}

BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
    return Insert(hMenu, 0, uFlags, uIDNewItem, lpNewItem, true);
}

BOOL InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
    return Insert(hMenu, uPosition, uFlags, uIDNewItem, lpNewItem, false);
}

BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) { return Remove(hMenu, uPosition, uFlags, true); }
BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) { return Remove(hMenu, uPosition, uFlags, false); }

HMENU GetSubMenu(HMENU hMenu, int nPos) {
    MenuGuard guard(MenuLock());
    auto menu = FindMenu(hMenu);
    // A plain item yields null just as a bad position does, and neither sets the last error.
    if (!menu || nPos < 0 || static_cast<size_t>(nPos) >= menu->items.size()) return nullptr;
    return menu->items[static_cast<size_t>(nPos)].submenu;
}

int GetMenuItemCount(HMENU hMenu) {
    MenuGuard guard(MenuLock());
    auto menu = FindMenu(hMenu);
    if (!menu) return Fail(ERROR_INVALID_MENU_HANDLE, -1);
    return static_cast<int>(menu->items.size());
}

// The value 0xFFFFFFFF stands for a bad menu, a bad position and an item that opens a pop-up
// alike.
UINT GetMenuItemID(HMENU hMenu, int nPos) {
    MenuGuard guard(MenuLock());
    auto menu = FindMenu(hMenu);
    if (!menu || nPos < 0 || static_cast<size_t>(nPos) >= menu->items.size()) return static_cast<UINT>(-1);
    const MenuItem& item = menu->items[static_cast<size_t>(nPos)];
    return item.submenu ? static_cast<UINT>(-1) : item.id;
}

// uEnable says both how to find the item and what its new state is. MF_GRAYED (1) on a checked
// item (state 8) stores 9 and returns 0, the old gray and disabled bits; MF_ENABLED is 0 and
// clears both.
BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    MenuGuard guard(MenuLock());
    auto at = FindItem(hMenu, uIDEnableItem, uEnable);
    if (!at) return -1;
    UINT previous = at->item().state & (MF_GRAYED | MF_DISABLED);
    at->item().state = (at->item().state & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

// Works as EnableMenuItem does, on the check bit alone: returns 0 or MF_CHECKED (8) as it was
// before, or 0xFFFFFFFF when no item is found.
DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
    MenuGuard guard(MenuLock());
    auto at = FindItem(hMenu, uIDCheckItem, uCheck);
    if (!at) return static_cast<DWORD>(-1);
    DWORD previous = at->item().state & MF_CHECKED;
    at->item().state = (at->item().state & ~MF_CHECKED) | (uCheck & MF_CHECKED);
    return previous;
}

BOOL CheckMenuRadioItem(HMENU hmenu, UINT idFirst, UINT idLast, UINT idCheck, UINT uFlags) {
    MenuGuard guard(MenuLock());
    auto first = FindItem(hmenu, idFirst, uFlags);
    auto last = FindItem(hmenu, idLast, uFlags);
    auto check = FindItem(hmenu, idCheck, uFlags);
    // The range lies within one menu: the one holding its first item.
    if (!first || !last || !check || first->menu != last->menu || check->menu != first->menu)
        return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    // The ends may come in either order: positions 4 and 2 give from = 2 and to = 4.
    size_t from = std::min(first->index, last->index);
    size_t to = std::max(first->index, last->index);
    if (check->index < from || check->index > to) return Fail(ERROR_INVALID_PARAMETER);
    for (size_t i = from; i <= to; ++i) {
        MenuItem& item = first->menu->items[i];
        // By position, idCheck can name a pop-up or separator; then the rest of the range is
        // unchecked and nothing is checked.
        if (item.submenu || (item.type & MFT_SEPARATOR)) continue;
        if (i == check->index) {
            item.state |= MF_CHECKED;
            item.type |= MFT_RADIOCHECK;
        } else {
            // MFT_RADIOCHECK is left in `type`; only the mark itself goes.
            item.state &= ~MF_CHECKED;
        }
    }
    return TRUE;
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
    MenuGuard guard(MenuLock());
    auto at = FindItem(hMenu, uId, uFlags);
    if (!at) return static_cast<UINT>(-1);
    const MenuItem& item = at->item();
    UINT state = (item.state & kStateFlags) | (item.type & kTypeFlags);
    // For a pop-up the second byte carries its item count, so the state is cut to its low byte
    // first: an enabled, unchecked pop-up with 3 items gives 0x10 | 0x300 = 0x310. The count stops
    // at 255 to fit that byte, and is 0 when the handle no longer leads to a menu.
    if (item.submenu) {
        auto popup = FindMenu(item.submenu);
        UINT count = popup ? static_cast<UINT>(std::min<size_t>(popup->items.size(), 0xFF)) : 0;
        state = (state & 0xFF) | MF_POPUP | (count << 8);
    }
    return state;
}

BOOL GetMenuItemInfoW(HMENU hMenu, UINT uItem, BOOL fByPosition, LPMENUITEMINFOW lpmii) {
    if (lpmii == nullptr || lpmii->cbSize < sizeof(MENUITEMINFOW)) return Fail(ERROR_INVALID_PARAMETER);
    MenuGuard guard(MenuLock());
    auto at = FindItem(hMenu, uItem, fByPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!at) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    const MenuItem& item = at->item();
    if (lpmii->fMask & MIIM_STATE) lpmii->fState = item.state;
    if (lpmii->fMask & MIIM_ID) lpmii->wID = item.id;
    if (lpmii->fMask & MIIM_SUBMENU) lpmii->hSubMenu = item.submenu;
    if (lpmii->fMask & MIIM_DATA) lpmii->dwItemData = item.data;
    if (lpmii->fMask & MIIM_TYPE) {
        lpmii->fType = item.type;
        if (!(item.type & (MFT_SEPARATOR | MFT_OWNERDRAW))) {
            // cch is the buffer size going in and the whole text's length coming out, so it is
            // overwritten only after CopyText has used it.
            host::window::CopyText(item.text, lpmii->dwTypeData, lpmii->cch);
            lpmii->cch = static_cast<UINT>(item.text.size());
        }
    }
    return TRUE;
}

BOOL SetMenuItemInfoW(HMENU hMenu, UINT uItem, BOOL fByPosition, LPCMENUITEMINFOW lpmii) {
    if (lpmii == nullptr || lpmii->cbSize < sizeof(MENUITEMINFOW)) return Fail(ERROR_INVALID_PARAMETER);
    MenuGuard guard(MenuLock());
    auto at = FindItem(hMenu, uItem, fByPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!at) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    // Checked before any field is written, so a refused pop-up leaves the item untouched. A null
    // hSubMenu passes and makes the item a plain one; the old pop-up is detached, not destroyed.
    if ((lpmii->fMask & MIIM_SUBMENU) && lpmii->hSubMenu != nullptr &&
        (!FindMenu(lpmii->hSubMenu) || host::menus::Contains(lpmii->hSubMenu, hMenu)))
        return Fail(ERROR_INVALID_PARAMETER);
    MenuItem& item = at->item();
    if (lpmii->fMask & MIIM_STATE) item.state = lpmii->fState & kStateFlags;
    if (lpmii->fMask & MIIM_ID) item.id = lpmii->wID;
    if (lpmii->fMask & MIIM_SUBMENU) item.submenu = lpmii->hSubMenu;
    if (lpmii->fMask & MIIM_DATA) item.data = lpmii->dwItemData;
    if (lpmii->fMask & MIIM_TYPE) {
        item.type = lpmii->fType & kTypeFlags;
        // MIIM_TYPE replaces type and text together: a null dwTypeData clears the text, and
        // separators and owner-drawn items keep none.
        item.text = (item.type & (MFT_SEPARATOR | MFT_OWNERDRAW)) || lpmii->dwTypeData == nullptr
                        ? std::u16string()
                        : std::u16string(lpmii->dwTypeData);
    }
    return TRUE;
}

int GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags) {
    MenuGuard guard(MenuLock());
    auto at = FindItem(hMenu, uIDItem, flags);
    if (!at) return 0;
    const std::u16string& text = at->item().text;
    // Without a usable buffer the answer is the text's length, not counting a terminator. The test
    // also keeps a negative cchMax from becoming a huge size_t below.
    if (lpString == nullptr || cchMax <= 0) return static_cast<int>(text.size());
    return static_cast<int>(host::window::CopyText(text, lpString, static_cast<size_t>(cchMax)));
}
