/*
 * Brings up both drivers for each test, then gives the test two ends to work with: Win32 comm
 * calls on the port's handle, and the scripted stack that plays the remote device and records
 * calls. Set-up writes the registry keys before it activates a driver, and tear-down goes
 * backwards from open handles to the port to Stackgate. Handles opened through the fixture are
 * kept in a list for that purpose, and bytes taken from the remote collect in a buffer until a
 * test asks for them.
 */
#include "port_harness.h"

#include <devload.h>

#include <algorithm>

#include "btv_message.h"
#include "host_testing/device_rig.h"
#include "host_testing/device.h"

namespace pwtest {

namespace {

constexpr const char16_t* kStackgateKey = u"Drivers\\BuiltIn\\Stackgate";
constexpr DWORD kBtvInterface = 1;

}  // namespace

// A linear congruential generator, so one seed gives the same bytes each time. The byte comes from
// bits 16 to 23 because the low bits of such a generator repeat after short periods.
Bytes Pattern(size_t count, unsigned seed) {
    Bytes bytes(count);
    unsigned x = seed;
    for (BYTE& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<BYTE>(x >> 16);
    }
    return bytes;
}

void PortweaveEndToEnd::SetUp() {
    host_testing::StartDeviceManager();
    host_testing::WriteDriverKey({kStackgateKey, u"Stackgate.dll", u"HGW", 1});
    stackgate_ = ActivateDevice(kStackgateKey, 0);
    // A failed assertion here skips the test body, but TearDown still runs, so the unload helpers
    // accept null handles.
    ASSERT_NE(stackgate_, nullptr) << "Stackgate did not load: " << GetLastError();

    stack_.AddDevice(kLap, kUap, kNap, u"Far end", 0x1F00, {kChannel});
    // Values that an earlier test added to the port key must not reach this test's driver.
    host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, kPortKey);
    host_testing::WriteDriverKey({kPortKey, u"Portweave.dll", u"COM", 5});
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, kPortKey, u"Mode", u"client");
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, kPortKey, u"Remote Address", kRemoteAddress);
    host_testing::SetRegistryDword(HKEY_LOCAL_MACHINE, kPortKey, u"PORTWEAVE Channel", kChannel);
    // Written as 0 because a missing PurgeDelay is read as 400.
    host_testing::SetRegistryDword(HKEY_LOCAL_MACHINE, kPortKey, u"PurgeDelay", 0);
    // The hook runs after the defaults, so an override can replace them, and before the load, when
    // the driver reads them.
    PrepareKeys();
    LoadPort();
}

void PortweaveEndToEnd::TearDown() {
    for (HANDLE h : opens_) CloseHandle(h);
    opens_.clear();
    UnloadPort();
    UnloadStackgate();
    // Checked after both drivers are gone, when no handle should be left in the stack.
    EXPECT_TRUE(stack_->Handles(kBtvInterface).empty()) << "a Btv user outlived the port";
    host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, kPortKey);
}

void PortweaveEndToEnd::LoadPort() {
    port_ = ActivateDevice(kPortKey, 0);
    ASSERT_NE(port_, nullptr) << "Portweave did not load: " << GetLastError();
}

// The handle is cleared even when deactivation fails, so a test may unload the port itself and
// TearDown will not try again.
void PortweaveEndToEnd::UnloadPort() {
    if (port_ != nullptr) {
        EXPECT_TRUE(DeactivateDevice(port_));
    }
    port_ = nullptr;
}

void PortweaveEndToEnd::UnloadStackgate() {
    if (stackgate_ != nullptr) {
        EXPECT_TRUE(DeactivateDevice(stackgate_));
    }
    stackgate_ = nullptr;
}

void PortweaveEndToEnd::SetPortValue(LPCWSTR name, DWORD value) {
    host_testing::SetRegistryDword(HKEY_LOCAL_MACHINE, kPortKey, name, value);
}

void PortweaveEndToEnd::SetPortText(LPCWSTR name, const std::u16string& value) {
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, kPortKey, name, value);
}

HANDLE PortweaveEndToEnd::OpenPort(DWORD access) {
    HANDLE h = CreateFileW(kPortName, access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) opens_.push_back(h);
    return h;
}

// The handle leaves the list before it is closed, otherwise TearDown would close it a second time.
void PortweaveEndToEnd::ClosePort(HANDLE h) {
    opens_.erase(std::remove(opens_.begin(), opens_.end(), h), opens_.end());
    EXPECT_TRUE(CloseHandle(h));
}

void PortweaveEndToEnd::SetTimeouts(HANDLE h, DWORD interval, DWORD multiplier, DWORD constant, DWORD write_multiplier,
                                    DWORD write_constant) {
    COMMTIMEOUTS to{interval, multiplier, constant, write_multiplier, write_constant};
    ASSERT_TRUE(SetCommTimeouts(h, &to)) << GetLastError();
}

// The change is a plain function pointer, so a lambda passed here cannot capture anything.
void PortweaveEndToEnd::ChangeDcb(HANDLE h, void (*change)(DCB&)) {
    DCB dcb{};
    ASSERT_TRUE(GetCommState(h, &dcb));
    change(dcb);
    ASSERT_TRUE(SetCommState(h, &dcb)) << GetLastError();
}

// ClearCommError also resets the port's error flags, which are discarded here.
DWORD PortweaveEndToEnd::InQueue(HANDLE h) {
    COMSTAT stat{};
    DWORD errors = 0;
    EXPECT_TRUE(ClearCommError(h, &errors, &stat));
    return stat.cbInQue;
}

// Both ends must agree, and the status must match exactly: a raised ring line keeps the wait
// going.
bool PortweaveEndToEnd::WaitConnected(HANDLE h) {
    return host_testing::WaitUntil([&] {
        DWORD status = 0;
        return stack_->RemoteChannelOpen(kLap, kUap, kNap, kChannel) && GetCommModemStatus(h, &status) &&
               status == (MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON);
    });
}

void PortweaveEndToEnd::RemoteSend(const Bytes& bytes) {
    ASSERT_EQ(stack_->RemoteSend(kLap, kUap, kNap, kChannel, bytes), 0u);
}

// Needs an empty ring and at least one byte. The mask is set before the send so the event is not
// missed; the event shows only that data began to arrive, so the count is polled afterwards.
void PortweaveEndToEnd::RemoteSendIntoRing(HANDLE h, const Bytes& bytes) {
    ASSERT_TRUE(SetCommMask(h, EV_RXCHAR));
    RemoteSend(bytes);
    DWORD events = 0;
    ASSERT_TRUE(WaitCommEvent(h, &events, nullptr));
    ASSERT_TRUE(host_testing::WaitUntil([&] { return InQueue(h) == bytes.size(); }));
}

// On a time-out this returns fewer bytes than asked, for the caller's comparison to catch. A
// surplus is kept: with 5 bytes in and 2 asked, 3 wait for the next call.
Bytes PortweaveEndToEnd::RemoteReceive(size_t count) {
    host_testing::WaitUntil([&] {
        Bytes more = stack_->TakeRemoteReceived(kLap, kUap, kNap, kChannel);
        remote_received_.insert(remote_received_.end(), more.begin(), more.end());
        return remote_received_.size() >= count;
    });
    size_t n = std::min(count, remote_received_.size());
    Bytes taken(remote_received_.begin(), remote_received_.begin() + n);
    remote_received_.erase(remote_received_.begin(), remote_received_.begin() + n);
    return taken;
}

// Takes the last handle listed, or 0 when the port has none.
DWORD PortweaveEndToEnd::BtvHandle() {
    std::vector<DWORD> handles = stack_->Handles(kBtvInterface);
    return handles.empty() ? 0 : handles.back();
}

void PortweaveEndToEnd::RemoteLines(BYTE dsr, BYTE cts, BYTE ri, BYTE dcd) {
    const BYTE lines[BTV_LINE_COUNT] = {0, dsr, 0, cts, ri, dcd};
    ASSERT_EQ(stack_->QueueBtv(BtvHandle(), BTV_MODEM_LINES, {}, lines), 0u);
}

std::vector<size_t> PortweaveEndToEnd::SentDataSizes() {
    std::vector<size_t> sizes;
    // The second argument is the message type; the size test keeps records with fewer arguments
    // from being indexed.
    for (auto& call : stack_.CallsTo("IBtv::Send"))
        if (call.args.size() >= 2 && call.args[1] == BTV_DATA) sizes.push_back(call.bytes.size());
    return sizes;
}

// Counts over the whole call record, not from the moment of this call.
bool PortweaveEndToEnd::WaitReceived(size_t count) {
    return host_testing::WaitUntil([&] {
        size_t handed = 0;
        for (auto& call : stack_.CallsTo("IBtv::Receive"))
            if (call.args.size() >= 2 && call.args[1] == BTV_DATA) ++handed;
        return handed >= count;
    });
}

}  // namespace pwtest
