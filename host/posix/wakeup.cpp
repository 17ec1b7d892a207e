/*
 * Wraps an eventfd counter: Signal adds one, and a single read in Drain takes the whole sum and
 * resets it.
 */
#include "posix/wakeup.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace host::posix {

Wakeup::Wakeup() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

void Wakeup::Signal() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd_.Get(), &one, sizeof one);
}

bool Wakeup::Drain() {
    uint64_t count = 0;
    return ::read(fd_.Get(), &count, sizeof count) == sizeof count;
}

}  // namespace host::posix
