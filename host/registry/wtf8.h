// UTF-16 <-> 8-bit text for the registry file. Well-formed text is plain
// UTF-8; an unpaired surrogate (legal in a 16-bit registry name or string)
// is written as the 3-byte form of its code point (WTF-8), so any sequence
// of 16-bit units survives the trip through the file.
#pragma once

#include <string>
#include <string_view>

namespace host::registry {

std::string ToWtf8(std::u16string_view text);
void AppendWtf8(std::u16string_view text, std::string* out);
// False on malformed input (bad lead or continuation byte, overlong form,
// code point above U+10FFFF, truncated sequence).
bool FromWtf8(std::string_view text, std::u16string* out);

}  // namespace host::registry
