// Code page 1252 and UTF-8 codecs shared by the converters and the
// formatter (narrow text in wide formats is code page 1252).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace hosttext {

constexpr UINT kAnsiCodePage = 1252;

WCHAR Cp1252ToUnicode(unsigned char b);
// The byte that shows c in code page 1252, if any.
std::optional<unsigned char> UnicodeToCp1252(WCHAR c);

// One step of a UTF-8 decoder: the code point at the start of [p, end) and
// the bytes it takes. An invalid or truncated sequence gives valid = false
// and the length of its maximal valid prefix (at least 1), which becomes one
// U+FFFD, as Unicode recommends.
struct Utf8Step {
    char32_t code;
    size_t length;
    bool valid;
};
Utf8Step DecodeUtf8(const unsigned char* p, const unsigned char* end);

}  // namespace hosttext
