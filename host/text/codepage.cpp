// Code page 1252 tables and the UTF-8 step decoder.
#include "text/codepage.h"

#include <algorithm>
#include <array>

namespace hosttext {
namespace {

// Bytes 0x80-0x9F of code page 1252. The five bytes the page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their own value, as the
// platform maps them.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

}  // namespace

WCHAR Cp1252ToUnicode(unsigned char b) {
    return (b >= 0x80 && b <= 0x9F) ? kHighControls[b - 0x80] : static_cast<WCHAR>(b);
}

std::optional<unsigned char> UnicodeToCp1252(WCHAR c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
    auto it = std::find(std::begin(kHighControls), std::end(kHighControls), c);
    if (it == std::end(kHighControls)) return std::nullopt;
    return static_cast<unsigned char>(0x80 + (it - std::begin(kHighControls)));
}

Utf8Step DecodeUtf8(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = p[0];
    if (lead < 0x80) return {lead, 1, true};
    // Continuation count and the allowed range of the second byte (which
    // excludes overlong forms, surrogates and code points above U+10FFFF).
    size_t more;
    unsigned char low = 0x80, high = 0xBF;
    char32_t code;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {0xFFFD, 1, false};
    }
    size_t n = 1;
    for (; n <= more; ++n) {
        if (p + n >= end) return {0xFFFD, n, false};
        const unsigned char b = p[n];
        if (b < low || b > high) return {0xFFFD, n, false};
        low = 0x80;
        high = 0xBF;
        code = (code << 6) | (b & 0x3F);
    }
    return {code, n, true};
}

}  // namespace hosttext
