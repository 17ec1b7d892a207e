/*
 * Tries a read or write once and reports at once how it went, repeating it only after a signal.
 * kWouldBlock is kept apart from -1 so that a caller can poll and try again.
 */
#include "posix/io.h"

#include <unistd.h>

#include <cerrno>

namespace host::posix {

long ReadNow(int fd, void* data, size_t size) {
    for (;;) {
        ssize_t n = ::read(fd, data, size);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : -1;
    }
}

long WriteNow(int fd, const void* data, size_t size) {
    for (;;) {
        ssize_t n = ::write(fd, data, size);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : -1;
    }
}

}  // namespace host::posix
