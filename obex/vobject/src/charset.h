// Value text between UTF-16 and the bytes of a card: code page 1252, or
// UTF-8 for properties marked CHARSET=UTF-8.
#pragma once

#include <windows.h>

#include <string>

namespace vobject {

// A new wide string (malloc, freed with deleteStr) from NUL-terminated
// bytes. Bytes labelled UTF-8 that are not valid UTF-8 are read through the
// code page instead, so no byte a sender wrote is lost.
WCHAR* DecodeText(const char* bytes, bool utf8);
// The same for n bytes that hold no NUL.
WCHAR* DecodeText(const char* bytes, size_t n, bool utf8);
// n bytes in the code page into room for n + 1 units, NUL-terminated.
void DecodeCodePageInto(const char* bytes, size_t n, WCHAR* wide);

// The bytes of a wide string. In code page 1252 a unit without a one-byte
// form is dropped; in UTF-8 every character is kept (surrogate pairs as one
// 4-byte sequence).
std::string EncodeText(const WCHAR* text, bool utf8);

// The code page byte of one unit; false when it has no one-byte form.
bool CodePageByte(WCHAR unit, char* byte);

}  // namespace vobject
