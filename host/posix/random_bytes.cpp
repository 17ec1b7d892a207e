/*
 * Fills a buffer from getrandom, which may deliver less than asked, so the loop goes on behind the
 * bytes already there.
 */
#include "posix/random_bytes.h"

#include <sys/random.h>

#include <cstdint>

namespace host::posix {

size_t RandomBytes(void* data, size_t size) {
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::getrandom(static_cast<uint8_t*>(data) + got, size - got, 0);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

}  // namespace host::posix
