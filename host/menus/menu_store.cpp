/*
 * Turns menu handles into Menu objects and walks the menus they lead to. An item refers to its
 * pop-up by handle, so each step down the tree looks that handle up again, and a pop-up already
 * destroyed is passed over. FindItem and Contains rely on the caller holding MenuLock(), while
 * DestroyTree and SnapshotMenu take it themselves and must be called without it.
 */
#include "menus/menu_store.h"

namespace host::menus {
namespace {

// Pop-up menus inside pop-up menus are searched no deeper than this.
constexpr int kMaxDepth = 16;

// Searches depth-first in item order, and the first match wins. A pop-up item is searched through
// but never returned, whatever its id, and separators do not match.
std::optional<ItemRef> FindByCommand(const std::shared_ptr<Menu>& menu, UINT id, int depth) {
    if (!menu || depth > kMaxDepth) return std::nullopt;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        if (item.submenu) {
            if (auto inner = FindByCommand(FindMenu(item.submenu), id, depth + 1)) return inner;
        } else if (item.id == id && !(item.type & MFT_SEPARATOR)) {
            return ItemRef{menu, i};
        }
    }
    return std::nullopt;
}

bool ContainsAt(HMENU outer, HMENU inner, int depth) {
    if (outer == inner) return true;
    auto menu = FindMenu(outer);
    if (!menu || depth > kMaxDepth) return false;
    for (const auto& item : menu->items)
        if (item.submenu && ContainsAt(item.submenu, inner, depth + 1)) return true;
    return false;
}

void CollectTree(HMENU menu, int depth, std::vector<HMENU>* out) {
    auto m = FindMenu(menu);
    if (!m || depth > kMaxDepth) return;
    out->push_back(menu);
    for (const auto& item : m->items)
        if (item.submenu) CollectTree(item.submenu, depth + 1, out);
}

std::vector<MenuSnapshotItem> Snapshot(HMENU menu, int depth) {
    std::vector<MenuSnapshotItem> out;
    auto m = FindMenu(menu);
    if (!m || depth > kMaxDepth) return out;
    for (const auto& item : m->items) {
        MenuSnapshotItem s{item, {}};
        if (item.submenu) s.children = Snapshot(item.submenu, depth + 1);
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace

std::mutex& MenuLock() {
    // Never freed, so it can still be locked by code that runs while statics are destroyed at
    // exit.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

HMENU NewMenu(bool popup) { return reinterpret_cast<HMENU>(InsertHandle(std::make_shared<Menu>(popup))); }

std::shared_ptr<Menu> FindMenu(HMENU menu) { return LookupHandleAs<Menu>(reinterpret_cast<HANDLE>(menu)); }

std::optional<ItemRef> FindItem(HMENU menu, UINT item, UINT flags) {
    auto m = FindMenu(menu);
    if (!m) return std::nullopt;
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return std::nullopt;
        return ItemRef{m, item};
    }
    return FindByCommand(m, item, 0);
}

bool Contains(HMENU outer, HMENU inner) { return ContainsAt(outer, inner, 0); }

bool DestroyTree(HMENU menu) {
    std::vector<HMENU> tree;
    {
        MenuGuard guard(MenuLock());
        CollectTree(menu, 0, &tree);
    }
    if (tree.empty()) return false;
    // Only handles were collected, so removing them needs no access to the items and runs after
    // the lock is released.
    for (HMENU m : tree) RemoveHandle(reinterpret_cast<HANDLE>(m));
    return true;
}

std::vector<MenuSnapshotItem> SnapshotMenu(HMENU menu) {
    MenuGuard guard(MenuLock());
    return Snapshot(menu, 0);
}

}  // namespace host::menus
