// The files of the device image: what a fresh device holds in ROM besides
// its folders (the shell's programs and sounds that programs look for).
#pragma once

#include <windows.h>

namespace host::files {

// Puts every image file that is missing into the folders under `root_fd`
// (the folders exist), marked as ROM. ERROR_SUCCESS or why not.
DWORD PlaceRomFiles(int root_fd);

}  // namespace host::files
