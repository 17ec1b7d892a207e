// A window's class name in lower case, for the layout checks.
#pragma once

#include <windows.h>

#include <cctype>
#include <string>

#include "host_testing/text.h"

namespace host_testing {

inline std::string LowerClassName(HWND hwnd) {
    WCHAR name[32] = {};
    GetClassNameW(hwnd, name, 32);
    std::string text = Narrow(name);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace host_testing
