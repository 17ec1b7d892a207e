// Lobcast's command line: the check every start makes, and the arguments of
// the push to an address ("-f:" path, "-bd:" address).
#pragma once

#include <windows.h>

#include <stddef.h>

// The line and its push arguments' buffers, in UTF-16 units with the terminator.
constexpr size_t kCommandLineUnits = 256;
constexpr size_t kPathUnits = 256;
constexpr size_t kAddressUnits = 24;

// Checks the whole line: blanks between switches; each switch '-' or '/'
// and a letter; 'f' takes the rest of the line, 'p' and 'x' nothing more.
// A line of 256 units or more is refused. FALSE with the reason in `error`
// (`errorUnits` units with the terminator).
BOOL LcParseCommandLine(const WCHAR* line, WCHAR* error, size_t errorUnits);
// One switch at `at` (its '-' or '/'); advances `at` past what it takes.
BOOL LcParseSwitch(const WCHAR** at, WCHAR* error, size_t errorUnits);

// The "-f:" path (after its opening quote, to the next quote) and the
// "-bd:" address (after its opening quote, to the first quote, blank or
// comma). A part missing leaves its buffer empty. FALSE when a part does not
// fit its buffer (both buffers are then empty).
BOOL LcParsePushArgs(const WCHAR* line, WCHAR* path, size_t pathUnits, WCHAR* address, size_t addressUnits);
