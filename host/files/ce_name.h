// Names on the device's file system: the characters a name may hold, the
// case-insensitive comparison the platform uses, wildcard matching, and the
// conversion between 16-bit names and the host's UTF-8 names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace host::files {

// Longest name of one path component, in 16-bit units.
inline constexpr size_t kMaxComponent = 255;

// Names convert strictly (every name maps one to one); text output is lossy.
using hosttext::Utf16ToUtf8;
using hosttext::Utf16ToUtf8Lossy;
using hosttext::Utf8ToUtf16;

// Upper-case form of one unit, for case-insensitive comparison (Latin,
// Greek and Cyrillic letters of the Basic Multilingual Plane).
char16_t FoldCase(char16_t c);
bool NamesEqualNoCase(std::u16string_view a, std::u16string_view b);
// Orders names case-insensitively, then by units, so a listing is stable.
bool NameLess(std::u16string_view a, std::u16string_view b);

// A character allowed in a file or folder name; the wildcards '*' and '?'
// only when `wildcards` is set.
bool IsNameChar(char16_t c, bool wildcards);
// A whole name the device can show: allowed characters, not "." or "..",
// not empty, not too long.
bool IsValidName(std::u16string_view name);
bool HasWildcard(std::u16string_view name);

// Case-insensitive match of '*' (any run) and '?' (one unit). A pattern
// ending in ".*" also matches the name without an extension, so "*.*"
// matches every name, as on the platform.
bool MatchesPattern(std::u16string_view pattern, std::u16string_view name);

}  // namespace host::files
