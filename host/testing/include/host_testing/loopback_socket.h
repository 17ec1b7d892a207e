// A TCP socket on 127.0.0.1 for a test's own peer beside the air (a plain
// OBEX client or server): a listener on a free port, a connection to a port,
// whole sends and reads, each bounded in time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host_testing {

class LoopbackSocket {
public:
    LoopbackSocket() = default;  // none
    ~LoopbackSocket() { Close(); }
    LoopbackSocket(LoopbackSocket&& other) noexcept;
    LoopbackSocket& operator=(LoopbackSocket&& other) noexcept;
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    // Listening on a free port (none when it cannot).
    static LoopbackSocket Listen();
    // Connected to `port` within `timeoutMs` (none when it did not).
    static LoopbackSocket Connect(uint16_t port, int timeoutMs);
    // A connection waiting on this listener within `timeoutMs` (none when no peer came).
    LoopbackSocket Accept(int timeoutMs) const;

    bool Valid() const { return fd_ >= 0; }
    uint16_t Port() const;  // the local port
    // Whether bytes (or the end) wait within `timeoutMs`.
    bool Readable(int timeoutMs) const;
    bool SendAll(const void* data, size_t size, int timeoutMs) const;
    // Bytes read (at most `size`); 0 when the peer ended, negative on a failure or time-out.
    long ReceiveSome(void* data, size_t size, int timeoutMs) const;
    // Whether the peer ends the connection within `timeoutMs`.
    bool ClosedByPeer(int timeoutMs) const;
    void Close();

private:
    explicit LoopbackSocket(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace host_testing
