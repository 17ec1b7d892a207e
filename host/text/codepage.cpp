// Code page 1252 tables.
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

}  // namespace hosttext
