// Helpers for the 16-bit text tests: readable trace labels for WCHAR text,
// and dates.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

namespace hosttext_test {

// Shows 16-bit text in failure messages (ASCII as is, others as \uXXXX).
inline std::string Show(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
            out += hex;
        }
    }
    return out;
}

// A date and time; its day of the week deliberately wrong, since the
// formats compute it from the date.
inline SYSTEMTIME At(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0) {
    SYSTEMTIME t{};
    t.wYear = y;
    t.wMonth = mo;
    t.wDay = d;
    t.wHour = h;
    t.wMinute = mi;
    t.wSecond = s;
    t.wDayOfWeek = 6;
    return t;
}

}  // namespace hosttext_test
