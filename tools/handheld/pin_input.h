// The PIN of a pairing, as the air commands take it: "-" on the command
// line, the PIN itself on standard input (asked for at a terminal), so it
// never shows in the process list.
#pragma once

#include <string>

namespace handheld {

// False (after saying what is wrong, with `usage`) when `given` is not "-"
// or standard input holds no PIN.
bool ReadPin(const std::string& given, const char* usage, std::string* pin);

}  // namespace handheld
