// End-to-end harness: Stackgate and Portweave loaded by the host's device
// manager from registry keys, the stand-in stack below with a scripted
// remote device, and the port used as an application uses a COM port.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host_testing/stack_script.h"

namespace pwtest {

using Bytes = std::vector<BYTE>;

// The remote device at the far end of the port's link.
inline constexpr DWORD kLap = 0x012345;
inline constexpr BYTE kUap = 0x5B;
inline constexpr WORD kNap = 0x0002;
inline constexpr BYTE kChannel = 3;
inline constexpr const char16_t* kRemoteAddress = u"00.02.5b.01.23.45";

// The port key: the driver is loaded from it and reads its settings there.
inline constexpr const char16_t* kPortKey = u"Software\\Norvane Labs\\Bluetooth\\Norvane BT COM Port";
inline constexpr const char16_t* kPortName = u"COM5:";

Bytes Pattern(size_t count, unsigned seed = 1);

class PortweaveEndToEnd : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the port driver (SetUp does, after PrepareKeys).
    void LoadPort();
    void UnloadPort();
    void UnloadStackgate();
    // Hook for tests that change the port key before the driver loads.
    virtual void PrepareKeys() {}
    void SetPortValue(LPCWSTR name, DWORD value);
    void SetPortText(LPCWSTR name, const std::u16string& value);

    HANDLE OpenPort(DWORD access = GENERIC_READ | GENERIC_WRITE);
    void ClosePort(HANDLE h);
    void SetTimeouts(HANDLE h, DWORD interval, DWORD multiplier, DWORD constant, DWORD write_multiplier = 0,
                     DWORD write_constant = 0);
    void ChangeDcb(HANDLE h, void (*change)(DCB&));
    DWORD InQueue(HANDLE h);

    // The remote end. It answers the channel with its own lines on (DSR,
    // CTS, DCD); WaitConnected waits until the port has them.
    bool WaitConnected(HANDLE h);
    void RemoteSend(const Bytes& bytes);
    // The remote sends bytes; returns once the port's ring holds them
    // (the port's wait mask becomes EV_RXCHAR).
    void RemoteSendIntoRing(HANDLE h, const Bytes& bytes);
    // Waits until the remote has received `count` bytes and takes them.
    Bytes RemoteReceive(size_t count);
    DWORD BtvHandle();
    // The stack hands the port modem lines (DTR, DSR, RTS, CTS, RI, DCD).
    void RemoteLines(BYTE dsr, BYTE cts, BYTE ri, BYTE dcd);
    // Payload sizes of the data messages that the port sent.
    std::vector<size_t> SentDataSizes();
    // Waits until the stack handed out `count` data messages to the port.
    bool WaitReceived(size_t count);

    host_testing::StackScript stack_;
    HANDLE stackgate_ = nullptr;
    HANDLE port_ = nullptr;
    std::vector<HANDLE> opens_;
    Bytes remote_received_;
};

}  // namespace pwtest
