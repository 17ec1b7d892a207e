/*
 * Makes TCP connections over IPv4 loopback and moves bytes through them. The sockets made here are
 * non-blocking, so SendAll and ReceiveSome try the operation first and sleep in WaitFor only when
 * the kernel would block. An Endpoint holds address and port in host byte order, and conversion
 * happens where it meets a system call. PeerIsThisUser looks up the owner of a connection's other
 * end in the kernel's socket table.
 */
#include "posix/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>

namespace host::posix {
namespace {

sockaddr_in ToSockaddr(const Endpoint& endpoint) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(endpoint.ip);
    sa.sin_port = htons(endpoint.port);
    return sa;
}

Fd NewSocket() {
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.Valid()) {
        int one = 1;
        // Channel payload is small and interactive: no coalescing delay.
        ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    }
    return fd;
}

uint16_t PortOf(int fd, bool peer) {
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len)
                  : ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    return rc == 0 ? ntohs(sa.sin_port) : 0;
}

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A passed deadline must give 0, which makes poll look once and return; a negative time-out
    // would make it wait without end.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool WaitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        int rc = ::poll(&p, 1, timeoutMs);
        // poll also reports errors and hang-ups that were not asked for, so true means only that
        // the next call on the socket will not block. That call finds the actual error.
        if (rc > 0) return true;
        if (rc == 0 || errno != EINTR) return false;
    }
}

}  // namespace

bool ParseLoopbackEndpoint(const std::string& text, Endpoint* endpoint) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size() || text.size() - colon > 6) return false;
    std::string host = text.substr(0, colon);
    uint32_t port = 0;
    for (size_t i = colon + 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        port = port * 10 + static_cast<uint32_t>(text[i] - '0');
    }
    if (port == 0 || port > 65535) return false;
    uint32_t ip = 0;
    if (host == "localhost") {
        ip = 0x7F000001;
    } else {
        in_addr addr{};
        if (::inet_pton(AF_INET, host.c_str(), &addr) != 1) return false;
        ip = ntohl(addr.s_addr);
    }
    // The whole 127.x.x.x block counts as loopback: 0x7F000001 >> 24 is 127. The endpoint is
    // written only after this last check, so a refused text leaves it unchanged.
    if ((ip >> 24) != 127) return false;
    endpoint->ip = ip;
    endpoint->port = static_cast<uint16_t>(port);
    return true;
}

std::string FormatEndpoint(const Endpoint& endpoint) {
    return std::to_string(endpoint.ip >> 24) + "." + std::to_string((endpoint.ip >> 16) & 0xFF) + "." +
           std::to_string((endpoint.ip >> 8) & 0xFF) + "." + std::to_string(endpoint.ip & 0xFF) + ":" +
           std::to_string(endpoint.port);
}

Fd ListenLoopback(uint16_t port, std::string* error) {
    Fd fd = NewSocket();
    if (!fd.Valid()) {
        if (error) *error = std::strerror(errno);
        return {};
    }
    // Lets a restarted program bind its port again while old connections on it are still in
    // TIME_WAIT.
    int one = 1;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    // Port 0 makes the kernel choose a free one, which LocalPort can then tell.
    sockaddr_in sa = ToSockaddr(Endpoint{0x7F000001, port});
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 || ::listen(fd.Get(), 16) != 0) {
        if (error) *error = "127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        return {};
    }
    return fd;
}

Fd AcceptConnection(int listener) {
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the flags
    // are given again.
    Fd fd(::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (fd.Valid()) {
        int one = 1;
        ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    }
    return fd;
}

Fd StartConnect(const Endpoint& to) {
    if ((to.ip >> 24) != 127 || to.port == 0) return {};
    Fd fd = NewSocket();
    if (!fd.Valid()) return {};
    sockaddr_in sa = ToSockaddr(to);
    // EINPROGRESS is the normal answer of a non-blocking connect. The caller waits until the
    // socket is writable and then asks ConnectResult how it ended.
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 && errno != EINPROGRESS) return {};
    return fd;
}

int ConnectResult(int fd) {
    int error = 0;
    socklen_t len = sizeof(error);
    // Reading SO_ERROR also clears it, so the outcome can be fetched only once. While the connect
    // is still running it reads 0 as well, so wait for writability before asking.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return errno;
    return error;
}

Fd ConnectWithin(const Endpoint& to, int timeoutMs) {
    Fd fd = StartConnect(to);
    if (!fd.Valid()) return {};
    // A refused connect makes the socket writable too, so being ready is not enough and the result
    // has to be checked.
    if (!WaitFor(fd.Get(), POLLOUT, timeoutMs) || ConnectResult(fd.Get()) != 0) return {};
    return fd;
}

uint16_t LocalPort(int fd) { return PortOf(fd, false); }
uint16_t PeerPort(int fd) { return PortOf(fd, true); }

bool SendAll(int fd, const void* data, size_t size, int timeoutMs) {
    // One deadline covers the whole buffer, not each wait. On false, part of the data may already
    // have been sent.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // Without MSG_NOSIGNAL, sending to a closed connection would raise SIGPIPE, which ends the
        // process by default; with it the call fails with EPIPE.
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (!WaitFor(fd, POLLOUT, RemainingMs(deadline))) return false;
    }
    return true;
}

long SendNow(int fd, const void* data, size_t size) {
    for (;;) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : -1;
    }
}

long ReceiveNow(int fd, void* data, size_t size) {
    for (;;) {
        ssize_t n = ::recv(fd, data, size, 0);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : -1;
    }
}

bool PeerEnded(int fd) {
    char byte = 0;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && (errno == ECONNRESET || errno == EPIPE));
}

long ReceiveSome(int fd, void* data, size_t size, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        ssize_t n = ::recv(fd, data, size, 0);
        // Returns the first bytes that arrive, perhaps fewer than `size`; 0 means that the peer
        // ended the stream. A time-out gives -1, like an error.
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        if (!WaitFor(fd, POLLIN, RemainingMs(deadline))) return -1;
    }
}

bool ProcessAlive(int pid) {
    // kill takes 0 and negative numbers as process groups, so they are turned away first.
    if (pid <= 0) return false;
    // Signal 0 is not delivered, it only runs the checks. EPERM means that the process exists but
    // belongs to another user.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

namespace {

// The kernel's table of IPv4 TCP sockets lists each socket's owner. An
// address there is the 32-bit value as it lies in memory, in hexadecimal.
constexpr char kTcpTable[] = "/proc/net/tcp";
constexpr unsigned kTimeWait = 0x06;  // owned by nobody any more
constexpr unsigned kListen = 0x0A;

bool Ends(int fd, sockaddr_in* local, sockaddr_in* peer) {
    socklen_t len = sizeof(*local);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(local), &len) != 0 || local->sin_family != AF_INET) return false;
    // getsockname wrote the length it used into `len`, so it is set again for the second call.
    len = sizeof(*peer);
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(peer), &len) == 0 && peer->sin_family == AF_INET;
}

}  // namespace

// On loopback both ends of a connection have a row in the table. If we are port 5000 and the peer
// is 40000, our own row reads 5000 to 40000, and the one wanted here reads 40000 to 5000.
bool PeerIsThisUser(int fd) {
    sockaddr_in local{}, peer{};
    if (!Ends(fd, &local, &peer)) return false;
    FILE* table = std::fopen(kTcpTable, "re");
    if (table == nullptr) return false;
    char line[512];
    bool same = false, found = false;
    (void)std::fgets(line, sizeof(line), table);  // the heading
    while (!found && std::fgets(line, sizeof(line), table) != nullptr) {
        unsigned fromIp = 0, fromPort = 0, toIp = 0, toPort = 0, state = 0;
        unsigned long uid = 0;
        // Starred fields are skipped and six are kept; a line that yields fewer is passed over.
        // Addresses are compared as raw s_addr values, but the table prints ports as plain
        // numbers, hence the ntohs.
        if (std::sscanf(line, " %*u: %8X:%4X %8X:%4X %2X %*X:%*X %*X:%*X %*X %lu", &fromIp, &fromPort, &toIp, &toPort,
                        &state, &uid) != 6)
            continue;
        // The other end's socket: its local end is our peer, its remote end us.
        if (state == kTimeWait || state == kListen || fromIp != peer.sin_addr.s_addr ||
            fromPort != ntohs(peer.sin_port) || toIp != local.sin_addr.s_addr || toPort != ntohs(local.sin_port))
            continue;
        found = true;
        same = uid == ::getuid();
    }
    std::fclose(table);
    // When no row matches, the owner is unknown and the answer is false.
    return found && same;
}

}  // namespace host::posix
