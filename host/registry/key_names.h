// Names in the registry: case folding, limits and key paths.
//
// Names compare case-insensitively (simple upper-case folding of Latin,
// Greek and Cyrillic letters) and keep the case they were created with.
// Control characters (U+0001..U+001F) are refused in key and value names:
// the registry file is line-based text and could not hold them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host::registry {

inline constexpr size_t kMaxKeyNameChars = 255;  // one element of a key path
inline constexpr size_t kMaxValueNameChars = 16383;
inline constexpr size_t kMaxValueDataBytes = 4u << 20;
inline constexpr size_t kMaxKeyDepth = 512;  // levels below a hive's root

// The form two names are compared in: equal folded names are the same name.
std::u16string FoldName(std::u16string_view name);

bool IsValidKeyName(std::u16string_view name);
bool IsValidValueName(std::u16string_view name);

// Splits "a\b\c" into its elements. One leading and one trailing "\" are
// ignored; an empty path gives no elements. Returns false for an empty
// element ("a\\b") or an invalid key name.
bool SplitKeyPath(std::u16string_view path, std::vector<std::u16string_view>* elements);

}  // namespace host::registry
