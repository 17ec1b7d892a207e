// Address ranges reserved in this process that nothing may touch: any
// access faults. The range is never released, so an address into it never
// comes to mean other memory.
#pragma once

#include <cstddef>

namespace host::posix {

// At least `size` bytes (whole pages, one at least), or null when the
// process has no room.
void* ReserveInaccessibleRange(size_t size);

}  // namespace host::posix
