// The handheld as the client of a standard OBEX-over-TCP server: a Parcelink
// client program reaches a device listed under TcpPeers, whose channels are
// connections to a loopback endpoint, and pushes an object to it.
//
// The server is a small scripted OBEX peer inside the test (IrOBEX 1.2:
// CONNECT, PUT, DISCONNECT), since OpenOBEX's obex_test listens only on
// port 650 of every interface. It stays on 127.0.0.1, on a port of its own.
#include <parcelink.h>
#include <poll.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include <host_testing/device.h>
#include <host_testing/window_driver.h>

#include "air/address_text.h"
#include "air/settings.h"
#include "air/socket.h"
#include "air/tcp_air.h"
#include "air_test_support.h"
#include "obex_test_object.h"
#include "parcelink_api.h"

namespace air_test {
namespace {

using namespace host::air;

constexpr int kIoTimeoutMs = 5000;
constexpr auto kSessionTime = std::chrono::seconds(30);

// IrOBEX 1.2 packet layout: opcode or response code, then the packet length
// (big-endian, the whole packet), then fields and headers.
constexpr BYTE kFinal = 0x80;
constexpr WORD kServerMaxPacket = 4096;

WORD BigEndian16(const BYTE* bytes) { return static_cast<WORD>(bytes[0] << 8 | bytes[1]); }

// What the scripted server saw of the session.
struct Seen {
    std::vector<BYTE> opcodes;
    std::u16string name;
    Bytes body;
    bool malformed = false;
};

// A standard OBEX server as a tool on the far end of a TCP connection
// answers: one connection, CONNECT, PUT (Continue until the final packet),
// DISCONNECT. Every wait is bounded.
class ScriptedObexServer {
public:
    ScriptedObexServer() : listener_(ListenLoopback(0, nullptr)) {
        if (listener_.Valid()) thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedObexServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    uint16_t Port() const { return listener_.Valid() ? LocalPort(listener_.Get()) : 0; }
    // Waits for the session to end (the client closed, or time ran out).
    Seen Finish() {
        if (thread_.joinable()) thread_.join();
        return seen_;
    }

private:
    void Serve() {
        const auto deadline = Clock::now() + kSessionTime;
        Fd connection;
        while (!connection.Valid() && !stop_ && Clock::now() < deadline) {
            pollfd p{listener_.Get(), POLLIN, 0};
            ::poll(&p, 1, 100);
            connection = AcceptConnection(listener_.Get());
        }
        Bytes packet;
        while (connection.Valid() && !stop_ && Clock::now() < deadline && ReadPacket(connection, &packet)) {
            if (!Answer(connection, packet)) break;
        }
    }

    static bool ReadExactly(const Fd& fd, BYTE* into, size_t size) {
        for (size_t got = 0; got < size;) {
            long n = ReceiveSome(fd.Get(), into + got, size - got, kIoTimeoutMs);
            if (n <= 0) return false;
            got += static_cast<size_t>(n);
        }
        return true;
    }

    bool ReadPacket(const Fd& fd, Bytes* packet) {
        packet->assign(3, 0);
        if (!ReadExactly(fd, packet->data(), 3)) return false;  // the client closed
        WORD length = BigEndian16(packet->data() + 1);
        if (length < 3) {
            seen_.malformed = true;
            return false;
        }
        packet->resize(length);
        return ReadExactly(fd, packet->data() + 3, length - 3u);
    }

    bool Answer(const Fd& fd, const Bytes& packet) {
        BYTE opcode = packet[0];
        seen_.opcodes.push_back(opcode);
        Bytes response = {0xA0, 0x00, 0x03};  // Success, final
        switch (opcode) {
            case OBOP_CONNECT | kFinal:
                // Version 1.0, no flags, the largest packet this server takes.
                response = {0xA0, 0x00, 0x07, 0x10, 0x00, kServerMaxPacket >> 8, kServerMaxPacket & 0xFF};
                break;
            case OBOP_PUT:
            case OBOP_PUT | kFinal:
                if (!TakeHeaders(packet, 3)) return false;
                if (opcode == OBOP_PUT) response = {0x90, 0x00, 0x03};  // Continue, final
                break;
            case OBOP_DISCONNECT | kFinal:
                break;
            default:
                response = {0xD1, 0x00, 0x03};  // Not Implemented, final
        }
        return SendAll(fd.Get(), response.data(), response.size(), kIoTimeoutMs);
    }

    // Headers (IrOBEX 2.1): the top two bits of the identifier give the
    // form: Unicode text or bytes with a 16-bit length, one byte, four bytes.
    bool TakeHeaders(const Bytes& packet, size_t at) {
        while (at < packet.size()) {
            BYTE id = packet[at];
            size_t size = 0;
            switch (id & 0xC0) {
                case 0x00:
                case 0x40:
                    if (at + 3 > packet.size()) return Malformed();
                    size = BigEndian16(&packet[at + 1]);
                    if (size < 3) return Malformed();
                    break;
                case 0x80:
                    size = 2;
                    break;
                default:
                    size = 5;
                    break;
            }
            if (at + size > packet.size()) return Malformed();
            const BYTE* value = &packet[at + 3];
            size_t valueSize = size >= 3 ? size - 3 : 0;
            if (id == OBHI_NAME) {
                seen_.name.clear();
                for (size_t i = 0; i + 1 < valueSize; i += 2)
                    if (char16_t c = static_cast<char16_t>(value[i] << 8 | value[i + 1])) seen_.name += c;
            }
            if (id == OBHI_BODY || id == OBHI_END_OF_BODY)
                seen_.body.insert(seen_.body.end(), value, value + valueSize);
            at += size;
        }
        return true;
    }

    bool Malformed() {
        seen_.malformed = true;
        return false;
    }

    using Clock = std::chrono::steady_clock;
    Fd listener_;
    std::atomic<bool> stop_{false};
    Seen seen_;  // the serving thread's until Finish
    std::thread thread_;
};

// The client program: its object, its events, the library's calls.
struct Client {
    std::mutex lock;
    std::vector<BYTE> events;
    obex_test::TestObject object;  // only read: a write answers OBRSP_INTERNAL_ERROR

    bool Saw(BYTE event, size_t from) {
        std::lock_guard<std::mutex> guard(lock);
        return std::find(events.begin() + static_cast<std::ptrdiff_t>(std::min(from, events.size())), events.end(),
                         event) != events.end();
    }
    size_t Count() {
        std::lock_guard<std::mutex> guard(lock);
        return events.size();
    }
};
Client g_client;

void OnClientEvent(ObexAppRecord*, BYTE event) {
    std::lock_guard<std::mutex> guard(g_client.lock);
    g_client.events.push_back(event);
}

obex_test::ParcelinkApi g_api;
ObexAppRecord g_record{};
BYTE g_headers[256];

const CBdAddress kServerAddress(0x000650, 0x00, 0x0000);

// Starts a client operation on the program's thread and waits (bounded) for
// its end: the event that ended it, or 0.
BYTE RunOperation(host_testing::UiThread& program, const std::function<ObexStatus()>& start) {
    size_t from = g_client.Count();
    if (program.Call(start) != OBRES_PENDING) return 0;
    host_testing::WaitUntil([&] { return g_client.Saw(OBCE_COMPLETE, from) || g_client.Saw(OBCE_OP_ABORTED, from); });
    return g_client.Saw(OBCE_COMPLETE, from)     ? OBCE_COMPLETE
           : g_client.Saw(OBCE_OP_ABORTED, from) ? OBCE_OP_ABORTED
                                                 : 0;
}

TEST(AirObexClient, ParcelinkClientPushesToAPlainObexServerOverTcp) {
    TempFolder device, rendezvous;
    ::setenv("HANDHELD_AIR_DIR", rendezvous.path().c_str(), 1);
    host_testing::UseDeviceRoot(device.path());
    ScriptedObexServer server;
    ASSERT_NE(server.Port(), 0);
    // The device 00:00:00:00:06:50 is the server's endpoint.
    ASSERT_TRUE(WriteAirDword(u"Enabled", 1));
    std::u16string endpoint = FromUtf8("127.0.0.1:" + std::to_string(server.Port()));
    ASSERT_TRUE(WriteAirSubValue(u"TcpPeers", FromUtf8(FormatAddress(kServerAddress)), REG_SZ, endpoint.c_str(),
                                 static_cast<DWORD>((endpoint.size() + 1) * sizeof(char16_t))));

    ASSERT_TRUE(g_api.Load()) << "Parcelink.dll does not load";
    host_testing::UiThread program(u"lobcast.exe");
    g_record.objectOps = &obex_test::kTestObjectOps;
    g_record.headerBuffer = g_headers;
    g_record.headerBufferSize = sizeof(g_headers);
    ASSERT_EQ(program.Call([] { return g_api.OBEX_ClientInit(&g_record, OnClientEvent, OBTRANSPORT_BLUETOOTH); }),
              OBRES_SUCCESS);
    ASSERT_NE(CurrentAir(), nullptr);

    // The link comes up once the peer's modem status is in.
    const ObexTpTarget target{OBTRANSPORT_BLUETOOTH, kServerAddress.GetLap(), kServerAddress.GetUap(),
                              kServerAddress.GetNap(), 1};
    ASSERT_EQ(program.Call([&] { return g_api.OBEX_ClientTpConnect(&g_record, &target); }), OBRES_PENDING);
    ASSERT_TRUE(host_testing::WaitUntil([] { return g_client.Saw(OBCE_TRANSPORT_UP, 0); }));

    EXPECT_EQ(RunOperation(program, [] { return g_api.OBEX_ClientSendRequest(&g_record, OBOP_CONNECT, nullptr, 0); }),
              OBCE_COMPLETE);
    // An object many packets long (the server takes 4096 bytes a packet).
    g_client.object.data = Pattern(30000, 6);
    g_client.object.writeFailAt = 0;
    g_client.object.writeAnswer = OBRSP_INTERNAL_ERROR;
    EXPECT_EQ(RunOperation(program,
                           [] {
                               const BYTE name[] = {0,   'n', 0,   'o', 0,   't', 0,   'e', 0,
                                                    '.', 0,   't', 0,   'x', 0,   't', 0,   0};
                               g_api.OBEXH_BuildUnicode(&g_record, OBHI_NAME, name, sizeof(name));
                               return g_api.OBEX_ClientPut(&g_record, &g_client.object);
                           }),
              OBCE_COMPLETE);
    EXPECT_EQ(
        RunOperation(program, [] { return g_api.OBEX_ClientSendRequest(&g_record, OBOP_DISCONNECT, nullptr, 0); }),
        OBCE_COMPLETE);
    size_t from = g_client.Count();
    ASSERT_EQ(program.Call([] { return g_api.OBEX_ClientTpDisconnect(&g_record); }), OBRES_PENDING);
    EXPECT_TRUE(host_testing::WaitUntil([&] { return g_client.Saw(OBCE_TRANSPORT_DOWN, from); }));

    // The client's link ending closes the connection, which ends the session.
    Seen seen = server.Finish();
    EXPECT_FALSE(seen.malformed);
    ASSERT_GE(seen.opcodes.size(), 4u);
    EXPECT_EQ(seen.opcodes.front(), OBOP_CONNECT | kFinal);
    EXPECT_EQ(seen.opcodes.back(), OBOP_DISCONNECT | kFinal);
    EXPECT_EQ(seen.opcodes[seen.opcodes.size() - 2], OBOP_PUT | kFinal);
    EXPECT_GE(std::count(seen.opcodes.begin(), seen.opcodes.end(), BYTE(OBOP_PUT)),
              2);  // more than one packet
    EXPECT_EQ(seen.name, u"note.txt");
    EXPECT_EQ(seen.body, g_client.object.data);

    program.Call([] { g_api.OBEX_ClientDeinit(&g_record); });
    CurrentAir()->Stop();
}

}  // namespace
}  // namespace air_test
