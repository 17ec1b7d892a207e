/*
 * Hands the caller's array straight to poll without copying, so the seen events land in the
 * caller's own entries.
 */
#include "posix/poll_set.h"

#include <poll.h>

#include <cerrno>
#include <vector>

namespace host::posix {

static_assert(kPollIn == POLLIN && kPollOut == POLLOUT && kPollError == POLLERR && kPollHangUp == POLLHUP);
// The cast in Poll relies on both structs having the same size and field offsets.
static_assert(sizeof(PollFd) == sizeof(pollfd) && offsetof(PollFd, fd) == offsetof(pollfd, fd) &&
              offsetof(PollFd, events) == offsetof(pollfd, events) &&
              offsetof(PollFd, revents) == offsetof(pollfd, revents));

int Poll(PollFd* fds, size_t count, int timeoutMs) {
    int ready = ::poll(reinterpret_cast<pollfd*>(fds), count, timeoutMs);
    if (ready < 0) return errno == EINTR ? 0 : -1;
    return ready;
}

}  // namespace host::posix
