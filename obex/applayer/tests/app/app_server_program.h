// A test program running the server half of the OBEX application layer
// on its own window thread, on a fresh stack on the air, its channel
// exposed as OBEX over TCP on a loopback port, its hooks recorded
// (recording_hooks.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include <host_testing/air_stack.h>
#include <host_testing/window_driver.h>

namespace obapp_test {

class AppServerProgram {
public:
    AppServerProgram() = default;
    ~AppServerProgram();
    AppServerProgram(const AppServerProgram&) = delete;
    AppServerProgram& operator=(const AppServerProgram&) = delete;

    // Puts this handheld on the air with the mode's channel (Object Push 1,
    // File Transfer 2), when `exposed` also as OBEX over TCP on a free port
    // the air picks, then sets the layer up.
    bool Start(BYTE mode, bool exposed);
    // The port the channel is exposed on (0: not exposed).
    uint16_t Port() const { return port_; }
    void Run(const std::function<void()>& work) { thread_.Run(work); }

private:
    host_testing::AirStack stack_;  // first made, last gone: the layer is down before the stack is reset
    host_testing::UiThread thread_{u"catchbox.exe"};
    BYTE mode_ = 0;
    bool started_ = false;
    uint16_t port_ = 0;
};

}  // namespace obapp_test
