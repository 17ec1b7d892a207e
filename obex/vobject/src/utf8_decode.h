// UTF-8 to UTF-16 for values marked CHARSET=UTF-8.
#pragma once

#include <windows.h>

namespace vobject {

// Decodes up to count bytes (stopping at a NUL byte) into at most capacity
// units: 1-, 2- and 3-byte sequences; a 4-byte lead, a stray continuation
// byte or a bad or cut sequence ends the decoding, keeping the units before
// it. Never reads past count bytes. Returns the units written (no NUL).
size_t DecodeUtf8(WCHAR* out, size_t capacity, const char* bytes, size_t count);

}  // namespace vobject
