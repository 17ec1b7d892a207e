// The Btv proxy against the real stack access device and the stand-in stack.
#include <gtest/gtest.h>
#include <windows.h>

#include "btv_proxy.h"
#include "port_harness.h"

namespace pwtest {
namespace {

using PortweaveBtvProxy = PortweaveEndToEnd;

constexpr DWORD kBtvInterface = 1;

// Sends BTV_CONNECT and returns the proxy's result for the caller to assert on. The payload covers
// the whole array, so the terminating NUL goes along: 18 characters of 2 bytes, 36 bytes. The flag
// check is an EXPECT, so a wrong flag marks the test failed but still returns the result.
DWORD Connect(BtvProxy& proxy) {
    static const char16_t kKey[] = u"Drivers\\Active\\98";  // names no port: no link needed
    BtvMessage connect;
    connect.SetPayload(reinterpret_cast<const BYTE*>(kKey), sizeof kKey);
    connect.m_dwType = BTV_CONNECT;
    DWORD result = proxy.Send(0, &connect);
    EXPECT_EQ(connect.m_bFlag, 1) << "the reply's flag reaches the caller's message";
    return result;
}

TEST_F(PortweaveBtvProxy, OpensTheDeviceOnceAndCountsOpens) {
    BtvProxy proxy;
    DWORD first = 0, second = 0;
    ASSERT_EQ(proxy.Open(&first), 0u);
    ASSERT_EQ(proxy.Open(&second), 0u);
    EXPECT_EQ(first, second) << "the Btv handle is the one device handle";
    EXPECT_EQ(proxy.Device().OpenCount(), 2);
    // The first close takes the count from 2 to 1 and must leave the device open; the second takes
    // it to 0 and the handle goes.
    EXPECT_EQ(proxy.Close(first), 0u);
    EXPECT_NE(proxy.Device().Handle(), nullptr);
    EXPECT_EQ(proxy.Close(second), 0u);
    EXPECT_EQ(proxy.Device().Handle(), nullptr);
    BtvMessage* message = nullptr;
    EXPECT_EQ(proxy.Receive(0, nullptr, &message), static_cast<DWORD>(HGW_DEVICE_NO_HANDLE));
}

TEST_F(PortweaveBtvProxy, SendAndReceiveThroughStackgate) {
    BtvProxy proxy;
    DWORD handle = 0;
    ASSERT_EQ(proxy.Open(&handle), 0u);
    BtvMessage* message = nullptr;
    EXPECT_EQ(proxy.Receive(handle, nullptr, &message), static_cast<DWORD>(HGW_DEVICE_CONTROL_FAILED))
        << "Stackgate refuses a receive before the connect";
    ASSERT_EQ(Connect(proxy), 0u);

    DWORD type = 99;
    EXPECT_EQ(proxy.Receive(handle, &type, &message), 0u);
    EXPECT_EQ(message, nullptr) << "nothing held: no message, no failure";

    BYTE data[2876] = {};
    BtvMessage out;
    out.SetPayload(data, sizeof data);
    EXPECT_EQ(proxy.Send(handle, &out), 0u);
    EXPECT_EQ(out.m_dwAux, sizeof data) << "the stack's count of accepted bytes comes back";

    // QueueBtv wants the stack's own handle for this connection, not the device handle that Open
    // returned; back() takes the latest one.
    DWORD stackHandle = stack_->Handles(kBtvInterface).back();
    ASSERT_EQ(stack_->QueueBtv(stackHandle, BTV_DATA, Bytes(5027, 0x5A), nullptr), 0u);
    // Manual-reset and unsignalled: the first wait can end only through the queued message, and
    // once set the event stays set for the last wait.
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(proxy.Wait(handle, never, INFINITE), 0u);
    ASSERT_EQ(proxy.Receive(handle, &type, &message), 0u);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(type, static_cast<DWORD>(BTV_DATA));
    EXPECT_EQ(message->m_cbPayload, 5027u) << "the largest message that fits the reply buffer";
    // A received message belongs to the caller, who deletes it.
    delete message;

    // 5100 bytes exceed the 5027 that fit. The receive fails without a message, and the next one
    // succeeds with none, which shows that the failed receive consumed it.
    ASSERT_EQ(stack_->QueueBtv(stackHandle, BTV_DATA, Bytes(5100, 0x5A), nullptr), 0u);
    message = nullptr;
    EXPECT_EQ(proxy.Receive(handle, &type, &message), static_cast<DWORD>(HGW_DEVICE_CONTROL_FAILED));
    EXPECT_EQ(message, nullptr);
    EXPECT_EQ(proxy.Receive(handle, &type, &message), 0u);
    EXPECT_EQ(message, nullptr) << "the message that did not fit is gone";

    SetEvent(never);
    EXPECT_NE(proxy.Wait(handle, never, INFINITE), 0u) << "the caller's event ends the wait";
    CloseHandle(never);

    BtvMessage disconnect;
    disconnect.m_dwType = BTV_DISCONNECT;
    EXPECT_EQ(proxy.Send(handle, &disconnect), 0u);
    proxy.Close(handle);
}

TEST_F(PortweaveBtvProxy, MissingDeviceFailsTheOpen) {
    // With the device unloaded, creating the proxy still succeeds, because the device is first
    // needed in Open.
    UnloadPort();
    UnloadStackgate();
    IBtv* proxy = nullptr;
    ASSERT_EQ(CreateBtvProxy(&proxy), 0);
    DWORD handle = 0;
    EXPECT_EQ(proxy->Open(&handle), static_cast<DWORD>(BTV_PROXY_NO_HANDLE));
    delete proxy;
}

}  // namespace
}  // namespace pwtest
