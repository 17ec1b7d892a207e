// A test program running the server half of the OBEX application layer
// on its own window thread, its channel exposed as OBEX over TCP on a
// loopback port, its hooks recorded (recording_hooks.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include <host_testing/window_driver.h>

namespace obapp_test {

class AppServerProgram {
public:
    AppServerProgram() = default;
    ~AppServerProgram();
    AppServerProgram(const AppServerProgram&) = delete;
    AppServerProgram& operator=(const AppServerProgram&) = delete;

    // Puts this handheld on the air with the mode's channel (Object Push 1,
    // File Transfer 2) exposed on `port` (0: not exposed), then sets the
    // layer up.
    bool Start(BYTE mode, uint16_t port);
    void Run(const std::function<void()>& work) { thread_.Run(work); }

private:
    host_testing::UiThread thread_{u"catchbox.exe"};
    BYTE mode_ = 0;
    bool started_ = false;
};

}  // namespace obapp_test
