// The registry in memory: four hives of keys holding values, both kept in
// creation order (the order enumeration reports) with a case-insensitive
// index. Not thread-safe by itself; the store guards it with its lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace host::registry {

enum class Hive { kClassesRoot, kCurrentUser, kLocalMachine, kUsers };
inline constexpr size_t kHiveCount = 4;

// The hive's name as .reg files write it ("HKEY_LOCAL_MACHINE").
std::u16string_view HiveName(Hive hive);
// Finds a hive by its full or short name ("HKEY_LOCAL_MACHINE", "HKLM"),
// ignoring case.
bool HiveFromName(std::u16string_view name, Hive* hive);

// Items in insertion order, found by their folded name.
template <typename T>
class NamedList {
public:
    size_t size() const { return items_.size(); }
    T& at(size_t i) { return items_[i]; }
    const T& at(size_t i) const { return items_[i]; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    T* Find(std::u16string_view folded) {
        auto it = index_.find(std::u16string(folded));
        return it == index_.end() ? nullptr : &items_[it->second];
    }
    T& Append(std::u16string folded, T item) {
        index_.emplace(std::move(folded), items_.size());
        items_.push_back(std::move(item));
        return items_.back();
    }
    // Removes the item; later items move up one place.
    bool Erase(std::u16string_view folded) {
        auto it = index_.find(std::u16string(folded));
        if (it == index_.end()) return false;
        size_t pos = it->second;
        index_.erase(it);
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(pos));
        for (auto& [name, i] : index_) {
            if (i > pos) --i;
        }
        return true;
    }

private:
    std::vector<T> items_;
    std::unordered_map<std::u16string, size_t> index_;
};

struct RegValue {
    std::u16string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

struct RegKey;
using KeyRef = std::shared_ptr<RegKey>;

struct RegKey {
    std::u16string name;
    size_t depth = 0;      // 0 for a hive's root
    bool deleted = false;  // removed from the tree while a handle still names it
    NamedList<KeyRef> subkeys;
    NamedList<RegValue> values;

    RegKey* FindSubkey(std::u16string_view name);
    RegValue* FindValue(std::u16string_view name);
    // Sets a value; an existing value keeps its place and the case of its name.
    void SetValue(std::u16string_view name, uint32_t type, std::vector<uint8_t> data);
    bool DeleteValue(std::u16string_view name);
};

class RegistryTree {
public:
    RegistryTree();
    RegKey& Root(Hive hive) { return *roots_[static_cast<size_t>(hive)]; }
    const RegKey& Root(Hive hive) const { return *roots_[static_cast<size_t>(hive)]; }
    const KeyRef& RootRef(Hive hive) const { return roots_[static_cast<size_t>(hive)]; }

    // Marks every key deleted, so that handles still naming them see it.
    void Abandon();

private:
    std::array<KeyRef, kHiveCount> roots_;
};

// The key at `path` below `from`, or null.
KeyRef FindKey(const KeyRef& from, const std::vector<std::u16string_view>& path);
// The key at `path` below `from`, creating it and every missing key above
// it; `*created` tells whether the last element was new. Null when the key
// would lie deeper than kMaxKeyDepth.
KeyRef CreateKey(const KeyRef& from, const std::vector<std::u16string_view>& path, bool* created);
// Removes the key at `path` (at least one element) with all its subkeys.
bool DeleteKey(const KeyRef& from, const std::vector<std::u16string_view>& path);

}  // namespace host::registry
