// Address texts and registry values for the device pick.
#include "obapp_pick.h"

namespace {

constexpr size_t kAddressLength = 17;

int HexValue(WCHAR c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

// "00.11.22.33.44.55" gives nap 0x0011, uap 0x22 and lap 0x334455. The address is written only
// after all six groups have passed, so a refused text leaves it as it was.
extern "C" BOOL ParseBdAddress(const WCHAR* text, ObexBdAddress* address) {
    if (text == nullptr || address == nullptr || wcslen(text) != kAddressLength) return FALSE;
    BYTE groups[6];
    for (size_t group = 0; group < 6; ++group) {
        const WCHAR* at = text + group * 3;
        const int high = HexValue(at[0]), low = HexValue(at[1]);
        // The sixth group is followed by the terminator, so no dot is asked for there.
        if (high < 0 || low < 0 || (group < 5 && at[2] != u'.')) return FALSE;
        groups[group] = static_cast<BYTE>(high << 4 | low);
    }
    address->nap = static_cast<WORD>(groups[0] << 8 | groups[1]);
    address->uap = groups[2];
    address->lap = static_cast<DWORD>(groups[3]) << 16 | static_cast<DWORD>(groups[4]) << 8 | groups[5];
    return TRUE;
}

extern "C" BOOL ReadRegValue(HKEY key, const WCHAR* valueName, BYTE* buffer, DWORD bufferSize) {
    DWORD type = 0;
    // The registry overwrites this copy, so callers learn only success or failure; a value larger
    // than the buffer counts as failure.
    DWORD size = bufferSize;
    return RegQueryValueExW(key, valueName, nullptr, &type, buffer, &size) == ERROR_SUCCESS;
}
