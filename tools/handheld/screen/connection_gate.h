// The screen server's open connections and who may keep one. A connection
// is untrusted until a request on it carries the secret. Untrusted ones are
// few at a time: when one more comes beyond the limit, the oldest (the one
// that has taken longest without showing the secret) is shut; trusted ones
// are never shut by others. So programs without the secret cannot hold
// the server's threads away from the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace handheld::screen {

class ConnectionGate {
public:
    static constexpr size_t kMaxUntrusted = 8;

    using Ticket = uint64_t;

    // Registers an untrusted connection on `sock`; shuts the oldest
    // untrusted ones beyond the limit (their reads end at once). After
    // ShutAll, the new one is shut at once.
    Ticket Enter(int sock);
    void Trust(Ticket ticket);
    bool Trusted(Ticket ticket) const;
    // Before the connection's socket is closed (no shut reaches it after).
    void Leave(Ticket ticket);
    // Shuts the oldest untrusted connection, to free its thread for one
    // that waits. False when none is untrusted.
    bool ShutOldestUntrusted();
    // Shuts every connection, and those that enter later (the server stops).
    void ShutAll();

    size_t untrusted() const;

private:
    struct Entry {
        Ticket ticket;
        int sock;
        bool trusted;
        bool shut;  // stays listed until its thread leaves
    };
    size_t LiveUntrustedLocked() const;
    bool ShutOldestUntrustedLocked(Ticket spare);

    mutable std::mutex lock_;
    std::vector<Entry> entries_;  // oldest first
    Ticket next_ = 1;
    bool closed_ = false;
};

}  // namespace handheld::screen
