/*
 * Converts addresses between the stack's structure and dotted text. Both directions use the same
 * byte order, so a formatted address reads back unchanged: bytes 0 and 1 form the NAP, byte 2 the
 * UAP and bytes 3 to 5 the LAP.
 */
#include "device_address.h"

namespace {

int DigitValue(WCHAR c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return 0;
}

// The six bytes, most significant first; reading stops at the terminator.
void ReadGroups(LPCWSTR text, BYTE (&bytes)[6]) {
    bool ended = text == nullptr;
    for (int group = 0; group < 6; ++group) {
        int value = 0;
        for (int digit = 0; digit < 2; ++digit) {
            // Once `ended` is set the text is not indexed again, so a short text is not read past
            // its terminator. "1" gives 0x10 as the first byte and 0 for the rest.
            WCHAR c = ended ? 0 : text[group * 3 + digit];
            if (c == 0) ended = true;
            value = value * 16 + DigitValue(c);
        }
        bytes[group] = static_cast<BYTE>(value);
        if (!ended && text[group * 3 + 2] == 0) ended = true;
    }
}

}  // namespace

void FormatAddress(const BD_ADDR& address, LPWSTR text) {
    wsprintfW(text, u"%02x.%02x.%02x.%02x.%02x.%02x", (address.NAP >> 8) & 0xFF, address.NAP & 0xFF, address.UAP,
              (address.LAP >> 16) & 0xFF, (address.LAP >> 8) & 0xFF, address.LAP & 0xFF);
}

void ParseAddressText(BD_ADDR* address, LPCWSTR text) {
    BYTE bytes[6] = {};
    ReadGroups(text, bytes);
    address->NAP = static_cast<WORD>((bytes[0] << 8) | bytes[1]);
    address->UAP = bytes[2];
    address->LAP = (static_cast<DWORD>(bytes[3]) << 16) | (static_cast<DWORD>(bytes[4]) << 8) | bytes[5];
}
