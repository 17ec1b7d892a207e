/*
 * Converts device addresses between text, registry-style keys and a 48-bit number. Both parsers
 * share one digit reader, which differs only in the distance between byte pairs, and the key form
 * is derived from the formatted text.
 */
#include "air/address_text.h"

#include <cstdio>

namespace host::air {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Six bytes, most significant first, to an address.
CBdAddress FromBigEndian(const int (&b)[6]) {
    // For 00:0A:3B:12:34:56 the NAP is 0x000A, the UAP 0x3B and the LAP 0x123456.
    return CBdAddress(static_cast<DWORD>((b[3] << 16) | (b[4] << 8) | b[5]), static_cast<BYTE>(b[2]),
                      static_cast<WORD>((b[0] << 8) | b[1]));
}

// The caller must have checked the length, 17 for stride 3 or 12 for stride 2. The address is
// written only on success.
bool ParseDigits(const std::string& text, size_t stride, CBdAddress* address) {
    int b[6];
    for (size_t i = 0; i < 6; ++i) {
        size_t at = i * stride;
        int hi = HexDigit(text[at]), lo = HexDigit(text[at + 1]);
        if (hi < 0 || lo < 0) return false;
        // No separator follows the sixth pair, so i < 5 keeps the check inside the text.
        if (stride == 3 && i < 5 && text[at + 2] != ':' && text[at + 2] != '.' && text[at + 2] != '-') return false;
        b[i] = hi * 16 + lo;
    }
    *address = FromBigEndian(b);
    return true;
}

}  // namespace

bool ParseAddress(const std::string& text, CBdAddress* address) {
    if (text.size() == 17) return ParseDigits(text, 3, address);
    return ParseAddressKey(text, address);
}

bool ParseAddressKey(const std::string& text, CBdAddress* address) {
    return text.size() == 12 && ParseDigits(text, 2, address);
}

std::string FormatAddress(const CBdAddress& address) {
    char text[18];
    std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", address.GetNap() >> 8, address.GetNap() & 0xFF,
                  address.GetUap(), (address.GetLap() >> 16) & 0xFF, (address.GetLap() >> 8) & 0xFF,
                  address.GetLap() & 0xFF);
    return text;
}

std::string AddressKey(const CBdAddress& address) {
    std::string text = FormatAddress(address), key;
    for (char c : text)
        if (c != ':') key += c;
    return key;
}

ULONGLONG AddressValue(const CBdAddress& address) {
    // NAP fills bits 32 to 47, UAP bits 24 to 31 and LAP the rest, giving 0x000A3B123456 for the
    // address above.
    return (static_cast<ULONGLONG>(address.GetNap()) << 32) | (static_cast<ULONGLONG>(address.GetUap()) << 24) |
           address.GetLap();
}

}  // namespace host::air
