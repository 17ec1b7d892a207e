// Helpers for the 16-bit text tests: readable trace labels for WCHAR text.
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

}  // namespace hosttext_test
