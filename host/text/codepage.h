// Code page 1252, shared by the converters and the formatter (narrow text
// in wide formats is code page 1252).
#pragma once

#include <windows.h>

#include <optional>

namespace hosttext {

constexpr UINT kAnsiCodePage = 1252;

WCHAR Cp1252ToUnicode(unsigned char b);
// The byte that shows c in code page 1252, if any.
std::optional<unsigned char> UnicodeToCp1252(WCHAR c);

}  // namespace hosttext
