// What programs write with OutputDebugStringW, kept for tests to read.
#pragma once

#include <string>

namespace host {

// Everything written since the last clear (the newest megabyte of it).
std::u16string CapturedDebugOutput();
void ClearDebugOutput();

}  // namespace host
