// UTF-8 for the OBEX programs: the encoder of the folder-listing entries and
// the decoder of the folder-listing reader and the vCard lexer.
//
// The encoder writes each UTF-16 unit on its own (1, 2 or 3 bytes; a
// surrogate unit also as 3 bytes), so every unit survives a round trip
// through the decoder. The decoder reads 1-, 2- and 3-byte sequences; a lead
// byte 0xF0 or above, a stray continuation byte, a bad continuation or a
// sequence cut short by the byte count ends the decoding, keeping the units
// decoded before it.
#pragma once

#include <windows.h>

// Encodes NUL-terminated `text` into `out`, which is first filled with
// `size` zero bytes; a character is written only when it fits with room
// for the terminator. Answers the bytes the whole encoding needs plus 1 (for
// the NUL); (null, 0, text) only measures.
extern "C" int UnicodeToUtf8(char* out, int size, const WCHAR* text);

// Decodes at most `count` bytes (0: up to the first NUL byte) into at most
// `capacity` units. A NUL unit follows when units + 1 < capacity; answers
// units + 1 then, otherwise the units written.
extern "C" int Utf8ToUnicode(WCHAR* out, int capacity, const char* bytes, int count);
