// Address texts as the device window shows and stores them: six two-digit
// hexadecimal groups separated by dots, most significant first
// ("00.01.02.03.04.05"), and the stack's address structure.
#pragma once

#include <windows.h>

#include "parlex_address.h"

constexpr int kAddressTextChars = 18;  // 17 characters and the terminator

// Writes the address text of `address` into `text` (at least 18 characters).
void FormatAddress(const BD_ADDR& address, LPWSTR text);
// Reads an address text by position: the groups at characters 0, 3, 6, 9,
// 12 and 15; a character that is not a hexadecimal digit counts as 0, and
// a text that ends early leaves the rest 0.
void ParseAddressText(BD_ADDR* address, LPCWSTR text);
