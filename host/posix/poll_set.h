// Waiting for several descriptors at once (poll), in the host's own terms.
#pragma once

#include <cstddef>

namespace host::posix {

// Events asked for and seen.
enum PollEvent : short {
    kPollIn = 0x001,
    kPollOut = 0x004,
    kPollError = 0x008,
    kPollHangUp = 0x010,
};

struct PollFd {
    int fd = -1;
    short events = 0;
    short revents = 0;  // set by Poll
};

// Waits up to timeoutMs (-1: without end) for an event on any of the
// descriptors: how many have one, 0 after the time-out or an interrupting
// signal, -1 when polling fails.
int Poll(PollFd* fds, size_t count, int timeoutMs);

}  // namespace host::posix
