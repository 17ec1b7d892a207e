// An OBEX server program for the air tests: Parcelink's server record on
// its own window thread, answering PUT, GET, SETPATH and delete from the
// object store, as an inbox server does. Its channel is exposed as OBEX
// over TCP on a loopback port.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include <host_testing/air_stack.h>
#include <host_testing/window_driver.h>

namespace air_test {

class StoreServer {
public:
    StoreServer();
    ~StoreServer();
    StoreServer(const StoreServer&) = delete;
    StoreServer& operator=(const StoreServer&) = delete;

    // Puts this handheld on the air with the Object Push channel exposed on
    // a free port the air picks, sets the store up and starts serving; false
    // when a step failed.
    bool Start();
    // The port the channel is exposed on (0 before Start).
    uint16_t Port() const { return port_; }
    // Runs `work` on the server's window thread.
    void Run(const std::function<void()>& work) { thread_.Run(work); }
    // Waits (bounded) until a peer's link to the server is up.
    bool WaitLinkUp();

private:
    host_testing::AirStack stack_;  // first made, last gone: the server is down before the stack is reset
    host_testing::UiThread thread_{u"catchbox.exe"};
    bool started_ = false;
    uint16_t port_ = 0;
};

}  // namespace air_test
