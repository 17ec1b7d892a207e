// One connection of the screen's server as cpp-httplib reads and writes it:
// reads are buffered and end at a deadline the server sets for the whole
// request, however slowly its bytes come, so a client that trickles a head
// one line at a time loses its connection instead of holding a thread.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace handheld::screen {

class DeadlineStream : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    DeadlineStream(int sock, std::chrono::milliseconds write_timeout);

    // Reads after `deadline` fail, as at the end of the connection.
    void SetDeadline(Clock::time_point deadline) { deadline_ = deadline; }
    // Whether bytes are buffered or arrive within `wait` (an idle
    // connection between requests). False at the end of the connection.
    bool WaitForBytes(std::chrono::milliseconds wait);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return sock_; }

private:
    // Whether the socket becomes ready for `events` before `until`.
    bool Ready(short events, Clock::time_point until) const;

    int sock_;
    std::chrono::milliseconds write_timeout_;
    Clock::time_point deadline_;
    char buffer_[4096];
    size_t begin_ = 0;
    size_t end_ = 0;
};

}  // namespace handheld::screen
