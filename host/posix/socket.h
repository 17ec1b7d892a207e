// Loopback TCP sockets: an owning descriptor and the few calls the air
// between handhelds makes. Everything binds or connects to 127.0.0.0/8 only: the
// simulated air never reaches beyond this machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "posix/io.h"
#include "posix/unique_fd.h"

namespace host::posix {

using Fd = UniqueFd;

// An IPv4 loopback endpoint (address in host byte order).
struct Endpoint {
    uint32_t ip = 0x7F000001;
    uint16_t port = 0;
};

// "host:port" where host is "localhost" or a dotted 127.x.y.z address and
// port is 1-65535. Nothing else is accepted (no name lookups).
bool ParseLoopbackEndpoint(const std::string& text, Endpoint* endpoint);
std::string FormatEndpoint(const Endpoint& endpoint);

// A non-blocking listener on 127.0.0.1:port (0: any free port).
Fd ListenLoopback(uint16_t port, std::string* error);
// A non-blocking accepted connection, or an invalid Fd when none waits.
Fd AcceptConnection(int listener);

// Starts a non-blocking connect from 127.0.0.1 (any local port) to the
// endpoint. The connect may still be in progress (wait for writability and
// read ConnectResult). Invalid on an immediate failure.
Fd StartConnect(const Endpoint& to);
// 0 once a started connect succeeded, else the socket error.
int ConnectResult(int fd);
// Connects and waits up to timeoutMs; invalid when that fails.
Fd ConnectWithin(const Endpoint& to, int timeoutMs);

uint16_t LocalPort(int fd);
uint16_t PeerPort(int fd);

// Blocking-style transfers on a non-blocking socket, bounded by a deadline
// (milliseconds from now); for the short request/answer exchanges.
bool SendAll(int fd, const void* data, size_t size, int timeoutMs);
// Reads what is there (at most `size`), waiting up to timeoutMs for
// something: >0 bytes read, 0 at the end of the stream, -1 on error or time-out.
long ReceiveSome(int fd, void* data, size_t size, int timeoutMs);

// The same without waiting (see io.h): bytes moved, 0 at the end of the
// stream (receive), kWouldBlock, or -1. A send to a closed peer fails
// instead of raising SIGPIPE.
long SendNow(int fd, const void* data, size_t size);
long ReceiveNow(int fd, void* data, size_t size);
// Without waiting: whether the peer has ended the connection (the end of
// the stream or a reset). Takes a byte that waits instead.
bool PeerEnded(int fd);

// Whether the other end of a connected loopback socket belongs to this
// process's user (the kernel's socket table says who owns it). False when
// that cannot be told, e.g. the other end has already gone.
bool PeerIsThisUser(int fd);

// Whether the process still runs (a rendezvous entry's owner).
bool ProcessAlive(int pid);

}  // namespace host::posix
