// The fixture of the RFCOMM link's tests: a scripted stack with one peer
// device, a client record and a server record, and the steps that connect
// them. The test thread is the window thread and pumps messages.
#pragma once

#include <host_testing/device.h>
#include <host_testing/stack_script.h>
#include <host_testing/window_driver.h>
#include <tandrel.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "obex_records.h"
#include "obex_rfcomm_link.h"
#include "obex_test_support.h"

namespace obex_test {

// The peer's address, channel and frame size. SetUp registers the device with them and every later
// call on the stack names the same values, so a test that wants an unreachable peer changes one
// part, such as the lap.
constexpr DWORD kPeerLap = 0x1A2B3C;
constexpr BYTE kPeerUap = 0x4D;
constexpr WORD kPeerNap = 0x5E6F;
constexpr BYTE kPeerChannel = 3;
constexpr WORD kPeerFrame = 1024;

inline ObexTpTarget PeerTarget() { return {OBTRANSPORT_BLUETOOTH, kPeerLap, kPeerUap, kPeerNap, kPeerChannel}; }

// Searches all events since the list was last cleared, so an old event also satisfies a wait; the
// connect helpers clear the list for that reason.
inline bool Has(const TestRecord& record, BYTE event) {
    return std::find(record.events.begin(), record.events.end(), event) != record.events.end();
}

class ObexRfcommLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(obex::TxIsFree());
        obex::SetTransportProvider(&obex::RfcommProvider());
        stack_control::RemoteDevice peer;
        peer.lap = kPeerLap;
        peer.uap = kPeerUap;
        peer.nap = kPeerNap;
        peer.name = u"Peer";
        peer.rfcommChannels = {kPeerChannel};
        peer.maxFrameSize = kPeerFrame;
        stack->AddRemoteDevice(peer);
        // Only notes the thread of each event, for the check in TearDown. A test that sets its own
        // onEvent replaces this, and that record's events then go unchecked.
        for (TestRecord* record : {&client, &server})
            record->onEvent = [this](TestRecord&, BYTE) { eventThreads.push_back(GetCurrentThreadId()); };
    }

    void TearDown() override {
        if (obex::IsRegisteredAnywhere(client.get())) {
            // Deinit is refused while the link stands, so a pending disconnect is pumped through
            // to idle first.
            if (OBEX_ClientTpDisconnect(client.get()) == OBRES_PENDING)
                Pump([&] { return client->transport.state == kSideIdle; });
            EXPECT_EQ(OBEX_ClientDeinit(client.get()), OBRES_SUCCESS);
        }
        if (obex::IsRegisteredAnywhere(server.get())) {
            // A server record in the middle of a transfer answers Deinit with OBRES_STATUS_BUSY;
            // the abort ends the transfer beforehand.
            OBEX_ServerAbort(server.get(), OBRSP_INTERNAL_ERROR);
            EXPECT_EQ(OBEX_ServerDeinit(server.get()), OBRES_SUCCESS);
        }
        // The window and the channel go with the last record, so this holds only after both
        // deinits.
        EXPECT_EQ(obex::TransportWindow(), nullptr);
        EXPECT_EQ(stack->RfcHandleForChannel(obex::ListeningChannel()), 0u);
        host_testing::PumpUntilIdle();
        EXPECT_TRUE(obex::TxIsFree());
        obex::SetTransportProvider(nullptr);
        for (DWORD thread : eventThreads) EXPECT_EQ(thread, GetCurrentThreadId());
    }

    // Static, so that a thread function without the fixture's `this` can pump too.
    static bool Pump(const std::function<bool()>& condition) { return host_testing::PumpUntil(condition); }

    void ConnectClient() {
        ASSERT_EQ(client.InitClient(), OBRES_SUCCESS);
        const ObexTpTarget target = PeerTarget();
        ASSERT_EQ(OBEX_ClientTpConnect(client.get(), &target), OBRES_PENDING);
        ASSERT_TRUE(Pump([&] { return Has(client, OBCE_TRANSPORT_UP); }));
        ASSERT_TRUE(obex::IsConnected(client.get()));
        client.events.clear();
    }

    // A peer opens our server channel; the server record hears of it.
    void ConnectServer() {
        ASSERT_EQ(server.InitServer(), OBRES_SUCCESS);
        ASSERT_EQ(stack->RemoteConnect(kPeerLap, kPeerUap, kPeerNap, obex::ListeningChannel()), 0u);
        // Both ends must see the link before a test sends: the record through its event, the peer
        // through its open channel.
        ASSERT_TRUE(Pump([&] {
            return Has(server, OBSE_TRANSPORT_UP) &&
                   stack->RemoteChannelOpen(kPeerLap, kPeerUap, kPeerNap, obex::ListeningChannel());
        }));
        server.events.clear();
    }

    // Bytes the peer received on a channel, waiting until there are `count`.
    Bytes PeerReceived(BYTE channel, size_t count) {
        // The result is not checked: on a timeout the caller gets fewer than `count` bytes. It can
        // also get more: with `count` 7, pieces of 3 and 5 bytes return all 8.
        Pump([&] {
            const Bytes more = stack->TakeRemoteReceived(kPeerLap, kPeerUap, kPeerNap, channel);
            peerIn.insert(peerIn.end(), more.begin(), more.end());
            return peerIn.size() >= count;
        });
        Bytes taken;
        // Leaves peerIn empty, so no bytes carry over to a call for another channel.
        taken.swap(peerIn);
        return taken;
    }

    void PeerSends(BYTE channel, const Bytes& bytes) {
        ASSERT_EQ(stack->RemoteSend(kPeerLap, kPeerUap, kPeerNap, channel, bytes), 0u);
    }

    host_testing::StackScript stack;
    host_testing::MessageBoxScript boxes;
    TestRecord client;
    TestRecord server;
    std::vector<DWORD> eventThreads;
    Bytes peerIn;
};

}  // namespace obex_test
