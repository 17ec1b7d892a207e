// The RFCOMM link layer on the stand-in stack: set-up and teardown, the
// client's link to a scripted peer, a peer connecting to the server channel,
// refused sends, the stack going down and coming back, and deinit while a
// transfer runs. The test thread is the window thread and pumps messages.
#include <atomic>

#include "obex_rfcomm_link_fixture.h"
#include "obex_wire.h"

namespace obex_test {
namespace {

TEST_F(ObexRfcommLink, FirstInitSetsUpAndLastDeinitTearsDown) {
    ASSERT_EQ(server.InitServer(), OBRES_SUCCESS);
    const HWND window = obex::TransportWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindow(window));
    WCHAR className[64] = {};
    GetClassNameW(window, className, 64);
    EXPECT_EQ(std::u16string(className), u"OBEX Norvane BT Class");
    EXPECT_NE(stack->RfcHandleForChannel(obex::ListeningChannel()), 0u);
    EXPECT_EQ(server->transport.state, kSideIdle);
    EXPECT_EQ(server->transport.window, window);

    ASSERT_EQ(client.InitClient(), OBRES_SUCCESS);
    EXPECT_EQ(obex::TransportWindow(), window);  // one transport for both sides
    EXPECT_EQ(OBEX_ClientDeinit(client.get()), OBRES_SUCCESS);
    EXPECT_EQ(obex::TransportWindow(), window);  // the server still uses it
    EXPECT_EQ(OBEX_ServerDeinit(server.get()), OBRES_SUCCESS);
    EXPECT_EQ(obex::TransportWindow(), nullptr);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ObexRfcommLink, ClientSessionWithAPeer) {
    ConnectClient();
    EXPECT_EQ(OBEX_ClientTpConnect(client.get(), nullptr), OBRES_INVALID_PARAMETER);
    const ObexTpTarget target = PeerTarget();
    EXPECT_EQ(OBEX_ClientTpConnect(client.get(), &target), OBRES_STATUS_BUSY);

    // CONNECT announces four times the negotiated frame size.
    ASSERT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_CONNECT, nullptr, 0), OBRES_PENDING);
    const Bytes connect = PeerReceived(kPeerChannel, 7);
    Bytes expected = Hex("80 0007 10 00 0000");
    obex::StoreBe16(expected.data() + 5, obex::AdvertisedMaxPacket(kPeerFrame));
    EXPECT_EQ(ToHex(connect), ToHex(expected));
    PeerSends(kPeerChannel, Hex("A0 0007 10 00 0400"));
    ASSERT_TRUE(Pump([&] { return Has(client, OBCE_COMPLETE); }));

    // A PUT larger than a frame goes out frame by frame as the buffer returns.
    TestObject object{Pattern(3000)};
    ASSERT_EQ(OBEX_ClientPut(client.get(), &object), OBRES_PENDING);
    Bytes packet = PeerReceived(kPeerChannel, 1024);
    EXPECT_EQ(packet[0], OBOP_PUT);
    EXPECT_EQ(obex::LoadBe16(packet.data() + 1), 1024);
    PeerSends(kPeerChannel, Hex("90 0003"));
    packet = PeerReceived(kPeerChannel, 1024);
    PeerSends(kPeerChannel, Hex("90 0003"));
    packet = PeerReceived(kPeerChannel, 3 + 3 + 3000 - 2 * (1024 - 6));
    PeerSends(kPeerChannel, Hex("90 0003"));
    packet = PeerReceived(kPeerChannel, 6);
    EXPECT_EQ(ToHex(packet), "82 00 06 49 00 03");
    PeerSends(kPeerChannel, Hex("A0 0003"));
    ASSERT_TRUE(Pump([&] { return client.events.size() == 2; }));
    EXPECT_EQ(client.events, (std::vector<BYTE>{OBCE_COMPLETE, OBCE_COMPLETE}));

    EXPECT_EQ(OBEX_ClientTpDisconnect(client.get()), OBRES_PENDING);
    EXPECT_EQ(client->transport.state, kSideDisconnecting);
    ASSERT_TRUE(Pump([&] { return Has(client, OBCE_TRANSPORT_DOWN); }));
    EXPECT_FALSE(obex::IsConnected(client.get()));
    EXPECT_EQ(client->transport.state, kSideIdle);
    EXPECT_EQ(OBEX_ClientTpDisconnect(client.get()), OBRES_NO_CONNECTION);
    // The peer hears the release on the air's own thread.
    EXPECT_TRUE(
        host_testing::WaitUntil([&] { return !stack->RemoteChannelOpen(kPeerLap, kPeerUap, kPeerNap, kPeerChannel); }));
}

TEST_F(ObexRfcommLink, UnreachablePeerEndsTheConnectWithTransportDown) {
    ASSERT_EQ(client.InitClient(), OBRES_SUCCESS);
    ObexTpTarget nobody = PeerTarget();
    nobody.lap = 0x999999;
    ASSERT_EQ(OBEX_ClientTpConnect(client.get(), &nobody), OBRES_PENDING);
    ASSERT_TRUE(Pump([&] { return Has(client, OBCE_TRANSPORT_DOWN); }));
    host_testing::PumpUntilIdle();
    EXPECT_EQ(client.events, std::vector<BYTE>{OBCE_TRANSPORT_DOWN});
    EXPECT_EQ(client->transport.state, kSideIdle);

    client.events.clear();
    const ObexTpTarget target = PeerTarget();
    ASSERT_EQ(OBEX_ClientTpConnect(client.get(), &target), OBRES_PENDING);
    ASSERT_TRUE(Pump([&] { return Has(client, OBCE_TRANSPORT_UP); }));
}

TEST_F(ObexRfcommLink, DisconnectWhileConnectingStillEndsTheLink) {
    ASSERT_EQ(client.InitClient(), OBRES_SUCCESS);
    const ObexTpTarget target = PeerTarget();
    ASSERT_EQ(OBEX_ClientTpConnect(client.get(), &target), OBRES_PENDING);
    ASSERT_EQ(OBEX_ClientTpDisconnect(client.get()), OBRES_PENDING);
    ASSERT_TRUE(Pump([&] { return Has(client, OBCE_TRANSPORT_DOWN); }));
    EXPECT_FALSE(Has(client, OBCE_TRANSPORT_UP));
    EXPECT_EQ(client->transport.state, kSideIdle);
}

TEST_F(ObexRfcommLink, PeerConnectsToTheServerChannel) {
    ConnectServer();
    const BYTE channel = obex::ListeningChannel();
    host_testing::PumpUntilIdle();
    EXPECT_TRUE(server.events.empty());  // the link came up once, however often the machine said so
    EXPECT_TRUE(obex::IsConnected(server.get()));

    PeerSends(channel, Hex("80 0007 10 00 0400"));
    const Bytes response = PeerReceived(channel, 7);
    EXPECT_EQ(response[0], 0xA0);
    ASSERT_TRUE(Pump([&] { return Has(server, OBSE_OP_COMPLETE); }));
    EXPECT_EQ(server.events, (std::vector<BYTE>{OBSE_CONNECT_REQUEST, OBSE_OP_COMPLETE}));

    ASSERT_EQ(stack->RemoteDisconnect(kPeerLap, kPeerUap, kPeerNap), 0u);
    ASSERT_TRUE(Pump([&] { return Has(server, OBSE_TRANSPORT_DOWN); }));
    EXPECT_EQ(server->transport.state, kSideIdle);

    // The channel serves the next peer.
    server.events.clear();
    ASSERT_EQ(stack->RemoteConnect(kPeerLap, kPeerUap, kPeerNap, channel), 0u);
    ASSERT_TRUE(Pump([&] { return Has(server, OBSE_TRANSPORT_UP); }));
}

TEST_F(ObexRfcommLink, ClientAndServerRecordsEachGetTheirOwnLink) {
    ASSERT_EQ(server.InitServer(), OBRES_SUCCESS);
    ConnectClient();
    ASSERT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_DISCONNECT, nullptr, 0), OBRES_PENDING);
    PeerReceived(kPeerChannel, 3);
    PeerSends(kPeerChannel, Hex("A0 0003"));
    ASSERT_TRUE(Pump([&] { return Has(client, OBCE_COMPLETE); }));
    EXPECT_TRUE(server.events.empty());

    ASSERT_EQ(OBEX_ClientTpDisconnect(client.get()), OBRES_PENDING);
    ASSERT_TRUE(Pump([&] { return Has(client, OBCE_TRANSPORT_DOWN); }));
    client.events.clear();

    const BYTE channel = obex::ListeningChannel();
    ASSERT_EQ(stack->RemoteConnect(kPeerLap, kPeerUap, kPeerNap, channel), 0u);
    ASSERT_TRUE(Pump([&] {
        return Has(server, OBSE_TRANSPORT_UP) && stack->RemoteChannelOpen(kPeerLap, kPeerUap, kPeerNap, channel);
    }));
    PeerSends(channel, Hex("81 0003"));
    PeerReceived(channel, 3);
    EXPECT_TRUE(Has(server, OBSE_DISCONNECT_REQUEST));
    EXPECT_TRUE(client.events.empty());
}

TEST_F(ObexRfcommLink, SecondClientRecordWaitsForTheSide) {
    ConnectClient();
    TestRecord other;
    ASSERT_EQ(other.InitClient(), OBRES_SUCCESS);
    const ObexTpTarget target = PeerTarget();
    EXPECT_EQ(OBEX_ClientTpConnect(other.get(), &target), OBRES_STATUS_BUSY);
    EXPECT_EQ(OBEX_ClientTpDisconnect(other.get()), OBRES_NO_CONNECTION);
    EXPECT_EQ(OBEX_ClientDeinit(other.get()), OBRES_SUCCESS);
    EXPECT_TRUE(obex::IsConnected(client.get()));
    EXPECT_TRUE(other.events.empty());
}

TEST_F(ObexRfcommLink, RefusedStartRequestEndsTheConnect) {
    ASSERT_EQ(client.InitClient(), OBRES_SUCCESS);
    stack->FailCall("IRfc::Send", CORVEX_ERR_NO_LINK, 1);
    const ObexTpTarget target = PeerTarget();
    ASSERT_EQ(OBEX_ClientTpConnect(client.get(), &target), OBRES_PENDING);
    ASSERT_TRUE(Pump([&] { return Has(client, OBCE_TRANSPORT_DOWN); }));
    EXPECT_EQ(client->transport.state, kSideIdle);
}

TEST_F(ObexRfcommLink, RefusedDataSendDropsTheLink) {
    host_testing::ScaledClock fast(4.0);  // the refusals' pauses
    ConnectClient();
    stack->FailCall("IRfc::Send", CORVEX_ERR_NO_LINK, 0);
    TestObject object{Pattern(100)};
    EXPECT_EQ(OBEX_ClientPut(client.get(), &object), OBRES_FAILED);
    ASSERT_TRUE(Pump([&] { return Has(client, OBCE_TRANSPORT_DOWN); }));
    EXPECT_EQ(client.events, (std::vector<BYTE>{OBCE_OP_ABORTED, OBCE_TRANSPORT_DOWN}));
    EXPECT_EQ(OBEX_ClientGetAbortReason(client.get()), OBREASON_LINK_DISCONNECTED);
    // The refused release and close each gave the question beep.
    EXPECT_EQ(boxes.beeps(), (std::vector<UINT>{MB_ICONQUESTION, MB_ICONQUESTION}));
    EXPECT_TRUE(obex::TxIsFree());
    EXPECT_EQ(client->transport.state, kSideIdle);
    stack->ClearFailures();
}

TEST_F(ObexRfcommLink, StackDownDuringATransferAndBackUp) {
    host_testing::ScaledClock fast(4.0);  // the settling pause after the restart
    ConnectClient();
    const HWND window = obex::TransportWindow();
    TestObject object{Pattern(5000)};
    ASSERT_EQ(OBEX_ClientPut(client.get(), &object), OBRES_PENDING);
    PeerReceived(kPeerChannel, 255);  // the first packet is out; the peer keeps quiet

    stack->Stop();
    ASSERT_TRUE(Pump([&] { return Has(client, OBCE_OP_ABORTED); }));
    host_testing::PumpUntilIdle();
    EXPECT_EQ(client.events, std::vector<BYTE>{OBCE_OP_ABORTED});
    EXPECT_EQ(OBEX_ClientGetAbortReason(client.get()), OBREASON_LINK_DISCONNECTED);
    EXPECT_FALSE(obex::IsConnected(client.get()));
    EXPECT_EQ(client->transport.state, kSideIdle);
    const ObexTpTarget target = PeerTarget();
    EXPECT_EQ(OBEX_ClientTpConnect(client.get(), &target), OBRES_FAILED);  // no stack to connect through

    stack->Start();
    ASSERT_TRUE(Pump([&] { return stack->RfcHandleForChannel(obex::ListeningChannel()) != 0; }));
    EXPECT_EQ(obex::TransportWindow(), window);
    client.events.clear();
    ASSERT_EQ(OBEX_ClientTpConnect(client.get(), &target), OBRES_PENDING);
    ASSERT_TRUE(Pump([&] { return Has(client, OBCE_TRANSPORT_UP); }));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ObexRfcommLink, StackDownEndsTheServersLinkToo) {
    host_testing::ScaledClock fast(4.0);
    ConnectServer();
    stack->Stop();
    ASSERT_TRUE(Pump([&] { return Has(server, OBSE_TRANSPORT_DOWN); }));
    EXPECT_FALSE(obex::IsConnected(server.get()));
    stack->Start();
    ASSERT_TRUE(Pump([&] { return stack->RfcHandleForChannel(obex::ListeningChannel()) != 0; }));
}

// The machine reports a server link up more than once; a report still
// queued when the stack goes down belongs to the lost link and is dropped,
// so the next peer's link is the one the record hears of.
TEST_F(ObexRfcommLink, LinkReportsQueuedBehindStackDownAreDropped) {
    host_testing::ScaledClock fast(4.0);
    ConnectServer();
    const HWND window = obex::TransportWindow();
    const BYTE channel = obex::ListeningChannel();
    PostMessageW(window, WM_OBEX_STACK_STATUS, QUORL_STATUS_STACK_DOWN, 0);
    PostMessageW(window, WM_OBEX_TRANSPORT_UP, 0, 0);  // posted by the old worker just before it stopped
    host_testing::PumpUntilIdle();
    EXPECT_EQ(server.events, std::vector<BYTE>{OBSE_TRANSPORT_DOWN});
    EXPECT_FALSE(obex::IsConnected(server.get()));
    EXPECT_EQ(server->transport.state, kSideIdle);

    server.events.clear();
    PostMessageW(window, WM_OBEX_STACK_STATUS, QUORL_STATUS_STACK_UP, 0);
    ASSERT_TRUE(Pump([&] { return stack->RfcHandleForChannel(channel) != 0; }));
    ASSERT_EQ(stack->RemoteConnect(kPeerLap, kPeerUap, kPeerNap, channel), 0u);
    ASSERT_TRUE(Pump([&] { return Has(server, OBSE_TRANSPORT_UP); }));
    EXPECT_TRUE(obex::IsConnected(server.get()));
}

TEST_F(ObexRfcommLink, StackStatusUpRebuildsOnlyAfterItWasMarked) {
    host_testing::ScaledClock fast(4.0);
    ASSERT_EQ(client.InitClient(), OBRES_SUCCESS);
    const HWND window = obex::TransportWindow();
    const DWORD handle = stack->RfcHandleForChannel(obex::ListeningChannel());
    ASSERT_NE(handle, 0u);

    // "Up" without an earlier "down" or "starting" changes nothing.
    PostMessageW(window, WM_OBEX_STACK_STATUS, QUORL_STATUS_STACK_UP, 0);
    host_testing::PumpUntilIdle();
    EXPECT_EQ(stack->RfcHandleForChannel(obex::ListeningChannel()), handle);

    // "Starting" then "up": the channel is registered anew, the window stays.
    PostMessageW(window, WM_OBEX_STACK_STATUS, QUORL_STATUS_STACK_STARTING, 0);
    PostMessageW(window, WM_OBEX_STACK_STATUS, QUORL_STATUS_STACK_UP, 0);
    ASSERT_TRUE(Pump([&] {
        const DWORD now = stack->RfcHandleForChannel(obex::ListeningChannel());
        return now != 0 && now != handle;
    }));
    EXPECT_EQ(obex::TransportWindow(), window);
    EXPECT_TRUE(client.events.empty());
}

TEST_F(ObexRfcommLink, SetUpFailuresShowTheirMessageAndLeaveTheRestForTheNextTry) {
    struct Case {
        const char* op;
        const char16_t* message;
        bool server;  // a failed server Init also ends its side again: nothing is held to end
    };
    for (const Case& c : {Case{"Tandrel:GetRfcInterface", u"RFCOMM GetInterface FAILED", false},
                          Case{"IRfc::Register", u"RFCOMM Register FAILED", false},
                          Case{"IRfc::Register", u"RFCOMM Register FAILED", true}}) {
        SCOPED_TRACE(c.op);
        TestRecord& record = c.server ? server : client;
        auto init = [&] { return c.server ? record.InitServer() : record.InitClient(); };
        const size_t shown = boxes.boxes().size();
        stack->FailCall(c.op, CORVEX_ERR_NO_MEMORY, 1);
        EXPECT_EQ(init(), OBRES_FAILED);
        EXPECT_FALSE(obex::IsRegisteredAnywhere(record.get()));
        ASSERT_EQ(boxes.boxes().size(), shown + 1);
        EXPECT_EQ(boxes.boxes().back().text, c.message);
        EXPECT_EQ(boxes.boxes().back().caption, u"Error");  // no caption given: the platform's
        EXPECT_EQ(boxes.boxes().back().type, 0u);
        EXPECT_EQ(obex::TransportWindow(), nullptr);
        EXPECT_EQ(stack.CountCalls("IRfc::Unregister"), 0u);

        EXPECT_EQ(init(), OBRES_SUCCESS);
        EXPECT_EQ(c.server ? OBEX_ServerDeinit(record.get()) : OBEX_ClientDeinit(record.get()), OBRES_SUCCESS);
        // Every interface the attempts got was released once, at the teardown.
        size_t got = 0;
        for (const auto& call : stack.CallsTo("Tandrel:GetRfcInterface")) got += call.result == 0;
        EXPECT_EQ(stack.CountCalls("Tandrel:ReleaseRfcInterface"), got);
        stack->ClearCalls();
    }
}

// A data indication whose end the test can see.
class WatchedData : public CRfcDataIndication {
public:
    WatchedData(BYTE channel, const Bytes& bytes, std::atomic<bool>& freed)
        : CRfcDataIndication(channel, static_cast<WORD>(bytes.size()), bytes.data()), freed_(freed) {}
    ~WatchedData() override { freed_ = true; }

private:
    std::atomic<bool>& freed_;
};

// A set-up that stops short of the window leaves the channel's machine
// running: what a peer sends meanwhile is freed, not posted to nobody.
TEST_F(ObexRfcommLink, DataArrivingWhileNoWindowExistsIsFreed) {
    // A class of that name whose windows cannot be created fails the window step.
    WNDCLASSW refusing = {};
    refusing.lpfnWndProc = [](HWND, UINT message, WPARAM, LPARAM) -> LRESULT { return message == WM_CREATE ? -1 : 0; };
    refusing.lpszClassName = u"OBEX Norvane BT Class";
    ASSERT_NE(RegisterClassW(&refusing), 0);
    EXPECT_EQ(server.InitServer(), OBRES_FAILED);
    ASSERT_FALSE(boxes.boxes().empty());
    EXPECT_EQ(boxes.boxes().back().text, u"CreateWindow() FAILED");

    const BYTE channel = obex::ListeningChannel();
    ASSERT_EQ(stack->RemoteConnect(kPeerLap, kPeerUap, kPeerNap, channel), 0u);
    ASSERT_TRUE(
        host_testing::WaitUntil([&] { return stack->RemoteChannelOpen(kPeerLap, kPeerUap, kPeerNap, channel); }));
    std::atomic<bool> freed{false};
    ASSERT_EQ(stack->QueueRfc(stack->RfcHandleForChannel(channel), new WatchedData(channel, Hex("81 00 03"), freed)),
              0u);
    EXPECT_TRUE(host_testing::WaitUntil([&] { return freed.load(); }));

    // With the class free again the next Init completes the transport.
    ASSERT_TRUE(UnregisterClassW(u"OBEX Norvane BT Class", nullptr));
    EXPECT_EQ(server.InitServer(), OBRES_SUCCESS);
    EXPECT_NE(obex::TransportWindow(), nullptr);
}

// A program whose window thread ends while its link still stands (it left
// without disconnecting): what the peer sent that the window never took,
// and what it sends after, is freed; the link is released, so the peer sees
// it close; and the record can let go of the side although no "down" ever
// reached it.
TEST_F(ObexRfcommLink, DataAfterTheWindowThreadEndedIsFreedAndTheLinkReleased) {
    struct Leaving {
        TestRecord record;
        std::function<void()> peerSends;
        bool queued = false;
    } leaving;
    std::atomic<bool> firstFreed{false};
    leaving.peerSends = [&] {
        stack->QueueRfc(stack->RfcHandleForChannel(obex::ListeningChannel()),
                        new WatchedData(kPeerChannel, Hex("A0 00 03"), firstFreed));
    };
    const HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            Leaving& l = *static_cast<Leaving*>(parameter);
            if (l.record.InitClient() != OBRES_SUCCESS) return 1;
            const ObexTpTarget target = PeerTarget();
            if (OBEX_ClientTpConnect(l.record.get(), &target) != OBRES_PENDING) return 1;
            if (!Pump([&] { return Has(l.record, OBCE_TRANSPORT_UP); })) return 1;
            // The peer's bytes reach the window's queue; the thread ends before taking them.
            l.peerSends();
            l.queued = host_testing::WaitUntil([&] {
                MSG msg;
                return PeekMessageW(&msg, obex::TransportWindow(), WM_OBEX_DATA_RECEIVED, WM_OBEX_DATA_RECEIVED,
                                    PM_NOREMOVE) != FALSE;
            });
            return 0;
        },
        &leaving, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 20000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    ASSERT_EQ(code, 0u);
    ASSERT_TRUE(leaving.queued);
    EXPECT_FALSE(IsWindow(obex::TransportWindow()));

    std::atomic<bool> lateFreed{false};
    ASSERT_EQ(stack->QueueRfc(stack->RfcHandleForChannel(obex::ListeningChannel()),
                              new WatchedData(kPeerChannel, Hex("A0 00 03"), lateFreed)),
              0u);
    EXPECT_TRUE(host_testing::WaitUntil([&] { return lateFreed.load() && firstFreed.load(); }));
    EXPECT_TRUE(
        host_testing::WaitUntil([&] { return !stack->RemoteChannelOpen(kPeerLap, kPeerUap, kPeerNap, kPeerChannel); }));
    EXPECT_EQ(OBEX_ClientDeinit(leaving.record.get()), OBRES_SUCCESS);
}

// A program that ends in the middle of its DISCONNECT: the record refuses
// to deinitialise, and nothing would release the link. The library's unload
// closes the link (after the DISCONNECT, which a dropped handle alone could
// cut off) and the stack handle, so the peer sees the link end; the next
// load starts afresh.
TEST_F(ObexRfcommLink, UnloadWithARequestRunningClosesThePeersLink) {
    ConnectClient();
    ASSERT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_DISCONNECT, nullptr, 0), OBRES_PENDING);
    ASSERT_EQ(OBEX_ClientDeinit(client.get()), OBRES_STATUS_BUSY);
    obex::UnloadTransport();
    const std::vector<stack_control::CallRecord> sends = stack.CallsTo("IRfc::Send");
    EXPECT_EQ(std::count_if(sends.begin(), sends.end(),
                            [](const stack_control::CallRecord& send) {
                                return send.args.size() >= 2 && send.args[1] == RFC_SERVICE_CLOSE && send.result == 0;
                            }),
              1);
    EXPECT_TRUE(
        host_testing::WaitUntil([&] { return !stack->RemoteChannelOpen(kPeerLap, kPeerUap, kPeerNap, kPeerChannel); }));
    EXPECT_EQ(stack->RfcHandleForChannel(obex::ListeningChannel()), 0u);
    EXPECT_EQ(obex::TransportWindow(), nullptr);
    EXPECT_FALSE(obex::IsRegisteredAnywhere(client.get()));
    EXPECT_TRUE(obex::TxIsFree());
    ConnectClient();  // loaded again: a session as the first
}

TEST_F(ObexRfcommLink, ClientDeinitDuringATransferIsRefusedAndTheTransferGoesOn) {
    ConnectClient();
    TestObject object{Pattern(10)};
    ASSERT_EQ(OBEX_ClientPut(client.get(), &object), OBRES_PENDING);
    EXPECT_EQ(OBEX_ClientDeinit(client.get()), OBRES_STATUS_BUSY);
    PeerReceived(kPeerChannel, 16);
    PeerSends(kPeerChannel, Hex("90 0003"));
    PeerReceived(kPeerChannel, 6);
    PeerSends(kPeerChannel, Hex("A0 0003"));
    ASSERT_TRUE(Pump([&] { return Has(client, OBCE_COMPLETE); }));
    // Connected but idle: refused, and the record stays for a disconnect.
    EXPECT_EQ(OBEX_ClientDeinit(client.get()), OBRES_FAILED);
    EXPECT_TRUE(obex::IsRegisteredAnywhere(client.get()));
}

TEST_F(ObexRfcommLink, ServerDeinitDuringATransferReleasesTheLink) {
    ConnectServer();
    const BYTE channel = obex::ListeningChannel();
    TestObject sink;
    server.onEvent = [&](TestRecord& r, BYTE event) {
        if (event == OBSE_OBJECT_NEEDED) OBEX_ServerAccept(r.get(), &sink);
    };
    const Bytes body = Pattern(300);
    PeerSends(channel, Packet(OBOP_PUT, {}, {HeaderBytes(OBHI_BODY, body)}));
    PeerReceived(channel, 3);  // Continue
    EXPECT_EQ(sink.data, body);
    EXPECT_EQ(OBEX_ServerDeinit(server.get()), OBRES_STATUS_BUSY);

    OBEX_ServerAbort(server.get(), OBRSP_SERVICE_UNAVAILABLE);
    EXPECT_EQ(OBEX_ServerDeinit(server.get()), OBRES_SUCCESS);
    EXPECT_EQ(obex::TransportWindow(), nullptr);
    EXPECT_TRUE(obex::TxIsFree());
    ASSERT_TRUE(
        host_testing::WaitUntil([&] { return !stack->RemoteChannelOpen(kPeerLap, kPeerUap, kPeerNap, channel); }));
}

TEST_F(ObexRfcommLink, EmptyDataIndicationIsDropped) {
    ConnectClient();
    const DWORD handle = stack->RfcHandleForChannel(obex::ListeningChannel());
    ASSERT_EQ(stack->QueueRfc(handle, new CRfcDataIndication(kPeerChannel, 0, nullptr)), 0u);
    ASSERT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_DISCONNECT, nullptr, 0), OBRES_PENDING);
    PeerReceived(kPeerChannel, 3);
    PeerSends(kPeerChannel, Hex("A0 0003"));
    ASSERT_TRUE(Pump([&] { return Has(client, OBCE_COMPLETE); }));
    EXPECT_EQ(client.events, std::vector<BYTE>{OBCE_COMPLETE});
}

}  // namespace
}  // namespace obex_test
