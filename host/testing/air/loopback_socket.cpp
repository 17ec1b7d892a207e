/*
 * Owns one loopback TCP socket by its descriptor, with -1 standing for no socket. Listen, Connect
 * and Accept each take the descriptor out of the posix layer's owner and put it in a new
 * LoopbackSocket, and Close hands it back to a UniqueFd. Calls on an invalid socket return false,
 * 0, -1 or an invalid socket without touching the descriptor.
 */
#include "host_testing/loopback_socket.h"

#include <utility>

#include "posix/poll_set.h"
#include "posix/socket.h"

namespace host_testing {

LoopbackSocket::LoopbackSocket(LoopbackSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LoopbackSocket& LoopbackSocket::operator=(LoopbackSocket&& other) noexcept {
    // Without this check a self-move would close the socket it is meant to keep.
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

LoopbackSocket LoopbackSocket::Listen() { return LoopbackSocket(host::posix::ListenLoopback(0, nullptr).Release()); }

LoopbackSocket LoopbackSocket::Connect(uint16_t port, int timeoutMs) {
    return LoopbackSocket(host::posix::ConnectWithin(host::posix::Endpoint{0x7F000001, port}, timeoutMs).Release());
}

LoopbackSocket LoopbackSocket::Accept(int timeoutMs) const {
    // Waits here first so that accepting is tried only when a connection is pending; a timeout
    // gives an invalid socket.
    if (!Readable(timeoutMs)) return LoopbackSocket();
    return LoopbackSocket(host::posix::AcceptConnection(fd_).Release());
}

uint16_t LoopbackSocket::Port() const { return Valid() ? host::posix::LocalPort(fd_) : 0; }

bool LoopbackSocket::Readable(int timeoutMs) const {
    host::posix::PollFd p{fd_, host::posix::kPollIn, 0};
    return Valid() && host::posix::Poll(&p, 1, timeoutMs) > 0;
}

bool LoopbackSocket::SendAll(const void* data, size_t size, int timeoutMs) const {
    return Valid() && host::posix::SendAll(fd_, data, size, timeoutMs);
}

long LoopbackSocket::ReceiveSome(void* data, size_t size, int timeoutMs) const {
    return Valid() ? host::posix::ReceiveSome(fd_, data, size, timeoutMs) : -1;
}

// Arriving data and a closing peer both make the socket readable, so PeerEnded is asked afterwards
// to tell them apart. A peer that stays silent until the timeout gives false.
bool LoopbackSocket::ClosedByPeer(int timeoutMs) const { return Readable(timeoutMs) && host::posix::PeerEnded(fd_); }

// Resets fd_ before the descriptor is closed, so a repeated Close finds -1 and does not close a
// number that may since belong to another file.
void LoopbackSocket::Close() { host::posix::UniqueFd closing(std::exchange(fd_, -1)); }

}  // namespace host_testing
