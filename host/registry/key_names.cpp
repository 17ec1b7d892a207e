#include "registry/key_names.h"

namespace host::registry {
namespace {

// Upper-case partner of a lower-case letter; other characters map to themselves.
char16_t FoldChar(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);  // Latin-1
    if (c == 0xFF) return 0x178;
    // Latin Extended-A: pairs (upper, lower) start on even code points in
    // these two runs and on odd ones in the other two.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? static_cast<char16_t>(c - 1) : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : static_cast<char16_t>(c - 1);
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return static_cast<char16_t>(c - 0x20);  // Greek
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);                // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
    // Cyrillic pairs (upper even, lower odd), folded as device file names are.
    if ((c >= 0x461 && c <= 0x481) || (c >= 0x48B && c <= 0x4BF)) return (c & 1) ? static_cast<char16_t>(c - 1) : c;
    return c;
}

bool HasControlChar(std::u16string_view name) {
    for (char16_t c : name) {
        if (c < 0x20) return true;
    }
    return false;
}

}  // namespace

std::u16string FoldName(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded) c = FoldChar(c);
    return folded;
}

bool IsValidKeyName(std::u16string_view name) {
    return !name.empty() && name.size() <= kMaxKeyNameChars && name.find(u'\\') == name.npos && !HasControlChar(name);
}

bool IsValidValueName(std::u16string_view name) { return name.size() <= kMaxValueNameChars && !HasControlChar(name); }

bool SplitKeyPath(std::u16string_view path, std::vector<std::u16string_view>* elements) {
    elements->clear();
    if (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
    if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
    while (!path.empty()) {
        size_t cut = path.find(u'\\');
        std::u16string_view element = path.substr(0, cut);
        if (!IsValidKeyName(element)) return false;
        elements->push_back(element);
        if (cut == path.npos) break;
        path.remove_prefix(cut + 1);
        if (path.empty()) return false;  // "a\\" after trimming one: an empty element
    }
    return true;
}

}  // namespace host::registry
