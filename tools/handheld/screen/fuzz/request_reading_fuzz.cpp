// Any bytes arriving on a connection of the screen's server: it answers
// each request it can read or closes, never hangs or crashes, and a
// connection that never showed the secret gets one answer at most.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "gated_server.h"

namespace {

// The first byte chooses whether the server lets requests in.
handheld::screen::GatedServer* Server(bool trusting) {
    static bool trust = false;
    static handheld::screen::GatedServer* server = [] {
        auto* s = new handheld::screen::GatedServer([](const httplib::Request&) { return trust; });
        s->Get("/.*", [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); });
        s->Post("/.*", [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); });
        s->set_payload_max_length(4096);
        if (s->bind_to_any_port("127.0.0.1") <= 0) std::abort();
        return s;
    }();
    trust = trusting;
    return server;
}

size_t Count(std::string_view text, std::string_view word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 65536) return 0;
    const bool trusting = data[0] & 1;
    handheld::screen::GatedServer* server = Server(trusting);
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) std::abort();
    std::string answers;
    std::thread client([&] {
        const char* bytes = reinterpret_cast<const char*>(data) + 1;
        for (size_t sent = 0; sent < size - 1;) {
            ssize_t n = ::send(ends[0], bytes + sent, size - 1 - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        ::shutdown(ends[0], SHUT_WR);
        char buffer[4096];
        for (ssize_t n; (n = ::recv(ends[0], buffer, sizeof buffer, 0)) > 0;)
            answers.append(buffer, static_cast<size_t>(n));
    });
    server->Serve(ends[1]);  // closes its end
    client.join();
    ::close(ends[0]);
    // Bodies are "ok", so every status line is an answer's.
    if (!trusting && Count(answers, "HTTP/1.1 ") > 1) std::abort();
    return 0;
}
