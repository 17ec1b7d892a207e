// Byte helpers for tests of the library: hex text, patterns and the
// big-endian UTF-16 of names. They need nothing of the library itself, so
// tests that load its modules use them too.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace obex_test {

using Bytes = std::vector<BYTE>;

// "82 00 03 | 49 00 03": hex pairs; spaces and '|' only separate.
Bytes Hex(const char* text);
std::string ToHex(const Bytes& bytes);
Bytes Concat(std::initializer_list<Bytes> parts);
Bytes Pattern(size_t n, BYTE seed = 1);  // n distinct-looking bytes
Bytes Utf16Be(const char* ascii);        // with its terminating NUL

}  // namespace obex_test
