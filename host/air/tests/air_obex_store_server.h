// An OBEX server program for the air tests: Parcelink's server record on
// its own window thread, answering PUT, GET, SETPATH and delete from the
// object store, as an inbox server does. Its channel is exposed as OBEX
// over TCP on a loopback port.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include <host_testing/window_driver.h>

namespace air_test {

class StoreServer {
public:
    StoreServer();
    ~StoreServer();
    StoreServer(const StoreServer&) = delete;
    StoreServer& operator=(const StoreServer&) = delete;

    // Puts this handheld on the air with the Object Push channel exposed on
    // `port`, sets the store up and starts serving; false when a step failed.
    bool Start(uint16_t port);
    // Runs `work` on the server's window thread.
    void Run(const std::function<void()>& work) { thread_.Run(work); }
    // Waits (bounded) until a peer's link to the server is up.
    bool WaitLinkUp();

private:
    host_testing::UiThread thread_{u"catchbox.exe"};
    bool started_ = false;
};

}  // namespace air_test
