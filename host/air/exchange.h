// A short request/answer conversation with another handheld's air port on a
// connection of its own (an SDP query, a pairing), run on the caller's
// thread and bounded by one deadline.
#pragma once

#include <chrono>

#include "air/socket.h"
#include "air/wire.h"

namespace host::air {

class Exchange {
public:
    // Connects and says hello; false when the port cannot be reached or
    // another user's process listens there.
    bool Open(const Endpoint& to, Purpose purpose, const CBdAddress& from, int timeoutMs);
    bool Send(FrameType type, const Bytes& body);
    // The next frame; false on the end of the stream, garbage or the deadline.
    bool Receive(Frame* frame);

private:
    int RemainingMs() const;
    Fd fd_;
    FrameReader reader_;
    std::chrono::steady_clock::time_point deadline_;
};

}  // namespace host::air
