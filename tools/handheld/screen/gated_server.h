// cpp-httplib's server under the screen's rules for connections: a thread
// for each, up to a limit; every request read whole before a deadline; a
// connection kept open after its request only when a request on it was let
// in (carried the secret). A connection that waits for a thread while all
// are busy frees one by shutting the oldest connection not let in.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>

#include "connection_gate.h"

namespace handheld::screen {

class GatedServer : public httplib::Server {
public:
    static constexpr size_t kMaxThreads = 32;
    // From a connection's start (or, between requests, from a request's
    // first byte) to the end of its request's head and body.
    static constexpr std::chrono::milliseconds kRequestDeadline{3000};

    // Whether a request is let in, its connection trusted from then on.
    using Admits = std::function<bool(const httplib::Request&)>;
    explicit GatedServer(Admits admits);

    // After binding: lets connections wait to be accepted in a queue deep
    // enough that a burst of them does not drop the page's own (the
    // library's queue holds five).
    void DeepenBacklog();

    // Serves one accepted connection on the calling thread, as the
    // server's own threads do (the server bound, not necessarily listening),
    // and closes it.
    bool Serve(socket_t sock) { return process_and_close_socket(sock); }

    // Connections not let in and not yet shut.
    size_t untrusted() const { return gate_.untrusted(); }

private:
    bool process_and_close_socket(socket_t sock) override;

    Admits admits_;
    ConnectionGate gate_;
};

}  // namespace handheld::screen
