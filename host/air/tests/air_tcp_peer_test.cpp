// Plain TCP peers: a server channel exposed on a port (fixed, or any free
// one the air reports) takes any TCP client, and a device listed as a TCP
// peer is reached at its endpoint. The bytes on those sockets are exactly
// the channel's payload.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <map>

#include "air/address_text.h"
#include "air/engine.h"
#include "air/socket.h"
#include "air_test_support.h"

namespace air_test {
namespace {

using namespace host::air;

// A loopback port held bound without listening, so a connection to it is
// refused for as long as the test holds it (no other process can take it).
Fd RefusingPort() {
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!fd.Valid() || ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return Fd();
    return fd;
}

Bytes ReadExactly(const Fd& fd, size_t size) {
    Bytes data;
    uint8_t buffer[4096];
    while (data.size() < size) {
        long n = ReceiveSome(fd.Get(), buffer, std::min(sizeof(buffer), size - data.size()), 5000);
        if (n <= 0) break;
        data.insert(data.end(), buffer, buffer + n);
    }
    return data;
}

// Channel 9 exposed on any free port: the air binds it itself and tells
// which, so no other process can take it in between.
class AirExposedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.air);
        ASSERT_EQ(server.air->ExposedPorts().count(9), 1u);
        port = server.air->ExposedPorts().at(9);
        ASSERT_NE(port, 0);
    }
    TempFolder folder;
    Handheld server{folder, 0x00C003, u"Server", [](AirSettings& s) { s.exposed[9] = 0; }};
    uint16_t port = 0;
};

TEST_F(AirExposedTest, PlainClientReachesTheServerChannel) {
    Fd client = ConnectWithin(Endpoint{0x7F000001, port}, 2000);
    ASSERT_TRUE(client.Valid());
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<corvex::RfcLinkEnd> end;
    CBdAddress from;
    ASSERT_TRUE(server.host.Accepted(0, &recorder, &end, &from));
    EXPECT_EQ(from.GetLap() >> 16, 0x7Fu);  // plain clients appear under 7F:xx:xx addresses
    Event event;
    ASSERT_TRUE(recorder->WaitFor(RFC_SERVICE_PARAMETER_NEGOTIATION, &event));
    EXPECT_EQ(event.frameSize, kTcpFrameSize);
    ASSERT_TRUE(recorder->WaitFor(RFC_SERVICE_ESTABLISHMENT, &event));
    EXPECT_EQ(event.channel, 9);
    end->Send(std::make_unique<CRfcEstablishmentResponse>(9, TRUE));
    // An OBEX CONNECT as a standard tool sends it.
    const Bytes connect = {0x80, 0x00, 0x07, 0x10, 0x00, 0x20, 0x00};
    ASSERT_TRUE(SendAll(client.Get(), connect.data(), connect.size(), 2000));
    EXPECT_EQ(recorder->ReadData(connect.size()), connect);
    const Bytes success = {0xA0, 0x00, 0x07, 0x10, 0x00, 0x04, 0x00};
    SendData(*end, 9, success);
    EXPECT_EQ(ReadExactly(client, success.size()), success);
    // The client leaving releases the channel and closes the link.
    client.Reset();
    ASSERT_TRUE(recorder->WaitFor(RFC_SERVICE_RELEASE, &event));
    EXPECT_TRUE(recorder->WaitFor(RFC_SERVICE_CLOSE));
}

// OBEX over TCP has no refusal below OBEX: a client the handheld refuses
// has its first request answered Service Unavailable, then the connection
// ends; one that says nothing is closed when its time is up.
TEST_F(AirExposedTest, RefusedClientIsAnsweredBusyAndDisconnected) {
    for (bool speaks : {true, false}) {
        SCOPED_TRACE(speaks ? "a client that asks" : "a silent client");
        Fd client = ConnectWithin(Endpoint{0x7F000001, port}, 2000);
        ASSERT_TRUE(client.Valid());
        std::shared_ptr<Recorder> recorder;
        std::shared_ptr<corvex::RfcLinkEnd> end;
        ASSERT_TRUE(server.host.Accepted(speaks ? 0 : 1, &recorder, &end));
        ASSERT_TRUE(recorder->WaitFor(RFC_SERVICE_ESTABLISHMENT));
        const uint8_t connect[] = {0x80, 0x00, 0x07, 0x10, 0x00, 0x20, 0x00};
        if (speaks) {
            ASSERT_TRUE(SendAll(client.Get(), connect, sizeof(connect), 2000));
        }
        end->Send(std::make_unique<CRfcEstablishmentResponse>(9, FALSE));
        uint8_t answer[3] = {};
        if (speaks) {
            ASSERT_EQ(ReceiveSome(client.Get(), answer, sizeof(answer), 5000), 3);
            EXPECT_EQ(Bytes(answer, answer + 3), (Bytes{0xD3, 0x00, 0x03}));
        }
        EXPECT_EQ(ReceiveSome(client.Get(), answer, 1, 10000), 0);
    }
}

TEST_F(AirExposedTest, FloodArrivesAsDataOfThatChannelOnly) {
    Fd client = ConnectWithin(Endpoint{0x7F000001, port}, 2000);
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<corvex::RfcLinkEnd> end;
    ASSERT_TRUE(server.host.Accepted(0, &recorder, &end));
    ASSERT_TRUE(recorder->WaitFor(RFC_SERVICE_ESTABLISHMENT));
    end->Send(std::make_unique<CRfcEstablishmentResponse>(9, TRUE));
    Bytes flood = Pattern(1 << 20, 7);
    std::thread writer([&] { SendAll(client.Get(), flood.data(), flood.size(), 10000); });
    size_t total = 0;
    Event event;
    while (total < flood.size() && recorder->Next(&event)) {
        ASSERT_FALSE(event.lost);
        ASSERT_EQ(event.service, DWORD(RFC_SERVICE_DATA));
        ASSERT_EQ(event.channel, 9);
        ASSERT_LE(event.data.size(), kTcpFrameSize);
        total += event.data.size();
    }
    writer.join();
    EXPECT_EQ(total, flood.size());
}

// A fixed port someone else listens on: that channel is not exposed, the
// others are, and the handheld is on the air all the same.
TEST(AirExposed, TakenPortLeavesOnlyThatChannelUnexposed) {
    TempFolder folder;
    Fd taken = ListenLoopback(0, nullptr);
    ASSERT_TRUE(taken.Valid());
    const uint16_t port = LocalPort(taken.Get());
    Handheld server(folder, 0x00C006, u"Server", [&](AirSettings& s) {
        s.exposed[4] = port;
        s.exposed[5] = 0;
    });
    ASSERT_TRUE(server.air);
    const std::map<BYTE, uint16_t> exposed = server.air->ExposedPorts();
    EXPECT_EQ(exposed.count(4), 0u);
    ASSERT_EQ(exposed.count(5), 1u);
    EXPECT_NE(exposed.at(5), port);
    EXPECT_TRUE(ConnectWithin(Endpoint{0x7F000001, exposed.at(5)}, 2000).Valid());
}

TEST(AirTcpPeer, ClientChannelReachesAPlainTcpServer) {
    TempFolder folder;
    Fd listener = ListenLoopback(0, nullptr);
    ASSERT_TRUE(listener.Valid());
    uint16_t port = LocalPort(listener.Get());
    CBdAddress peer(0x000650, 0x00, 0x0000);
    Handheld client(folder, 0x00D004, u"Client", [&](AirSettings& s) {
        s.tcpPeers[AddressValue(peer)] = Endpoint{0x7F000001, port};
    });
    auto found = client.air->Discover();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, u"127.0.0.1:" + FromUtf8(std::to_string(port)));

    auto recorder = std::make_shared<Recorder>();
    auto end = client.air->OpenRfcLink(peer, recorder);
    ASSERT_TRUE(end);
    end->Send(std::make_unique<CRfcParameterNegotiationRequest>(1, 4000, TRUE, 7));
    Event event;
    ASSERT_TRUE(recorder->WaitFor(RFC_SERVICE_PARAMETER_NEGOTIATION, &event));
    EXPECT_EQ(event.primitive, DWORD(RFC_PRIMITIVE_RESPONSE));
    EXPECT_EQ(event.frameSize, kTcpFrameSize);
    end->Send(std::make_unique<CRfcEstablishmentRequest>(1));
    ASSERT_TRUE(recorder->WaitFor(RFC_SERVICE_ESTABLISHMENT, &event));
    EXPECT_TRUE(event.accept);
    // Then the peer's modem status, as any RFCOMM peer sends it once the
    // channel is up: ready (DSR, CTS) with valid data (DCD).
    ASSERT_TRUE(recorder->Next(&event));
    EXPECT_EQ(event.service, DWORD(RFC_SERVICE_CONTROL_PARAMETER));
    EXPECT_EQ(event.primitive, DWORD(RFC_PRIMITIVE_REQUEST));
    EXPECT_EQ(event.channel, 1);
    EXPECT_EQ(event.lines, (std::array<BYTE, 6>{0, 1, 0, 1, 0, 1}));
    Fd accepted;
    for (int i = 0; i < 50 && !accepted.Valid(); ++i) {
        pollfd p{listener.Get(), POLLIN, 0};
        ::poll(&p, 1, 100);
        accepted = AcceptConnection(listener.Get());
    }
    ASSERT_TRUE(accepted.Valid());
    SendData(*end, 1, Pattern(3000));
    EXPECT_EQ(ReadExactly(accepted, 3000), Pattern(3000));
    const Bytes reply = {1, 2, 3};
    ASSERT_TRUE(SendAll(accepted.Get(), reply.data(), reply.size(), 2000));
    EXPECT_EQ(recorder->ReadData(3), reply);
    // A reset from the plain peer is a lost link.
    linger hard{1, 0};
    ::setsockopt(accepted.Get(), SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    accepted.Reset();
    EXPECT_TRUE(recorder->WaitLost());
}

TEST(AirTcpPeer, UnreachableEndpointRefusesTheChannel) {
    TempFolder folder;
    CBdAddress peer(0x000651, 0x00, 0x0000);
    Fd refusing = RefusingPort();  // bound, nobody listens there
    ASSERT_TRUE(refusing.Valid());
    const uint16_t port = LocalPort(refusing.Get());
    Handheld client(folder, 0x00D005, u"Client", [&](AirSettings& s) {
        s.tcpPeers[AddressValue(peer)] = Endpoint{0x7F000001, port};
    });
    auto recorder = std::make_shared<Recorder>();
    auto end = client.air->OpenRfcLink(peer, recorder);
    ASSERT_TRUE(end);
    end->Send(std::make_unique<CRfcEstablishmentRequest>(1));
    Event event;
    ASSERT_TRUE(recorder->WaitFor(RFC_SERVICE_ESTABLISHMENT, &event));
    EXPECT_FALSE(event.accept);
}

// A plain TCP peer has the records its settings name, and only those:
// searches by service class find them, with the channel as their protocol.
TEST(AirTcpPeer, ServicesNamedInTheSettingsAreFoundBySearches) {
    TempFolder folder;
    CBdAddress offering(0x000652, 0x00, 0x0000), bare(0x000653, 0x00, 0x0000);
    Handheld client(folder, 0x00D006, u"Client", [&](AirSettings& s) {
        s.tcpPeers[AddressValue(offering)] = Endpoint{0x7F000001, 1};
        s.tcpPeers[AddressValue(bare)] = Endpoint{0x7F000001, 2};
        s.tcpPeerServices[AddressValue(offering)] = {{0x1106, 4}, {0x1105, 9}};
    });
    auto search = [&](const CBdAddress& peer, WORD serviceClass) {
        CSdpService request;
        request.SetSearchType(SDP_SEARCH_SERVICE_ATTRIBUTES);
        auto* uuid = new CSdpDataElementUuid(CUuid::FromUuid16(serviceClass));
        SListToPointer<CSdpDataElement> list;
        list.AddTail(uuid);
        CSdpDataElementSequence pattern;
        pattern.SetSequence(list);
        delete uuid;
        request.SetServiceClassIDList(CSdpServiceClassIDList(pattern));
        corvex::SdpAnswer answer;
        client.air->QuerySdp(peer, request, &answer);
        return answer;
    };
    const struct {
        CBdAddress peer;
        WORD serviceClass;
        size_t records;
        BYTE channel;
    } cases[] = {{offering, 0x1106, 1, 4}, {offering, 0x1105, 1, 9}, {offering, 0x1101, 0, 0}, {bare, 0x1106, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serviceClass);
        corvex::SdpAnswer answer = search(c.peer, c.serviceClass);
        EXPECT_EQ(answer.result, 0u);
        ASSERT_EQ(answer.services.size(), c.records);
        if (c.records == 0) continue;
        const CSdpService& record = *answer.services[0];
        ASSERT_NE(record.GetServiceClassIDList(), nullptr);
        // L2CAP, then RFCOMM with the channel: the channel is the last byte of the protocol list.
        const CSdpServiceAttribute* protocols = nullptr;
        for (auto* node = record.GetAttributeList().GetHead(); node != nullptr; node = node->next)
            if (node->value->GetAttributeID() == 0x0004) protocols = node->value;
        ASSERT_NE(protocols, nullptr);
        const auto* list = static_cast<const CSdpDataElementSequence*>(protocols->GetValue());
        const auto* rfcomm = static_cast<const CSdpDataElementSequence*>(list->GetSequence().GetTail()->value);
        const auto* channel =
            static_cast<const CSdpDataElementUnsignedInteger*>(rfcomm->GetSequence().GetTail()->value);
        EXPECT_EQ(channel->GetValue(), c.channel);
    }
}

}  // namespace
}  // namespace air_test
