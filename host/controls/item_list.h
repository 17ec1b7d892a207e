// The items of a list box or of a combo box's list: strings with a data
// value each, kept in order or sorted without regard to case.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace host::controls {

class ItemList {
public:
    struct Item {
        std::u16string text;
        ULONG_PTR data = 0;
    };

    explicit ItemList(bool sorted = false) : sorted_(sorted) {}
    void set_sorted(bool sorted) { sorted_ = sorted; }

    // Where the item went (sorted lists place it by its text; unsorted ones
    // at the end), or -1.
    int Add(std::u16string text);
    // At `index` (-1: the end), whether sorted or not.
    int Insert(int index, std::u16string text);
    bool Remove(int index);
    void Clear() { items_.clear(); }

    int count() const { return static_cast<int>(items_.size()); }
    bool Valid(int index) const { return index >= 0 && index < count(); }
    const Item* At(int index) const { return Valid(index) ? &items_[static_cast<size_t>(index)] : nullptr; }
    Item* At(int index) { return Valid(index) ? &items_[static_cast<size_t>(index)] : nullptr; }

    // The first item after `after` (-1: from the start), wrapping round, whose
    // text starts with (`exact`: equals) `text` without regard to case; -1
    // when none does.
    int Find(int after, const std::u16string& text, bool exact) const;

private:
    bool sorted_;
    std::vector<Item> items_;
};

// Copies an item's text to a caller's buffer (terminated); the length, or -1
// when there is no such item.
LRESULT CopyItemText(const ItemList& items, int index, LPARAM buffer);

// The answers list boxes and combo boxes share for one item: its text's
// length, its data value, or a new data value set (0); -1 when there is no
// such item (LB_ERR and CB_ERR alike).
LRESULT ItemTextLength(const ItemList& items, int index);
LRESULT ItemData(const ItemList& items, int index);
LRESULT SetItemData(ItemList& items, int index, LPARAM data);

}  // namespace host::controls
