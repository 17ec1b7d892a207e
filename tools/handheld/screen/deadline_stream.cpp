/*
 * Carries one connection's bytes for the HTTP library, polling the socket before each transfer.
 * Reads are served from a buffer whose unread part runs from begin_ to end_, and go to the socket
 * only when that part is empty. They share one absolute deadline, while each write gets its own
 * full timeout. The stream does not close the socket; that stays with its creator.
 */
#include "deadline_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace handheld::screen {
namespace {

void Describe(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        port = ntohs(in6.sin6_port);
    }
    ip = text;
}

}  // namespace

// The deadline starts as already reached, so SetDeadline must come before any read that should
// wait.
DeadlineStream::DeadlineStream(int sock, std::chrono::milliseconds write_timeout)
    : sock_(sock), write_timeout_(write_timeout), deadline_(Clock::now()) {}

bool DeadlineStream::Ready(short events, Clock::time_point until) const {
    for (;;) {
        // Rounding up turns 0.4 ms left into a 1 ms poll; rounding down would spin on zero
        // timeouts until the deadline.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() < 0) left = std::chrono::milliseconds(0);
        pollfd p{sock_, events, 0};
        // The cap keeps the value within an int; a longer wait takes several rounds.
        int n = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 60'000)));
        if (n > 0) return true;  // ready, or closed: the read or write says which
        if (n < 0 && errno != EINTR) return false;
        if (n == 0 && Clock::now() >= until) return false;
    }
}

bool DeadlineStream::WaitForBytes(std::chrono::milliseconds wait) {
    if (begin_ < end_) return true;
    if (!Ready(POLLIN, Clock::now() + wait)) return false;
    char byte = 0;
    // Poll also reports a closed connection as readable. Peeking tells the two apart and leaves
    // the byte for read.
    return ::recv(sock_, &byte, 1, MSG_PEEK) > 0;
}

bool DeadlineStream::is_readable() const { return begin_ < end_ || Ready(POLLIN, deadline_); }

bool DeadlineStream::is_writable() const { return Ready(POLLOUT, Clock::now() + write_timeout_); }

ssize_t DeadlineStream::read(char* ptr, size_t size) {
    if (begin_ == end_) {
        if (!Ready(POLLIN, deadline_)) return -1;
        ssize_t n;
        do n = ::recv(sock_, buffer_, sizeof buffer_, 0);
        while (n < 0 && errno == EINTR);
        // Zero is the end of the connection and a negative value an error; either way the buffer
        // stays empty.
        if (n <= 0) return n;
        begin_ = 0;
        end_ = static_cast<size_t>(n);
    }
    // With 300 bytes buffered and 100 asked for, 100 are copied and 200 wait for the next call.
    size_t count = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_ + begin_, count);
    begin_ += count;
    return static_cast<ssize_t>(count);
}

ssize_t DeadlineStream::write(const char* ptr, size_t size) {
    if (!is_writable()) return -1;
    ssize_t n;
    // Without MSG_NOSIGNAL, sending to a closed peer would raise SIGPIPE, which by default ends
    // the process.
    do n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n;
}

void DeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) Describe(address, ip, port);
}

void DeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) Describe(address, ip, port);
}

}  // namespace handheld::screen
