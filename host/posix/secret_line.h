// A secret line (a PIN) from standard input: typed at the terminal without
// being echoed, or the first line of whatever standard input is. It never
// travels on a command line, which every user of the machine can read.
#pragma once

#include <string>

namespace host::posix {

// The first line of standard input, without its line end (at most 256
// bytes). On a terminal, `prompt` goes to standard error first and what is
// typed is not shown. False at the end of input before any line.
bool ReadSecretLine(const char* prompt, std::string* line);

}  // namespace host::posix
