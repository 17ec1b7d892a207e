// RFCOMM through the stack core: links to this handheld itself, to scripted
// devices, scripted primitives, waits and the call record.
#include <gtest/gtest.h>

#include <future>
#include <set>

#include "corvex_air.h"
#include "corvex_helpers.h"

namespace {

using namespace stack_test;

// The stack gives the address in three parts, and CBdAddress takes them in the same order: LAP,
// UAP, NAP. Tests that link the handheld to itself use this address as the peer.
CBdAddress LocalAddress(host_testing::StackScript& stack) {
    DWORD lap = 0;
    BYTE uap = 0;
    WORD nap = 0;
    stack->GetLocalAddress(&lap, &uap, &nap);
    return CBdAddress(lap, uap, nap);
}

// One RFCOMM user with an interface of its own. The tests pass channel 0 for a client and the
// channel to listen on for a server. `rfc` is declared first, so the interface is held before the
// constructor registers. There is no Unregister: releasing the interface in the destructor drops
// the registration.
struct Endpoint {
    HeldRfc rfc;
    DWORD handle = 0;
    explicit Endpoint(BYTE channel) { EXPECT_EQ(rfc->Register(&handle, channel), 0u); }
    // IRfc::Send takes a non-const pointer, and the cast lets tests pass temporaries. Such a
    // message lives until the end of the calling statement, so it is gone once Send has returned
    // and the statement ends.
    DWORD Send(const CRfcCommand& message) { return rfc->Send(handle, const_cast<CRfcCommand*>(&message)); }
    std::unique_ptr<CRfcCommand> Expect(const char16_t* className) {
        return stack_test::Expect(rfc.get(), handle, className);
    }
};

TEST(StackCorvexRfc, AClientAndAServerOfOneHandheldTalkThroughTheLoopback) {
    host_testing::StackScript stack;
    // Both users live in this one process but hold separate interfaces and handles, so each has
    // its own queue of primitives. The test plays both sides in turn on a single thread, which
    // works because Send returns without waiting for the peer's answer.
    Endpoint server(1), client(0);
    CBdAddress local = LocalAddress(stack);

    ASSERT_EQ(client.Send(CRfcStartRequest(local)), 0u);
    auto start = client.Expect(u"CRfcStartConfirm");
    ASSERT_TRUE(start);
    EXPECT_TRUE(start->IsAccepted());
    EXPECT_EQ(start->GetAddress(), local);

    // The server hears the link start with the first primitive for its channel.
    ASSERT_EQ(client.Send(CRfcParameterNegotiationRequest(1, 2048, TRUE, 7)), 0u);
    auto started = server.Expect(u"CRfcStartIndication");
    ASSERT_TRUE(started);
    EXPECT_EQ(started->GetAddress(), local);
    auto negotiation = server.Expect(u"CRfcParameterNegotiationIndication");
    ASSERT_TRUE(negotiation);
    EXPECT_EQ(negotiation->GetFrameSize(), 2048);
    ASSERT_EQ(server.Send(CRfcStartResponse(TRUE)), 0u);
    // The server answers with a smaller frame than the 2048 it was offered, and 512 is what the
    // client's confirm carries. The client has to go by the confirm, not by its own request.
    ASSERT_EQ(server.Send(CRfcParameterNegotiationResponse(1, 512, TRUE, TRUE, 7)), 0u);
    auto negotiated = client.Expect(u"CRfcParameterNegotiationConfirm");
    ASSERT_TRUE(negotiated);
    EXPECT_TRUE(negotiated->IsAccepted());
    EXPECT_EQ(negotiated->GetFrameSize(), 512);

    ASSERT_EQ(client.Send(CRfcEstablishmentRequest(1)), 0u);
    auto establish = server.Expect(u"CRfcEstablishmentIndication");
    ASSERT_TRUE(establish);
    EXPECT_EQ(establish->GetChannel(), 1);
    ASSERT_EQ(server.Send(CRfcEstablishmentResponse(1, TRUE)), 0u);
    auto established = client.Expect(u"CRfcEstablishmentConfirm");
    ASSERT_TRUE(established);
    EXPECT_TRUE(established->IsAccepted());

    const BYTE hello[] = {'h', 'i'};
    ASSERT_EQ(client.Send(CRfcDataRequest(1, 2, hello)), 0u);
    auto data = server.Expect(u"CRfcDataIndication");
    ASSERT_TRUE(data);
    EXPECT_EQ(static_cast<CRfcData*>(data.get())->GetLength(), 2);
    // Data also flows from server to client on the same channel. The length of 1 sends just the
    // first byte of `hello`.
    ASSERT_EQ(server.Send(CRfcDataRequest(1, 1, hello)), 0u);
    EXPECT_TRUE(client.Expect(u"CRfcDataIndication"));

    // The two steps down are separate: the release ends channel 1, the close ends the link beneath
    // it. The server hears an indication for each, in that order.
    ASSERT_EQ(client.Send(CRfcReleaseRequest(1)), 0u);
    EXPECT_TRUE(server.Expect(u"CRfcReleaseIndication"));
    ASSERT_EQ(client.Send(CRfcCloseRequest()), 0u);
    EXPECT_TRUE(server.Expect(u"CRfcCloseIndication"));
    // The link is gone on both sides.
    EXPECT_EQ(client.Send(CRfcDataRequest(1, 2, hello)), static_cast<DWORD>(CORVEX_ERR_NO_LINK));
}

TEST(StackCorvexRfc, AnUnreachableDeviceRefusesTheStartAndClosesTheLink) {
    host_testing::StackScript stack;
    Endpoint client(0);
    // No device was added, so nobody has this address. Send still returns 0, because it only
    // reports that the request was taken; the refusal arrives later as a confirm that is not
    // accepted, followed by the close.
    ASSERT_EQ(client.Send(CRfcStartRequest(CBdAddress(1, 2, 3))), 0u);
    auto start = client.Expect(u"CRfcStartConfirm");
    ASSERT_TRUE(start);
    EXPECT_FALSE(start->IsAccepted());
    EXPECT_TRUE(client.Expect(u"CRfcCloseIndication"));
}

TEST(StackCorvexRfc, AChannelNobodyListensOnIsRefused) {
    host_testing::StackScript stack;
    Endpoint client(0);
    ASSERT_EQ(client.Send(CRfcStartRequest(LocalAddress(stack))), 0u);
    // The confirm has to be taken off the queue first, or the next Expect would receive it in
    // place of the negotiation's answer. The result is dropped, yet Expect itself fails the test
    // when the class is wrong.
    client.Expect(u"CRfcStartConfirm");
    // The link to the handheld itself stands, but no user registered channel 9. The refusal
    // therefore concerns the channel and comes with the negotiation, not with the start.
    ASSERT_EQ(client.Send(CRfcParameterNegotiationRequest(9, 2048, TRUE, 7)), 0u);
    auto refused = client.Expect(u"CRfcParameterNegotiationConfirm");
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->IsAccepted());
}

TEST(StackCorvexRfc, AScriptedDeviceAcceptsItsChannelsAndCollectsData) {
    host_testing::StackScript stack;
    // The last argument lists the channels the device accepts, here just 3. The three address
    // parts are repeated in later calls to name this device.
    stack.AddDevice(0x334455, 0x22, 0x0011, u"Phone", 0x5A020C, {3});
    CBdAddress phone(0x334455, 0x22, 0x0011);
    Endpoint client(0);
    ASSERT_EQ(client.Send(CRfcStartRequest(phone)), 0u);
    EXPECT_TRUE(client.Expect(u"CRfcStartConfirm")->IsAccepted());
    ASSERT_EQ(client.Send(CRfcParameterNegotiationRequest(3, 2048, TRUE, 7)), 0u);
    auto negotiated = client.Expect(u"CRfcParameterNegotiationConfirm");
    ASSERT_TRUE(negotiated);
    EXPECT_TRUE(negotiated->IsAccepted());
    EXPECT_EQ(negotiated->GetFrameSize(), 1024);  // the device's largest frame
    ASSERT_EQ(client.Send(CRfcEstablishmentRequest(3)), 0u);
    EXPECT_TRUE(client.Expect(u"CRfcEstablishmentConfirm")->IsAccepted());
    // The device tells its own signals (DSR, CTS, DCD) once the channel stands.
    auto signals = client.Expect(u"CRfcControlParameterIndication");
    ASSERT_TRUE(signals);
    EXPECT_TRUE(signals->GetDsr() && signals->GetCts() && signals->GetDcd() && !signals->GetDtr());
    // Signals are settled separately for each direction. The response answers what the device told
    // about itself; the request that follows tells the client's own signals and gets a confirm
    // from the device.
    ASSERT_EQ(client.Send(CRfcControlParameterResponse(3, FALSE, TRUE, FALSE, TRUE, FALSE, TRUE, TRUE)), 0u);
    ASSERT_EQ(client.Send(CRfcControlParameterRequest(3, TRUE, FALSE, TRUE, FALSE, FALSE, FALSE)), 0u);
    EXPECT_TRUE(client.Expect(u"CRfcControlParameterConfirm")->IsAccepted());
    EXPECT_TRUE(stack->RemoteChannelOpen(0x334455, 0x22, 0x0011, 3));

    const BYTE payload[] = {1, 2, 3, 4};
    ASSERT_EQ(client.Send(CRfcDataRequest(3, 4, payload)), 0u);
    std::vector<BYTE> received;
    // The bytes may not have arrived when Send returns, and may come in pieces. Each call hands
    // over what has come in since the one before, so the pieces are joined until all four are
    // there.
    ASSERT_TRUE(host_testing::WaitUntil([&] {
        auto more = stack->TakeRemoteReceived(0x334455, 0x22, 0x0011, 3);
        received.insert(received.end(), more.begin(), more.end());
        return received.size() == 4;
    }));
    EXPECT_EQ(received, (std::vector<BYTE>{1, 2, 3, 4}));

    ASSERT_EQ(stack->RemoteSend(0x334455, 0x22, 0x0011, 3, {9, 8}), 0u);
    auto data = client.Expect(u"CRfcDataIndication");
    ASSERT_TRUE(data);
    EXPECT_EQ(static_cast<CRfcData*>(data.get())->GetData()[0], 9);

    // A link broken from the far end gives two primitives: first the loss, which names the peer,
    // then the close. A link that is closed in the ordinary way gives the close indication alone.
    ASSERT_EQ(stack->RemoteDisconnect(0x334455, 0x22, 0x0011), 0u);
    auto lost = client.Expect(u"CRfcLostLinkIndication");
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->GetAddress(), phone);
    EXPECT_TRUE(client.Expect(u"CRfcCloseIndication"));
}

TEST(StackCorvexRfc, AScriptedDeviceRefusesOtherChannels) {
    host_testing::StackScript stack;
    stack.AddDevice(0x334455, 0x22, 0x0011, u"Phone", 0x5A020C, {3});
    Endpoint client(0);
    ASSERT_EQ(client.Send(CRfcStartRequest(CBdAddress(0x334455, 0x22, 0x0011))), 0u);
    client.Expect(u"CRfcStartConfirm");
    // Establishment is asked for directly, with no negotiation before it. The device listens on
    // channel 3, so channel 4 is refused at this step while the link itself had started.
    ASSERT_EQ(client.Send(CRfcEstablishmentRequest(4)), 0u);
    EXPECT_FALSE(client.Expect(u"CRfcEstablishmentConfirm")->IsAccepted());
}

TEST(StackCorvexRfc, AScriptedDeviceConnectsToAServerChannel) {
    host_testing::StackScript stack;
    stack.AddDevice(0x334455, 0x22, 0x0011, u"Laptop", 0x10010C);
    Endpoint server(2);
    // Here the device opens the link, so the server gets the whole opening as indications: start,
    // negotiation, establishment and signals. All four can be read before the server has answered
    // any of them.
    ASSERT_EQ(stack->RemoteConnect(0x334455, 0x22, 0x0011, 2), 0u);
    auto started = server.Expect(u"CRfcStartIndication");
    ASSERT_TRUE(started);
    EXPECT_EQ(started->GetAddress(), CBdAddress(0x334455, 0x22, 0x0011));
    server.Expect(u"CRfcParameterNegotiationIndication");
    server.Expect(u"CRfcEstablishmentIndication");
    server.Expect(u"CRfcControlParameterIndication");
    ASSERT_EQ(server.Send(CRfcEstablishmentResponse(2, TRUE)), 0u);
    // Accepting the establishment is the one answer the server gives, and it is enough to open the
    // channel. The device's side is polled because it may follow a little after Send returns, and
    // the device sends only once its channel is open.
    ASSERT_TRUE(host_testing::WaitUntil([&] { return stack->RemoteChannelOpen(0x334455, 0x22, 0x0011, 2); }));
    ASSERT_EQ(stack->RemoteSend(0x334455, 0x22, 0x0011, 2, {0x80, 0x00, 0x07}), 0u);
    EXPECT_TRUE(server.Expect(u"CRfcDataIndication"));
}

TEST(StackCorvexRfc, ScriptedPrimitivesArriveInOrderAndEmptyReadsAnswerAtOnce) {
    host_testing::StackScript stack;
    Endpoint user(1);
    DWORD primitive = 0, service = 0;
    CRfcCommand* message = nullptr;
    // With nothing queued, Receive returns at once with its own error and no message. Wait with a
    // time of zero reports a timeout instead, so callers have to tell the two codes apart.
    EXPECT_EQ(user.rfc->Receive(user.handle, &primitive, &service, &message),
              static_cast<DWORD>(CORVEX_ERR_NO_MESSAGE));
    EXPECT_EQ(message, nullptr);
    EXPECT_EQ(user.rfc->Wait(user.handle, nullptr, 0), static_cast<DWORD>(CORVEX_ERR_TIMEOUT));
    ASSERT_EQ(stack->RfcHandleForChannel(1), user.handle);
    ASSERT_EQ(stack->QueueRfc(user.handle, new CRfcStartIndication(CBdAddress(7, 8, 9))), 0u);
    ASSERT_EQ(stack->QueueRfc(user.handle, new CRfcCloseIndication), 0u);
    ASSERT_EQ(user.rfc->Receive(user.handle, &primitive, &service, &message), 0u);
    // Receive hands the message over to its caller, who has to delete it; the unique_ptr does so
    // here. Calls through Expect get the same ownership as their return value.
    std::unique_ptr<CRfcCommand> first(message);
    EXPECT_EQ(service, static_cast<DWORD>(IRfc::eStart));
    EXPECT_EQ(primitive, static_cast<DWORD>(IRfc::eIndication));
    EXPECT_TRUE(user.Expect(u"CRfcCloseIndication"));
    EXPECT_EQ(stack->QueueRfc(999999, new CRfcCloseIndication), static_cast<DWORD>(CORVEX_ERR_INVALID_HANDLE));
}

TEST(StackCorvexRfc, ScriptedBlockingReadsWaitForAPrimitive) {
    host_testing::StackScript stack;
    // This switches Receive from answering at once to waiting, so the read has to run on a second
    // thread. Otherwise the test would block before it could queue the message that ends the wait.
    stack->SetReadsBlock(true);
    Endpoint user(1);
    auto reading = std::async(std::launch::async, [&] {
        CRfcCommand* message = nullptr;
        DWORD result = user.rfc->Receive(user.handle, nullptr, nullptr, &message);
        delete message;
        return result;
    });
    // A timeout is the wanted result: after 20 ms the read is still waiting. On a slow machine the
    // thread may not even have started by then, which gives the same result and does no harm.
    EXPECT_EQ(reading.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    ASSERT_EQ(stack->QueueRfc(user.handle, new CRfcCloseIndication), 0u);
    EXPECT_EQ(reading.get(), 0u);
}

TEST(StackCorvexRfc, TheCallersEventEndsAWait) {
    host_testing::StackScript stack;
    Endpoint user(1);
    // A manual-reset event stays set. It therefore ends the wait even when SetEvent runs before
    // the other thread starts waiting, and it is still set for the second call below.
    HANDLE abort = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto waiting = std::async(std::launch::async, [&] { return user.rfc->Wait(user.handle, abort, INFINITE); });
    SetEvent(abort);
    EXPECT_EQ(waiting.get(), static_cast<DWORD>(CORVEX_ERR_CANCELLED));
    // Also through the stack access driver's form of the slot.
    EXPECT_EQ(user.rfc->Op5(user.handle, static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(abort)), 0),
              static_cast<DWORD>(CORVEX_ERR_CANCELLED));
    CloseHandle(abort);
}

TEST(StackCorvexRfc, ReleasingTheInterfaceDropsItsUsersAndTheirLinks) {
    host_testing::StackScript stack;
    Endpoint server(1);
    // The client is on the heap so that it can be destroyed in the middle of the test, while the
    // server stays registered and can hear what happens.
    auto client = std::make_unique<Endpoint>(0);
    ASSERT_EQ(client->Send(CRfcStartRequest(LocalAddress(stack))), 0u);
    client->Expect(u"CRfcStartConfirm");
    // A server hears of a link with the first primitive for its channel, so a start alone would
    // leave it unaware. This request makes the server part of the link before the client goes
    // away.
    ASSERT_EQ(client->Send(CRfcEstablishmentRequest(1)), 0u);
    server.Expect(u"CRfcStartIndication");
    server.Expect(u"CRfcEstablishmentIndication");
    // The number is copied because the endpoint that holds it is about to be destroyed. The stack
    // must then refuse it as a handle it no longer knows.
    DWORD clientHandle = client->handle;
    client.reset();  // releases the interface
    EXPECT_EQ(stack->QueueRfc(clientHandle, new CRfcCloseIndication), static_cast<DWORD>(CORVEX_ERR_INVALID_HANDLE));
    EXPECT_TRUE(server.Expect(u"CRfcLostLinkIndication"));
    EXPECT_TRUE(server.Expect(u"CRfcCloseIndication"));
    EXPECT_EQ(stack->Handles(CORVEX_INTERFACE_RFC), std::vector<DWORD>{server.handle});
}

TEST(StackCorvexRfc, EveryCallIsRecordedWithItsArguments) {
    host_testing::StackScript stack;
    Endpoint user(5);
    const BYTE bytes[] = {0x42};
    user.Send(CRfcDataRequest(5, 1, bytes));
    auto registers = stack.CallsTo("IRfc::Register");
    ASSERT_EQ(registers.size(), 1u);
    // The record lists the channel that went in and the handle that came out, so output values are
    // kept as they stood after the call.
    EXPECT_EQ(registers[0].args, (std::vector<ULONG_PTR>{5, user.handle}));
    auto sends = stack.CallsTo("IRfc::Send");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].args, (std::vector<ULONG_PTR>{user.handle, 7, 2}));
    // No link was started, so the send fails, and it is recorded with its result all the same. The
    // message was a temporary that no longer exists here; the object in the record is what still
    // carries its class and data.
    EXPECT_EQ(sends[0].result, static_cast<DWORD>(CORVEX_ERR_NO_LINK));
    ASSERT_TRUE(sends[0].object);
    auto* sent = static_cast<CRfcDataRequest*>(sends[0].object.get());
    EXPECT_TRUE(sent->IsA(u"CRfcDataRequest"));
    EXPECT_EQ(sent->GetData()[0], 0x42);
    EXPECT_EQ(stack.CountCalls("GetRfcInterface"), 1u);
}

// A handheld whose control asks for no record keeps nothing per call,
// however long its links run; scripted failures apply all the same, and
// the record starts again when asked.
TEST(StackCorvexRfc, WithoutARecordAskedForTenThousandSendsLeaveNothingBehind) {
    host_testing::StackScript stack;
    // Recording is switched off before the endpoints exist, so their get and register calls leave
    // no entry either. The later check for an empty record depends on this order.
    stack->RecordCalls(false);
    Endpoint server(1), client(0);
    ASSERT_EQ(client.Send(CRfcStartRequest(LocalAddress(stack))), 0u);
    ASSERT_TRUE(client.Expect(u"CRfcStartConfirm"));
    ASSERT_EQ(client.Send(CRfcEstablishmentRequest(1)), 0u);
    ASSERT_TRUE(server.Expect(u"CRfcStartIndication"));
    ASSERT_TRUE(server.Expect(u"CRfcEstablishmentIndication"));
    ASSERT_EQ(server.Send(CRfcStartResponse(TRUE)), 0u);
    const std::vector<BYTE> block(1000, 0x5A);
    // The server takes each block before the next is sent, so its queue does not grow over the
    // 10,000 rounds. The round number is printed when a check fails.
    for (int i = 0; i < 10000; ++i) {
        ASSERT_EQ(client.Send(CRfcDataRequest(1, static_cast<WORD>(block.size()), block.data())), 0u) << i;
        ASSERT_TRUE(server.Expect(u"CRfcDataIndication")) << i;
    }
    EXPECT_TRUE(stack->Calls().empty());

    stack->FailCall("IRfc::Send", 5, 1);
    EXPECT_EQ(client.Send(CRfcCloseRequest()), 5u);
    EXPECT_TRUE(stack->Calls().empty());
    stack->RecordCalls(true);
    // This close returns 0, which shows that the failed one before it did not reach the link; a
    // link already closed would have answered CORVEX_ERR_NO_LINK.
    EXPECT_EQ(client.Send(CRfcCloseRequest()), 0u);
    ASSERT_EQ(stack.CallsTo("IRfc::Send").size(), 1u);
    ASSERT_TRUE(stack.CallsTo("IRfc::Send")[0].object);
}

TEST(StackCorvexRfc, AScriptedFailureReplacesTheCall) {
    host_testing::StackScript stack;
    // The arguments are the call's name, the result to give and how often to give it. A count of 1
    // is used up by the next call; the count of 0 used further down keeps failing until
    // ClearFailures.
    stack->FailCall("GetRfcInterface", 77, 1);
    IRfc* rfc = nullptr;
    EXPECT_EQ(GetRfcInterface(&rfc, 0), 77u);
    EXPECT_EQ(rfc, nullptr);
    Endpoint user(1);  // the next get works again
    stack->FailCall("IRfc::Send", 5, 0);
    CRfcCloseRequest close;
    EXPECT_EQ(user.Send(close), 5u);
    EXPECT_EQ(user.Send(close), 5u);
    stack->ClearFailures();
    // With the script gone the stack's real answer shows through: this user has no link to close.
    EXPECT_EQ(user.Send(close), static_cast<DWORD>(CORVEX_ERR_NO_LINK));
    // The address of a message stands in for a pointer the stack did not hand out as an interface.
    // The release must turn it down with an error.
    EXPECT_EQ(ReleaseRfcInterface(reinterpret_cast<IRfc*>(&close)), static_cast<DWORD>(CORVEX_ERR_INVALID_PARAMETER));
}

}  // namespace

// ---- Another air under the stack ------------------------------------------------

// An air with nobody in range that notes the server channels it is told.
class NotingAir final : public corvex::Air {
public:
    // The list belongs to the test and is only borrowed, so it has to outlive the time this air is
    // in use.
    explicit NotingAir(std::vector<std::set<BYTE>>* told) : told_(told) {}
    std::vector<corvex::AirDevice> Discover() override { return {}; }
    bool RemoteName(const CBdAddress&, std::u16string*) override { return false; }
    bool Reachable(const CBdAddress&) override { return false; }
    void QuerySdp(const CBdAddress&, const CSdpService&, corvex::SdpAnswer* answer) override {
        answer->result = CORVEX_ERR_SDP_CONNECT;
    }
    std::shared_ptr<corvex::RfcLinkEnd> OpenRfcLink(const CBdAddress&,
                                                    std::shared_ptr<corvex::RfcLinkListener>) override {
        return nullptr;
    }
    // The call carries the full set of channels, not the change since the last one. The newest
    // entry in the list is thus the current state.
    void SetServerChannels(const std::set<BYTE>& channels) override { told_->push_back(channels); }

private:
    std::vector<std::set<BYTE>>* told_;
};

// The context is the pointer given to CorvexInstallAir, passed on as void*. The cast must name
// exactly the type the test passed in, as the compiler cannot check it.
corvex::Air* MakeNotingAir(corvex::AirHost*, void* context) {
    return new NotingAir(static_cast<std::vector<std::set<BYTE>>*>(context));
}

TEST(StackCorvexRfc, AnotherAirPlugsInUnderTheInterfacesAndHearsTheServerChannels) {
    host_testing::StackScript stack;
    std::vector<std::set<BYTE>> told;
    ASSERT_EQ(CorvexInstallAir(MakeNotingAir, &told), 0u);
    // A null factory is refused, and the air installed just before stays in use, as the checks
    // below show.
    EXPECT_EQ(CorvexInstallAir(nullptr, nullptr), static_cast<DWORD>(CORVEX_ERR_INVALID_PARAMETER));
    {
        // The inner block ends the server's life early. Its registration goes with it, and the air
        // is then told an empty set.
        Endpoint server(3);
        EXPECT_EQ(told.back(), std::set<BYTE>{3});
        Endpoint client(0);
        // Nothing is in range of this air, not even the handheld itself.
        ASSERT_EQ(client.Send(CRfcStartRequest(LocalAddress(stack))), 0u);
        EXPECT_FALSE(client.Expect(u"CRfcStartConfirm")->IsAccepted());
    }
    EXPECT_TRUE(told.back().empty());
    // `told` was declared after `stack` and is destroyed before it. Going back to the loopback
    // here means the noting air is out of use by then. The same start request that was refused
    // above is now accepted.
    stack->Reset();  // back on the loopback air
    Endpoint client(0);
    ASSERT_EQ(client.Send(CRfcStartRequest(LocalAddress(stack))), 0u);
    EXPECT_TRUE(client.Expect(u"CRfcStartConfirm")->IsAccepted());
}
