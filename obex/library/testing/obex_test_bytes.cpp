/*
 * Turns readable test data into packet bytes and back, so that tests can write expected packets as
 * text and compare them; no function here keeps state between calls.
 */
#include "obex_test_bytes.h"

#include <cctype>

namespace obex_test {

Bytes Hex(const char* text) {
    Bytes out;
    int nibbles = 0;
    BYTE value = 0;
    for (const char* p = text; *p; ++p) {
        if (!isxdigit(static_cast<unsigned char>(*p))) continue;
        const int digit = isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (tolower(*p) - 'a' + 10);
        value = static_cast<BYTE>((value << 4) | digit);
        // A byte is stored at its second digit, so an unpaired last digit is dropped.
        if (++nibbles == 2) {
            out.push_back(value);
            nibbles = 0;
            value = 0;
        }
    }
    return out;
}

std::string ToHex(const Bytes& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (BYTE b : bytes) {
        if (!out.empty()) out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Pattern(size_t n, BYTE seed) {
    Bytes out(n);
    // i * 7 alone repeats after 256 bytes; i >> 8 moves the next block on by one. With seed 1,
    // byte 0 is 1 and byte 256 is 2.
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<BYTE>(seed + i * 7 + (i >> 8));
    return out;
}

Bytes Utf16Be(const char* ascii) {
    Bytes out;
    for (const char* p = ascii;; ++p) {
        out.push_back(0);
        out.push_back(static_cast<BYTE>(*p));
        // The test comes after the push, so the terminator goes out as 00 00.
        if (!*p) break;
    }
    return out;
}

}  // namespace obex_test
