// A test program running the client half of the OBEX application layer on
// its own window thread, on a fresh stack on the air, its hooks recorded
// (recording_hooks.h).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include <host_testing/air_stack.h>
#include <host_testing/window_driver.h>
#include <parcelink.h>

namespace obapp_test {

class AppClientProgram {
public:
    AppClientProgram() = default;
    ~AppClientProgram();
    AppClientProgram(const AppClientProgram&) = delete;
    AppClientProgram& operator=(const AppClientProgram&) = delete;

    // Puts this handheld on the air and sets the client layer up; with a
    // port, the device `TcpPeerTarget()` names is a plain TCP server there.
    bool Start(uint16_t tcpPeerPort = 0);
    template <typename F>
    auto Call(F f) {
        return thread_.Call(f);
    }
    // Transport connect and OBEX CONNECT to `target`; false when either failed.
    bool ConnectTo(const ObexTpTarget& target);
    // Runs `start` and waits (bounded) for the operation's end: true when it
    // completed, false when it was aborted or never ended.
    bool RunOperation(const std::function<ObexStatus()>& start);
    // Waits until the program's thread has nothing left to handle (the handler
    // that reported an end has returned).
    void WaitIdle() { thread_.WaitIdle(); }

private:
    host_testing::AirStack stack_;  // first made, last gone: the layer is down before the stack is reset
    host_testing::UiThread thread_{u"lobcast.exe"};
    bool started_ = false;
};

// The device whose channels lead to the plain TCP server of the test.
ObexTpTarget TcpPeerTarget(BYTE channel = 1);
// Waits for the end of the client operation running after `from` reports:
// 1 completed, 0 aborted, -1 no end in time.
int WaitClientEnd(size_t from);

}  // namespace obapp_test
