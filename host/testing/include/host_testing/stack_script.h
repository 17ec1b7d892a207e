// Scripting the handheld's stand-in Bluetooth stack from a test: queue
// indications and messages, fail a get or a call, make reads wait, stop and
// restart the stack, add devices to the loopback air, and read the record of
// every call with its arguments.
//
//   host_testing::StackScript stack;              // a fresh, running stack
//   stack->FailCall("GetRfcInterface", 5, 1);      // the next get fails with 5
//   stack->QueueRfc(handle, new CRfcStartIndication(address));
//   ASSERT_TRUE(stack.WaitForCalls("IRfc::Send", 2));
//   auto sent = stack.CallsTo("IRfc::Send");
//
// A scripted device plays the far end of a serial link: it sends data,
// modem lines (RemoteSetLines) and port settings (RemoteSendSettings), and
// collects what the handheld sends it (TakeRemoteReceived, TakeRemoteLines,
// TakeRemoteSettings).
//
// Operation names are recorded as "GetRfcInterface", "IRfc::Send",
// "Tandrel:GetRfcInterface" (a get through the client library),
// "IHcmLink::Inquiry", "GetHcmInterface", ...
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "stack_control.h"

namespace host_testing {

class StackScript {
public:
    // Binds to the stack (loading Corvex when no module has yet), resets it
    // and has it record every call from now on.
    StackScript();
    // Resets the stack again, so that nothing scripted outlives the test.
    ~StackScript();
    StackScript(const StackScript&) = delete;
    StackScript& operator=(const StackScript&) = delete;

    stack_control::IStackControl& Control() { return *control_; }
    stack_control::IStackControl* operator->() { return control_; }

    // The recorded calls of one operation, in order.
    std::vector<stack_control::CallRecord> CallsTo(const std::string& op);
    size_t CountCalls(const std::string& op) { return CallsTo(op).size(); }
    // Waits (real time) until `op` has been called `count` times in all.
    bool WaitForCalls(const std::string& op, size_t count = 1,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // A scripted device at an address, with a name, class of device and the
    // RFCOMM server channels it accepts.
    void AddDevice(DWORD lap, BYTE uap, WORD nap, const std::u16string& name, DWORD classOfDevice,
                   std::vector<BYTE> rfcommChannels = {});

    // The recorded IBtv::Send or IBtv::Receive calls that carried a message
    // of this type, in order.
    std::vector<stack_control::CallRecord> BtvCalls(const std::string& op, DWORD type);

    // What a scripted device's channel was told: waits (real time) until at
    // least `count` modem-line states (or port settings) arrived, and takes
    // every one that did (fewer when the time ran out).
    std::vector<stack_control::ModemLines> TakeRemoteLines(
        DWORD lap, BYTE uap, WORD nap, BYTE channel, size_t count,
        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::vector<stack_control::RemotePortSettings> TakeRemoteSettings(
        DWORD lap, BYTE uap, WORD nap, BYTE channel, size_t count,
        std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    stack_control::IStackControl* control_;
};

}  // namespace host_testing
