// Reads and writes on non-blocking descriptors that never wait: a signal
// that interrupts one is retried, a full or empty descriptor is reported.
#pragma once

#include <cstddef>

namespace host::posix {

// Neither error nor progress: the descriptor would have to wait.
constexpr long kWouldBlock = -2;

// Bytes read (>0), 0 at the end of the stream, kWouldBlock, or -1 on an error.
long ReadNow(int fd, void* data, size_t size);
// Bytes written (>=0), kWouldBlock, or -1 on an error.
long WriteNow(int fd, const void* data, size_t size);

}  // namespace host::posix
