// Test harness: Stackgate loaded by the host's device manager from a test
// registry key, the stand-in stack reset for every test, and callers that
// reach the device as a client process does (CreateFileW, DeviceIoControl).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "btv_message.h"
#include "hgw_protocol.h"
#include "stack_control.h"
#include "stackgate_loader.h"

namespace sgtest {

using Bytes = std::vector<BYTE>;

// The stand-in stack's test control (Corvex's HostStackControl).
stack_control::IStackControl& Stack();

// Calls of one operation in the stack's log.
size_t CountCalls(const std::string& op);
// The ops of the log, in order, that start with a prefix.
std::vector<std::string> CallsStartingWith(const std::string& prefix);

class StackgateTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new handle on "HGW1:" as a client opens it; closed at teardown
    // unless the test closed it (Close).
    HANDLE Open();
    void Close(HANDLE h);

    HANDLE device_ = nullptr;
    std::vector<HANDLE> opens_;
};

// A framed request in one buffer that the caller passes as both input and
// output, as callers do.
class Frame {
public:
    explicit Frame(DWORD message, DWORD handle = 0, DWORD capacity = 3200);

    // Payload fields (offsets from the frame start); the frame's length
    // follows the furthest byte written.
    Frame& U8(DWORD off, BYTE v);
    Frame& U16(DWORD off, WORD v);
    Frame& U32(DWORD off, DWORD v);
    Frame& Put(DWORD off, const Bytes& bytes);
    Frame& Address(DWORD off, DWORD lap, BYTE uap, WORD nap);

    // DeviceIoControl with the whole buffer as input and output, or with
    // the lengths given.
    BOOL Call(HANDLE h, DWORD code, DWORD* returned = nullptr);
    BOOL CallWith(HANDLE h, DWORD code, DWORD cbIn, DWORD cbOut, DWORD* returned);

    DWORD Message() const { return D(0); }
    DWORD Status() const { return D(8); }
    DWORD Handle() const { return D(12); }
    DWORD Length() const { return D(16); }
    BYTE B(DWORD off) const { return buffer_[off]; }
    WORD W(DWORD off) const { return HgwLoad16(&buffer_[off]); }
    DWORD D(DWORD off) const { return HgwLoad32(&buffer_[off]); }
    Bytes Range(DWORD off, DWORD n) const { return Bytes(buffer_.begin() + off, buffer_.begin() + off + n); }
    // The request's size: the frame and the payload written.
    DWORD RequestSize() const { return HGW_FRAME_BYTES + HgwLoad32(&buffer_[16]); }
    BYTE* data() { return buffer_.data(); }
    DWORD capacity() const { return static_cast<DWORD>(buffer_.size()); }

private:
    void Grow(DWORD end);
    Bytes buffer_;
};

// A Btv request and its reply record.
struct BtvResult {
    BOOL ok = FALSE;
    DWORD error = 0;
    DWORD returned = 0;
    Bytes out;  // the output buffer after the call
    // The reply decoded (valid when ok and returned >= 93).
    DWORD Type() const { return HgwLoad32(&out[1]); }
    DWORD Status() const { return HgwLoad32(&out[81]); }
    DWORD Length() const { return HgwLoad32(&out[85]); }
    DWORD Aux() const { return HgwLoad32(&out[89]); }
    BYTE Flag() const { return out[0]; }
};

// Sends one Btv record (serialised from the message) with an output buffer
// of cbOut bytes, preset to 0xCC.
BtvResult BtvCall(HANDLE h, BtvMessage& request, DWORD cbOut = 256);
BtvResult BtvCallType(HANDLE h, DWORD type, DWORD cbOut = 256);
// BTV_CONNECT with a port key path that names no port: the port carries
// data without a link.
BtvResult BtvConnect(HANDLE h);
// The stack's handle of the newest Btv user.
DWORD NewestHandle(DWORD interfaceType);

// Runs fn on a thread of a new simulated process and waits for it.
void RunAsClientProcess(const std::function<void()>& fn);

// A thread of a client process that runs fn and can be joined.
class ClientThread {
public:
    explicit ClientThread(std::function<void()> fn);
    ~ClientThread();
    // Waits (a generous bound) for the thread to end; false when it did not.
    bool Join(DWORD timeoutMs = 10000);

private:
    HANDLE thread_ = nullptr;
};

}  // namespace sgtest
