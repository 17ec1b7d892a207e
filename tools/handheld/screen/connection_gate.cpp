/*
 * Lists the open connections in order of arrival and shuts sockets when too many are untrusted or
 * the server stops. One mutex guards the list, the ticket counter and the closed flag, and the
 * methods ending in Locked expect their caller to hold it. Leave must run before the socket is
 * closed: the system may reuse the descriptor's number, and a later shut would then hit a
 * stranger.
 */
#include "connection_gate.h"

#include <sys/socket.h>

#include <algorithm>

namespace handheld::screen {
namespace {

// Ends the connection's reads and writes; its own thread closes it.
void Shut(int sock) { ::shutdown(sock, SHUT_RDWR); }

}  // namespace

ConnectionGate::Ticket ConnectionGate::Enter(int sock) {
    std::lock_guard<std::mutex> guard(lock_);
    Ticket ticket = next_++;
    entries_.push_back(Entry{ticket, sock, false, closed_});
    if (closed_) Shut(sock);
    // A ninth live untrusted connection makes this shut the oldest and come back to 8. The
    // newcomer is spared.
    while (LiveUntrustedLocked() > kMaxUntrusted && ShutOldestUntrustedLocked(ticket)) {
    }
    return ticket;
}

void ConnectionGate::Trust(Ticket ticket) {
    std::lock_guard<std::mutex> guard(lock_);
    for (Entry& e : entries_)
        if (e.ticket == ticket) e.trusted = true;
}

bool ConnectionGate::Trusted(Ticket ticket) const {
    std::lock_guard<std::mutex> guard(lock_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.ticket == ticket && e.trusted; });
}

void ConnectionGate::Leave(Ticket ticket) {
    std::lock_guard<std::mutex> guard(lock_);
    std::erase_if(entries_, [&](const Entry& e) { return e.ticket == ticket; });
}

bool ConnectionGate::ShutOldestUntrusted() {
    std::lock_guard<std::mutex> guard(lock_);
    // Tickets start at 1, so 0 spares no connection.
    return ShutOldestUntrustedLocked(0);
}

size_t ConnectionGate::LiveUntrustedLocked() const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.trusted && !e.shut; }));
}

bool ConnectionGate::ShutOldestUntrustedLocked(Ticket spare) {
    for (Entry& e : entries_) {
        if (e.trusted || e.shut || e.ticket == spare) continue;
        Shut(e.sock);
        // The mark takes the entry out of the count at once, although its thread may not have left
        // yet.
        e.shut = true;
        return true;
    }
    return false;
}

void ConnectionGate::ShutAll() {
    std::lock_guard<std::mutex> guard(lock_);
    closed_ = true;
    for (Entry& e : entries_) {
        if (!e.shut) Shut(e.sock);
        e.shut = true;
    }
}

size_t ConnectionGate::untrusted() const {
    std::lock_guard<std::mutex> guard(lock_);
    return LiveUntrustedLocked();
}

}  // namespace handheld::screen
