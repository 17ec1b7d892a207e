// List items for list boxes and combo boxes.
#include "controls/item_list.h"

#include <algorithm>

namespace host::controls {

// Stores the strings and data values of a list and finds them by index or by text. The free
// functions below look an item up with At and turn its null into the -1 that a list window answers
// for a missing item.
int ItemList::Add(std::u16string text) {
    if (!sorted_) return Insert(-1, std::move(text));
    // upper_bound needs the items already in this order and places equal text last: "b" added to
    // "a", "B", "c" goes to index 2.
    auto at = std::upper_bound(items_.begin(), items_.end(), text, [](const std::u16string& t, const Item& item) {
        return lstrcmpiW(t.c_str(), item.text.c_str()) < 0;
    });
    // The index is taken before the insertion, which invalidates the iterator.
    int index = static_cast<int>(at - items_.begin());
    items_.insert(at, Item{std::move(text), 0});
    return index;
}

int ItemList::Insert(int index, std::u16string text) {
    if (index < -1 || index > count()) return -1;
    if (index == -1) index = count();
    items_.insert(items_.begin() + index, Item{std::move(text), 0});
    return index;
}

bool ItemList::Remove(int index) {
    if (!Valid(index)) return false;
    items_.erase(items_.begin() + index);
    return true;
}

int ItemList::Find(int after, const std::u16string& text, bool exact) const {
    const int n = count();
    if (n == 0) return -1;
    // The search starts after `after` and reaches that item last: with 5 items and `after` 3 it
    // visits 4, 0, 1, 2, 3.
    const int start = (after < -1 || after >= n) ? 0 : after + 1;
    for (int i = 0; i < n; ++i) {
        const int at = (start + i) % n;
        const std::u16string& item = items_[static_cast<size_t>(at)].text;
        const bool match =
            exact ? _wcsicmp(item.c_str(), text.c_str()) == 0 : _wcsnicmp(item.c_str(), text.c_str(), text.size()) == 0;
        if (match) return at;
    }
    return -1;
}

LRESULT CopyItemText(const ItemList& items, int index, LPARAM buffer) {
    const ItemList::Item* item = items.At(index);
    if (item == nullptr) return -1;
    auto* out = reinterpret_cast<WCHAR*>(buffer);
    if (out != nullptr) {
        // No size is passed, so the caller's buffer must hold the text's length plus one; a null
        // buffer just yields the length.
        std::copy(item->text.begin(), item->text.end(), out);
        out[item->text.size()] = u'\0';
    }
    return static_cast<LRESULT>(item->text.size());
}

LRESULT ItemTextLength(const ItemList& items, int index) {
    const ItemList::Item* item = items.At(index);
    return item ? static_cast<LRESULT>(item->text.size()) : -1;
}

LRESULT ItemData(const ItemList& items, int index) {
    const ItemList::Item* item = items.At(index);
    return item ? static_cast<LRESULT>(item->data) : -1;
}

LRESULT SetItemData(ItemList& items, int index, LPARAM data) {
    ItemList::Item* item = items.At(index);
    if (item == nullptr) return -1;
    item->data = static_cast<ULONG_PTR>(data);
    return 0;
}

}  // namespace host::controls
