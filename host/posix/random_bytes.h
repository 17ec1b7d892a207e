// Random bytes from the kernel's generator, for nonces and made-up addresses.
#pragma once

#include <cstddef>

namespace host::posix {

// Fills up to `size` bytes: how many it filled (fewer only when the
// generator fails).
size_t RandomBytes(void* data, size_t size);

}  // namespace host::posix
