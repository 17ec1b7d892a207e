/*
 * Copies payload data into the caller's own buffers and checks that address texts have the
 * expected length and shape. Callers get a plain true or false and should use the output only
 * after true.
 */
#include "payloads.h"

#include <string.h>

namespace {

constexpr size_t kAddressLength = 17;

bool IsHexDigit(WCHAR c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

bool IsAddressText(LPCWSTR text) {
    // Looks at 18 characters at most, enough to tell a 17-character text from a longer one.
    if (text == nullptr || wcsnlen(text, kAddressLength + 1) != kAddressLength) return false;
    for (size_t i = 0; i < kAddressLength; ++i) {
        // Offsets 2, 5, 8, 11 and 14 hold the dots.
        bool separator = i % 3 == 2;
        if (separator ? text[i] != '.' : !IsHexDigit(text[i])) return false;
    }
    return true;
}

bool ReadPayloadAddress(const void* data, DWORD size, WCHAR (&address)[PEERVIEW_ADDRESS_CHARS]) {
    memset(address, 0, sizeof(address));
    if (data == nullptr) return false;
    // An odd last byte is dropped: 35 bytes give 17 characters, which leaves an address no room
    // for its terminator.
    size_t chars = size / sizeof(WCHAR);
    if (chars > PEERVIEW_ADDRESS_CHARS) chars = PEERVIEW_ADDRESS_CHARS;
    memcpy(address, data, chars * sizeof(WCHAR));        // the payload need not be aligned
    if (wcsnlen(address, chars) >= chars) return false;  // no terminator within the payload
    return IsAddressText(address);
}

bool ReadFavoriteChange(const void* data, DWORD size, FavoriteChangedData* change) {
    if (data == nullptr || size < sizeof(FavoriteChangedData)) return false;
    memcpy(change, data, sizeof(FavoriteChangedData));
    return true;
}

bool IsAddressField(const WCHAR (&field)[PEERVIEW_ADDRESS_CHARS]) {
    return wcsnlen(field, PEERVIEW_ADDRESS_CHARS) < PEERVIEW_ADDRESS_CHARS && IsAddressText(field);
}
