// The host's one UTF-8 codec: the step decoder the platform's converters use,
// and the whole-text conversions of file names (strict) and the registry
// file (WTF-8, where an unpaired surrogate survives as the 3-byte form of its
// code point).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hosttext {

// One step of a UTF-8 decoder: the code point at the start of [p, end) and
// the bytes it takes. An invalid or truncated sequence gives valid = false
// and the length of its maximal valid prefix (at least 1), which becomes one
// U+FFFD, as Unicode recommends. Overlong forms and code points above
// U+10FFFF are invalid; so are surrogate code points unless allowed.
struct Utf8Step {
    char32_t code;
    size_t length;
    bool valid;
};
Utf8Step DecodeUtf8(const unsigned char* p, const unsigned char* end, bool allow_surrogates = false);

// Appends the 1- to 4-byte form of a code point.
void AppendUtf8(std::string& out, char32_t code);

// Strict conversions: nullopt for an unpaired surrogate or invalid UTF-8, so
// every text maps one to one.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);
// For text output: an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8Lossy(std::u16string_view text);

// WTF-8: any sequence of 16-bit units survives the trip.
std::string ToWtf8(std::u16string_view text);
void AppendWtf8(std::u16string_view text, std::string* out);
// False on malformed input (bad lead or continuation byte, overlong form,
// code point above U+10FFFF, truncated sequence).
bool FromWtf8(std::string_view text, std::u16string* out);

}  // namespace hosttext
