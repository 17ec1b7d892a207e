// Peerstore's one piece of state: its module instance, through which it
// reads its own string table.
#pragma once

#include <windows.h>

namespace peerstore {

HINSTANCE ModuleInstance();

}  // namespace peerstore
