// Shared pieces of the client and server layers: string-table texts that
// are safe to pass as report formats, and the Name header of a text.
#pragma once

#include <windows.h>

#include "obapp.h"

namespace obapp {

// The program's text `id`; "" when its table lacks it, so a report never
// formats from null.
const WCHAR* Text(UINT id);
// Builds a Name header of `text` (UTF-16 big-endian with its terminator);
// 0 when the text is over 127 characters or the header does not fit.
BYTE BuildName(ObexAppRecord* record, const WCHAR* text);
// Whether `text` is null or empty.
inline bool IsEmpty(const WCHAR* text) { return text == nullptr || text[0] == 0; }

}  // namespace obapp
