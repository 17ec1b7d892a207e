// Peerstore's own strings, read from its string table through its module
// instance.
#pragma once

#include <windows.h>

#include <stddef.h>

namespace peerstore {

// Copies string `id` into `out` (`chars` with the terminator), cut to fit;
// empty when the string is missing or the module instance is not known.
void LoadModuleString(UINT id, LPWSTR out, size_t chars);

}  // namespace peerstore
