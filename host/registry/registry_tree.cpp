/*
 * Looks up, creates and deletes keys and values in the registry tree. Names go through FoldName
 * before they reach a NamedList, so the index holds folded names while RegKey::name and
 * RegValue::name keep the caller's spelling. Path functions start at a shared KeyRef and go down
 * one element at a time. Deleted keys are flagged as well as unlinked, because a handle may still
 * own them through its own reference.
 */
#include "registry/registry_tree.h"

#include "registry/key_names.h"

namespace host::registry {
namespace {

struct HiveNames {
    Hive hive;
    std::u16string_view full;
    std::u16string_view brief;
};
// HiveName indexes this table with the enum value, so the rows must stay in the order of Hive.
constexpr HiveNames kHiveNames[] = {
    {Hive::kClassesRoot, u"HKEY_CLASSES_ROOT", u"HKCR"},
    {Hive::kCurrentUser, u"HKEY_CURRENT_USER", u"HKCU"},
    {Hive::kLocalMachine, u"HKEY_LOCAL_MACHINE", u"HKLM"},
    {Hive::kUsers, u"HKEY_USERS", u"HKU"},
};

// Flags the whole subtree, since a handle may name a key far below the one being removed. The
// recursion goes as deep as the tree, which CreateKey limits.
void MarkDeleted(RegKey& key) {
    key.deleted = true;
    for (const KeyRef& sub : key.subkeys) MarkDeleted(*sub);
}

}  // namespace

std::u16string_view HiveName(Hive hive) { return kHiveNames[static_cast<size_t>(hive)].full; }

// Leaves `*hive` untouched when no name matches.
bool HiveFromName(std::u16string_view name, Hive* hive) {
    std::u16string folded = FoldName(name);
    for (const HiveNames& h : kHiveNames) {
        if (folded == h.full || folded == h.brief) {
            *hive = h.hive;
            return true;
        }
    }
    return false;
}

RegKey* RegKey::FindSubkey(std::u16string_view name) {
    KeyRef* entry = subkeys.Find(FoldName(name));
    return entry ? entry->get() : nullptr;
}

RegValue* RegKey::FindValue(std::u16string_view name) { return values.Find(FoldName(name)); }

void RegKey::SetValue(std::u16string_view name, uint32_t type, std::vector<uint8_t> data) {
    std::u16string folded = FoldName(name);
    if (RegValue* value = values.Find(folded)) {
        value->type = type;
        value->data = std::move(data);
        return;
    }
    values.Append(std::move(folded), RegValue{std::u16string(name), type, std::move(data)});
}

bool RegKey::DeleteValue(std::u16string_view name) { return values.Erase(FoldName(name)); }

RegistryTree::RegistryTree() {
    for (const HiveNames& h : kHiveNames) {
        auto root = std::make_shared<RegKey>();
        root->name = std::u16string(h.full);
        roots_[static_cast<size_t>(h.hive)] = std::move(root);
    }
}

void RegistryTree::Abandon() {
    for (KeyRef& root : roots_) MarkDeleted(*root);
}

KeyRef FindKey(const KeyRef& from, const std::vector<std::u16string_view>& path) {
    KeyRef key = from;
    for (std::u16string_view element : path) {
        KeyRef* entry = key->subkeys.Find(FoldName(element));
        if (entry == nullptr) return nullptr;
        key = *entry;
    }
    return key;
}

KeyRef CreateKey(const KeyRef& from, const std::vector<std::u16string_view>& path, bool* created) {
    // Checked before the loop so that a refused path leaves no partial chain behind. With a limit
    // of 512, two elements below a key at depth 510 pass and three are refused.
    if (from->depth + path.size() > kMaxKeyDepth) return nullptr;
    KeyRef key = from;
    bool made = false;
    for (std::u16string_view element : path) {
        std::u16string folded = FoldName(element);
        KeyRef* entry = key->subkeys.Find(folded);
        // Overwritten on each round, so the value left at the end speaks for the last element; an
        // empty path leaves it false.
        made = entry == nullptr;
        if (made) {
            auto sub = std::make_shared<RegKey>();
            sub->name = std::u16string(element);
            sub->depth = key->depth + 1;
            // The reference points into the parent's vector and holds until the next Append there;
            // it is copied into `key` before that.
            entry = &key->subkeys.Append(std::move(folded), std::move(sub));
        }
        key = *entry;
    }
    if (created) *created = made;
    return key;
}

bool DeleteKey(const KeyRef& from, const std::vector<std::u16string_view>& path) {
    // An empty path would mean `from` itself, whose parent is not known here.
    if (path.empty()) return false;
    std::vector<std::u16string_view> parent_path(path.begin(), path.end() - 1);
    KeyRef parent = FindKey(from, parent_path);
    if (!parent) return false;
    std::u16string folded = FoldName(path.back());
    KeyRef* entry = parent->subkeys.Find(folded);
    if (entry == nullptr) return false;
    // Must come before Erase, which destroys the list's reference that `entry` points to.
    MarkDeleted(**entry);
    parent->subkeys.Erase(folded);
    return true;
}

}  // namespace host::registry
