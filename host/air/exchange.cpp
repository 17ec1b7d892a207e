/*
 * Holds a framed conversation on one connection, with every wait bounded by a single deadline.
 * Open sets that deadline and sends the hello, so it comes first; Send and Receive then spend what
 * is left of the same time.
 */
#include "air/exchange.h"

namespace host::air {

int Exchange::RemainingMs() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool Exchange::Open(const Endpoint& to, Purpose purpose, const CBdAddress& from, int timeoutMs) {
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    fd_ = ConnectWithin(to, timeoutMs);
    // A handheld that stopped may have left its port to another user's process.
    return fd_.Valid() && PeerIsThisUser(fd_.Get()) && Send(FrameType::kHello, EncodeHello(Hello{purpose, from}));
}

bool Exchange::Send(FrameType type, const Bytes& body) {
    Bytes frame = EncodeFrame(type, body);
    return fd_.Valid() && SendAll(fd_.Get(), frame.data(), frame.size(), RemainingMs());
}

bool Exchange::Receive(Frame* frame) {
    uint8_t buffer[4096];
    // Frames buffered by an earlier read are handed out before the socket is touched, so one read
    // holding two frames serves two calls.
    while (!reader_.Next(frame)) {
        if (!fd_.Valid() || reader_.Failed()) return false;
        long n = ReceiveSome(fd_.Get(), buffer, sizeof(buffer), RemainingMs());
        if (n <= 0 || !reader_.Feed(buffer, static_cast<size_t>(n))) return false;
    }
    return true;
}

}  // namespace host::air
