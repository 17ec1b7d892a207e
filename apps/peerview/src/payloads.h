// Reading what other programs put in a WM_COPYDATA payload. Nothing is
// trusted: sizes are checked, texts must end within their field and the
// payload, and an address must have the address shape before it names a
// registry key.
#pragma once

#include <windows.h>

#include "peerview_messages.h"

// Whether `text` is "xx.xx.xx.xx.xx.xx" with hexadecimal pairs (either case).
bool IsAddressText(LPCWSTR text);
// The one address text of a payload of `size` bytes (codes 1 and 2) into
// `address`: true when it ends within the payload and is an address.
bool ReadPayloadAddress(const void* data, DWORD size, WCHAR (&address)[PEERVIEW_ADDRESS_CHARS]);
// The record of code 0: false when the payload is shorter than one.
bool ReadFavoriteChange(const void* data, DWORD size, FavoriteChangedData* change);
// One address field of a FavoriteChangedData: true when it ends within the
// field and is an address.
bool IsAddressField(const WCHAR (&field)[PEERVIEW_ADDRESS_CHARS]);
