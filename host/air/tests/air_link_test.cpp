// Two handhelds in one process, each with its own air, meeting through one
// private rendezvous: discovery, channels, refusals and link loss.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "air/address_text.h"
#include "air/engine.h"
#include "air/socket.h"
#include "air_test_support.h"

namespace air_test {
namespace {

using host::air::Endpoint;
using host::air::Fd;

// Discovery is checked from a's side and the name lookup from b's, so both directions through the
// rendezvous are covered. Exactly one result also means that a handheld does not find itself.
TEST_F(AirPairTest, EachDiscoversTheOtherWithNameAndClass) {
    auto found = a->air->Discover();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].address == B());
    EXPECT_EQ(found[0].name, u"Bravo");
    EXPECT_EQ(found[0].classOfDevice, 0x100114u);
    EXPECT_NE(found[0].clockOffset, 0);
    std::u16string name;
    EXPECT_TRUE(b->air->RemoteName(A(), &name));
    EXPECT_EQ(name, u"Alpha");
    EXPECT_TRUE(a->air->Reachable(B()));
    // Neither handheld has this address, so the lookup has to fail rather than give the name of
    // some other device.
    EXPECT_FALSE(a->air->RemoteName(CBdAddress(0x123456, 0x11, 0x2222), &name));
}

TEST_F(AirPairTest, StoppedHandheldLeavesTheRendezvous) {
    // Nothing waits between Stop and the checks below, so b's entry must be gone from the
    // rendezvous by the time Stop returns.
    b->Stop();
    EXPECT_TRUE(a->air->Discover().empty());
    EXPECT_FALSE(a->air->Reachable(B()));
    // With no peer to dial there is no link end at all, hence null. Compare
    // StoppedStackTurnsLinksAway, where the peer's air still runs: there an end is returned and
    // the refusal arrives later as a lost link.
    EXPECT_EQ(a->air->OpenRfcLink(B(), std::make_shared<Recorder>()), nullptr);
}

TEST_F(AirPairTest, SdpQueryIsAnsweredFromTheOtherStack) {
    CSdpService request;
    request.SetSearchType(SDP_SEARCH_SERVICE);
    corvex::SdpAnswer answer;
    a->air->QuerySdp(B(), request, &answer);
    EXPECT_EQ(answer.result, 0u);
    ASSERT_EQ(answer.services.size(), 1u);
    EXPECT_EQ(answer.services[0]->GetRecordHandle(), 0x1234u);
    b->Stop();
    // The same answer object is used again, so the result of 0 left by the first query has to be
    // overwritten with the connect error.
    a->air->QuerySdp(B(), request, &answer);
    EXPECT_EQ(answer.result, DWORD(CORVEX_ERR_SDP_CONNECT));
}

TEST_F(AirPairTest, ChannelCarriesDataBothWaysInOrder) {
    auto open = Connect(3);
    ASSERT_TRUE(open.serverEnd);
    // Different lengths and pattern arguments for the two directions, so that bytes crossing over
    // into the wrong stream would show up in the comparisons.
    Bytes toServer = Pattern(20000, 1), toClient = Pattern(7000, 2);
    SendData(*open.clientEnd, 3, toServer);
    // Sent before either side has read anything, which puts both directions in flight at once.
    SendData(*open.serverEnd, 3, toClient);
    EXPECT_EQ(open.server->ReadData(toServer.size()), toServer);
    EXPECT_EQ(open.client->ReadData(toClient.size()), toClient);
}

TEST_F(AirPairTest, DataArrivesInPiecesOfTheNegotiatedFrameSize) {
    auto open = Connect(4);
    ASSERT_TRUE(open.serverEnd);
    SendData(*open.clientEnd, 4, Pattern(2000));
    size_t total = 0;
    Event event;
    // Stops at 2000 bytes or when a wait runs out, so missing data fails the total below instead
    // of hanging the test. With at most 512 bytes an event, 2000 bytes need at least four.
    while (total < 2000 && open.server->WaitFor(RFC_SERVICE_DATA, &event)) {
        EXPECT_LE(event.data.size(), 512u);
        total += event.data.size();
    }
    EXPECT_EQ(total, 2000u);
}

TEST_F(AirPairTest, ReleaseReachesTheFarSideAfterTheLastByte) {
    auto open = Connect(5);
    ASSERT_TRUE(open.serverEnd);
    Bytes data = Pattern(50000);
    SendData(*open.clientEnd, 5, data);
    // Queued right behind the data without waiting for the server to read it. A release that
    // overtook the 50000 bytes would cut the stream short.
    open.clientEnd->Send(std::make_unique<CRfcReleaseRequest>(5));
    EXPECT_EQ(open.server->ReadData(data.size()), data);
    Event event;
    ASSERT_TRUE(open.server->WaitFor(RFC_SERVICE_RELEASE, &event));
    EXPECT_EQ(event.channel, 5);
}

TEST_F(AirPairTest, CloseReachesTheFarSideAsCloseNotLoss) {
    auto open = Connect(6);
    ASSERT_TRUE(open.serverEnd);
    SendData(*open.clientEnd, 6, Pattern(3000));
    open.clientEnd->Send(std::make_unique<CRfcCloseRequest>());
    open.clientEnd->Drop();  // the stack drops its end right after a close
    EXPECT_EQ(open.server->ReadData(3000).size(), 3000u);
    EXPECT_TRUE(open.server->WaitFor(RFC_SERVICE_CLOSE));
    // A drop on its own is a lost link, as ClientDroppingIsALostLinkForTheServer shows. After a
    // close it must not be reported a second time as a loss, so the test waits 300 ms to see that
    // nothing comes.
    EXPECT_FALSE(open.server->WaitLost(std::chrono::milliseconds(300)));
}

TEST_F(AirPairTest, ReleaseThenCloseTellsBothInOrder) {
    auto open = Connect(6);
    ASSERT_TRUE(open.serverEnd);
    SendData(*open.clientEnd, 6, Pattern(20000));
    open.clientEnd->Send(std::make_unique<CRfcReleaseRequest>(6));
    open.clientEnd->Send(std::make_unique<CRfcCloseRequest>());
    open.clientEnd->Drop();
    EXPECT_EQ(open.server->ReadData(20000), Pattern(20000));
    Event event;
    // Next takes whatever event follows the data, and its service is checked afterwards. That pins
    // the order: the release first, then the close, with nothing in between.
    ASSERT_TRUE(open.server->Next(&event));
    EXPECT_EQ(event.service, DWORD(RFC_SERVICE_RELEASE));
    ASSERT_TRUE(open.server->Next(&event));
    EXPECT_EQ(event.service, DWORD(RFC_SERVICE_CLOSE));
}

TEST_F(AirPairTest, ChannelNobodyRegisteredIsRefused) {
    // Only channel 3 is registered, so the request for 9 is turned down without the test answering
    // on the server side. The client still gets a regular establishment event, with accept false.
    b->air->SetServerChannels({3});
    std::shared_ptr<Recorder> client;
    auto end = Dial(*a, B(), 9, &client);
    ASSERT_TRUE(end);
    Event event;
    ASSERT_TRUE(client->WaitFor(RFC_SERVICE_ESTABLISHMENT, &event));
    EXPECT_EQ(event.channel, 9);
    EXPECT_FALSE(event.accept);
}

TEST_F(AirPairTest, ChannelRefusedByTheServerStack) {
    // Channel 7 is registered, unlike channel 9 in the test above, so the request gets as far as
    // b's stack. The refusal is then the FALSE in the response sent below.
    b->air->SetServerChannels({7});
    std::shared_ptr<Recorder> client;
    auto end = Dial(*a, B(), 7, &client);
    ASSERT_TRUE(end);
    std::shared_ptr<Recorder> server;
    std::shared_ptr<corvex::RfcLinkEnd> serverEnd;
    CBdAddress from;
    ASSERT_TRUE(b->host.Accepted(0, &server, &serverEnd, &from));
    EXPECT_TRUE(from == A());
    ASSERT_TRUE(server->WaitFor(RFC_SERVICE_ESTABLISHMENT));
    serverEnd->Send(std::make_unique<CRfcEstablishmentResponse>(7, FALSE));
    Event event;
    ASSERT_TRUE(client->WaitFor(RFC_SERVICE_ESTABLISHMENT, &event));
    EXPECT_FALSE(event.accept);
    // The refused channel carries nothing.
    end->Send(std::make_unique<CRfcDataRequest>(7, 3, reinterpret_cast<const BYTE*>("abc")));
    EXPECT_FALSE(server->WaitFor(RFC_SERVICE_DATA, nullptr, std::chrono::milliseconds(300)));
}

TEST_F(AirPairTest, ServerHandheldStoppingIsALostLinkForTheClient) {
    auto open = Connect(3);
    ASSERT_TRUE(open.serverEnd);
    // b stops without a close request, so the client has to hear of a loss and not of a close.
    b->Stop();
    EXPECT_TRUE(open.client->WaitLost());
}

TEST_F(AirPairTest, ClientDroppingIsALostLinkForTheServer) {
    auto open = Connect(3);
    ASSERT_TRUE(open.serverEnd);
    open.clientEnd->Drop();
    EXPECT_TRUE(open.server->WaitLost());
    EXPECT_FALSE(open.client->WaitLost(std::chrono::milliseconds(200)));  // the one who dropped hears nothing
}

TEST_F(AirPairTest, ControlPrimitivesPassThrough) {
    auto open = Connect(2);
    ASSERT_TRUE(open.serverEnd);
    open.clientEnd->Send(std::make_unique<CRfcControlParameterRequest>(2, TRUE, FALSE, TRUE, FALSE, FALSE, FALSE));
    Event event;
    ASSERT_TRUE(open.server->WaitFor(RFC_SERVICE_CONTROL_PARAMETER, &event));
    EXPECT_EQ(event.primitive, DWORD(RFC_PRIMITIVE_REQUEST));
    // About a channel the link does not carry: it goes nowhere.
    open.clientEnd->Send(std::make_unique<CRfcControlParameterRequest>(9, TRUE, FALSE, TRUE, FALSE, FALSE, FALSE));
    // The wait above has already taken the first control event, so only the one about channel 9
    // could end this wait early.
    EXPECT_FALSE(open.server->WaitFor(RFC_SERVICE_CONTROL_PARAMETER, nullptr, std::chrono::milliseconds(300)));
}

TEST_F(AirPairTest, StoppedStackTurnsLinksAway) {
    // Set before dialling, because the link is turned away on arrival. b's air keeps running and
    // stays in the rendezvous, so OpenRfcLink still returns an end.
    b->host.refuseLinks = true;
    b->air->SetServerChannels({3});
    auto client = std::make_shared<Recorder>();
    auto end = a->air->OpenRfcLink(B(), client);
    ASSERT_TRUE(end);
    EXPECT_TRUE(client->WaitLost());
}

TEST_F(AirPairTest, PeerLinkToItselfWorks) {
    // One handheld plays both parts: the channel is registered on a, and the accepted end is also
    // taken from a's host.
    a->air->SetServerChannels({1});
    std::shared_ptr<Recorder> client;
    auto end = Dial(*a, A(), 1, &client);
    ASSERT_TRUE(end);
    std::shared_ptr<Recorder> server;
    std::shared_ptr<corvex::RfcLinkEnd> serverEnd;
    ASSERT_TRUE(a->host.Accepted(0, &server, &serverEnd));
    ASSERT_TRUE(server->WaitFor(RFC_SERVICE_ESTABLISHMENT));
    serverEnd->Send(std::make_unique<CRfcEstablishmentResponse>(1, TRUE));
    ASSERT_TRUE(client->WaitFor(RFC_SERVICE_ESTABLISHMENT));
    SendData(*end, 1, Pattern(100));
    EXPECT_EQ(server->ReadData(100), Pattern(100));
}

// ---- Peers that misbehave ------------------------------------------------------

Fd RawConnect(uint16_t port) { return host::air::ConnectWithin(Endpoint{0x7F000001, port}, 2000); }

// A fatal assertion in a helper returns only from the helper, so after a failed send the calling
// test records the failure and carries on.
void RawSend(const Fd& fd, const Bytes& bytes) {
    ASSERT_TRUE(host::air::SendAll(fd.Get(), bytes.data(), bytes.size(), 2000));
}

// Waits until the air closes the connection (bounded by the handshake time and some).
bool ClosedByAir(const Fd& fd) {
    uint8_t buffer[256];
    // Has to outlast the air's handshake time: UnclaimedChannelConnectionIsClosed depends on that
    // timeout expiring, and a shorter limit here would report the connection as still open.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd.Get(), POLLIN, 0};
        // Nothing to read within 100 ms, or an interrupted poll: go round again so that the
        // deadline is looked at.
        if (::poll(&p, 1, 100) <= 0) continue;
        ssize_t n = ::recv(fd.Get(), buffer, sizeof(buffer), 0);
        // Zero is an orderly close. An error such as a connection reset counts as closed too,
        // since a socket closed with unread input may reset instead. EAGAIN and EINTR say nothing
        // about the peer, and received bytes are discarded.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
    }
    return false;
}

TEST_F(AirPairTest, GarbageOnTheAirPortIsDropped) {
    const Bytes cases[] = {
        Bytes{0xFF, 0, 0, 0, 0},                                               // unknown frame type
        Bytes{0x01, 0xFF, 0xFF, 0xFF, 0x7F},                                   // a length no frame may have
        Bytes{0x02, 0x02, 0, 0, 0, 0x07, 0x02},                                // a primitive before any hello
        host::air::EncodeFrame(host::air::FrameType::kHello, Bytes{1, 2, 3}),  // a short hello
    };
    for (const Bytes& bytes : cases) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        // A new connection for each case, since the air is expected to close the one that carried
        // the garbage.
        Fd fd = RawConnect(b->air->AirPort());
        ASSERT_TRUE(fd.Valid());
        RawSend(fd, bytes);
        EXPECT_TRUE(ClosedByAir(fd));
    }
    // The handheld still works.
    auto open = Connect(3);
    EXPECT_TRUE(open.serverEnd);
}

TEST_F(AirPairTest, GarbageOnALinkIsALostLinkForThatLinkOnly) {
    auto open = Connect(3);
    ASSERT_TRUE(open.serverEnd);
    Fd fd = RawConnect(b->air->AirPort());
    // A well-formed hello is enough for a bare socket to be accepted as a link, under an address
    // that belongs to neither handheld.
    host::air::Hello hello{host::air::Purpose::kLink, CBdAddress(0x0BAD00, 0x11, 0x2222)};
    RawSend(fd, host::air::EncodeFrame(host::air::FrameType::kHello, host::air::EncodeHello(hello)));
    std::shared_ptr<Recorder> rogue;
    std::shared_ptr<corvex::RfcLinkEnd> rogueEnd;
    // Index 1, because the link from Connect was accepted first and holds index 0.
    ASSERT_TRUE(b->host.Accepted(1, &rogue, &rogueEnd));
    // A data primitive may not travel on the control connection.
    RawSend(fd, host::air::EncodeFrame(host::air::FrameType::kPrimitive, Bytes{RFC_SERVICE_DATA, 2, 3, 1, 0, 'x'}));
    EXPECT_TRUE(rogue->WaitLost());
    EXPECT_TRUE(ClosedByAir(fd));
    // The honest link is untouched.
    SendData(*open.clientEnd, 3, Pattern(10));
    EXPECT_EQ(open.server->ReadData(10), Pattern(10));
}

TEST_F(AirPairTest, PeerStoppingMidFrameIsALostLink) {
    Fd fd = RawConnect(b->air->AirPort());
    host::air::Hello hello{host::air::Purpose::kLink, CBdAddress(0x0BAD01, 0x11, 0x2222)};
    RawSend(fd, host::air::EncodeFrame(host::air::FrameType::kHello, host::air::EncodeHello(hello)));
    std::shared_ptr<Recorder> rogue;
    std::shared_ptr<corvex::RfcLinkEnd> rogueEnd;
    // Waiting for the link to be accepted gives the loss a recorder to reach. Were the socket cut
    // before that, there would be no link to lose.
    ASSERT_TRUE(b->host.Accepted(0, &rogue, &rogueEnd));
    RawSend(fd, Bytes{0x02, 0x40, 0, 0, 0, 0x0C});  // half a frame
    // Closes the socket with the frame incomplete. The air must take the end of the stream as a
    // loss and not go on waiting for the rest.
    fd.Reset();
    EXPECT_TRUE(rogue->WaitLost());
}

TEST_F(AirPairTest, UnclaimedChannelConnectionIsClosed) {
    b->air->SetServerChannels({3});
    uint16_t port = b->air->ChannelPorts().at(3);
    Fd fd = RawConnect(port);
    ASSERT_TRUE(fd.Valid());
    // Sending data does not claim the connection: these 100 bytes come with no link having named
    // it, so the air still closes it.
    RawSend(fd, Bytes(100, 'x'));
    EXPECT_TRUE(ClosedByAir(fd));  // after the handshake time, nobody having named it
}

TEST_F(AirPairTest, UnregisteredChannelLeavesTheRendezvous) {
    b->air->SetServerChannels({3, 4});
    auto entry = a->air->TheRendezvous().Find(B());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->channels.size(), 2u);
    // The new list replaces the old one and is not added to it, so channel 3 goes and channel 4
    // stays.
    b->air->SetServerChannels({4});
    // Looked up again through a's air and without a wait, so the change must be visible to other
    // handhelds once SetServerChannels returns.
    entry = a->air->TheRendezvous().Find(B());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->channels.count(3), 0u);
    EXPECT_EQ(entry->channels.count(4), 1u);
}

}  // namespace
}  // namespace air_test
