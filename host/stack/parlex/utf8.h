// UTF-8 text on the wire (device and service names) and UTF-16 for callers.
#pragma once

#include <windows.h>

#include <string>

namespace parlex {

// Ill-formed sequences become U+FFFD; a NUL ends the text.
std::u16string Utf8ToWide(const BYTE* pb, size_t cb);
// Unpaired surrogates become U+FFFD.
std::string WideToUtf8(LPCWSTR psz, size_t cch);
// Copies at most cch - 1 characters and a terminator; returns the characters copied.
DWORD CopyText(const std::u16string& text, LPWSTR psz, DWORD cch);

}  // namespace parlex
