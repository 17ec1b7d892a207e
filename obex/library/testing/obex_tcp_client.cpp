/*
 * Speaks the client side of OBEX over a loopback TCP socket, one blocking request and response at
 * a time. The free functions encode headers and packets into byte vectors; Request sends one
 * packet and reads back one whole response, and the operations are built on it. Connect stores the
 * server's packet limit, which Put then uses to split a body, so it belongs before any Put that
 * should follow that limit. SendRaw and ClosedByPeer go straight to the socket, without packet
 * framing or a response read.
 */
#include "obex_tcp_client.h"

#include <algorithm>

#include <parcelink.h>

namespace obex_test {
namespace {

constexpr int kIoTimeoutMs = 5000;
constexpr WORD kClientMaxPacket = 8192;
constexpr BYTE kFinal = 0x80;
constexpr BYTE kContinue = OBRSP_CONTINUE | kFinal;
constexpr size_t kPacketPrefix = 3;  // opcode or response code, length

WORD LoadBe16(const BYTE* bytes) { return static_cast<WORD>(bytes[0] << 8 | bytes[1]); }

void AppendBe16(Bytes& out, WORD value) {
    out.push_back(static_cast<BYTE>(value >> 8));
    out.push_back(static_cast<BYTE>(value));
}

// Appends the Body and End-of-Body values of a response's headers.
void TakeBody(const Bytes& packet, size_t at, Bytes* body) {
    while (at < packet.size()) {
        BYTE id = packet[at];
        size_t size = (id & 0xC0) == 0x80 ? 2 : (id & 0xC0) == 0xC0 ? 5 : 0;
        if (size == 0) {
            if (at + kPacketPrefix > packet.size()) return;
            size = LoadBe16(&packet[at + 1]);
            // A length below 3 would not cover the prefix, and 0 would keep the loop at the same
            // header forever.
            if (size < kPacketPrefix) return;
        }
        if (at + size > packet.size()) return;
        if (id == OBHI_BODY || id == OBHI_END_OF_BODY)
            body->insert(body->end(), packet.begin() + static_cast<std::ptrdiff_t>(at + kPacketPrefix),
                         packet.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
}

}  // namespace

Bytes ObexHeader(BYTE id, const Bytes& value) {
    Bytes header{id};
    AppendBe16(header, static_cast<WORD>(value.size() + kPacketPrefix));
    header.insert(header.end(), value.begin(), value.end());
    return header;
}

// The text goes out as big-endian UTF-16 with a terminator, so "a" gives 4 value bytes and a
// header length of 7.
Bytes ObexNameHeader(const std::u16string& name) {
    Bytes value;
    for (char16_t c : name) AppendBe16(value, c);
    AppendBe16(value, 0);
    return ObexHeader(OBHI_NAME, value);
}

Bytes ObexHeader4(BYTE id, DWORD value) {
    return {id, static_cast<BYTE>(value >> 24), static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 8),
            static_cast<BYTE>(value)};
}

Bytes ObexPacket(BYTE opcode, const Bytes& rest) {
    Bytes packet{opcode};
    AppendBe16(packet, static_cast<WORD>(rest.size() + kPacketPrefix));
    packet.insert(packet.end(), rest.begin(), rest.end());
    return packet;
}

ObexTcpClient::ObexTcpClient(uint16_t port) : socket_(host_testing::LoopbackSocket::Connect(port, kIoTimeoutMs)) {}

// TCP keeps no packet boundaries, so the 3-byte prefix is read first and its length field tells
// how much remains. The timeout applies to each receive, not to the whole packet.
bool ObexTcpClient::ReadPacket(Bytes* packet) {
    auto readExactly = [&](BYTE* into, size_t size) {
        for (size_t got = 0; got < size;) {
            long n = socket_.ReceiveSome(into + got, size - got, kIoTimeoutMs);
            if (n <= 0) return false;
            got += static_cast<size_t>(n);
        }
        return true;
    };
    packet->assign(kPacketPrefix, 0);
    if (!readExactly(packet->data(), kPacketPrefix)) return false;
    WORD length = LoadBe16(packet->data() + 1);
    if (length < kPacketPrefix) return false;
    packet->resize(length);
    return readExactly(packet->data() + kPacketPrefix, length - kPacketPrefix);
}

// Returns the response code with its final bit, or 0 when sending or reading fails; response is
// then left untouched.
BYTE ObexTcpClient::Request(const Bytes& packet, Bytes* response) {
    Bytes answer;
    if (!socket_.SendAll(packet.data(), packet.size(), kIoTimeoutMs) || !ReadPacket(&answer)) return 0;
    if (response) *response = answer;
    return answer[0];
}

BYTE ObexTcpClient::Connect() {
    // Version 1.0, no flags, the largest packet this client takes.
    Bytes response;
    BYTE code = Request(ObexPacket(OBOP_CONNECT | kFinal, {0x10, 0x00, kClientMaxPacket >> 8, kClientMaxPacket & 0xFF}),
                        &response);
    // The limit sits at bytes 5 and 6, after code, length, version and flags. Anything below
    // OBEX's minimum of 255 is raised to it.
    if (code == (OBRSP_SUCCESS | kFinal) && response.size() >= 7)
        serverMaxPacket_ = std::max<WORD>(255, LoadBe16(&response[5]));
    return code;
}

BYTE ObexTcpClient::Disconnect() { return Request(ObexPacket(OBOP_DISCONNECT | kFinal, {})); }

BYTE ObexTcpClient::Put(const std::u16string& name, const Bytes& body) {
    Bytes headers = ObexNameHeader(name);
    Bytes length = ObexHeader4(OBHI_LENGTH, static_cast<DWORD>(body.size()));
    headers.insert(headers.end(), length.begin(), length.end());
    const size_t room = serverMaxPacket_ - 2 * kPacketPrefix;  // packet and Body prefixes
    size_t at = 0;
    for (;;) {
        // Headers and body share the room. With a limit of 255 the room is 249; 20 header bytes
        // leave 229, so a 300-byte body goes as 229 and then 71. An empty body still sends one
        // empty End-of-Body.
        size_t chunk = std::min(body.size() - at, room - std::min(room, headers.size()));
        bool last = at + chunk == body.size();
        Bytes value(body.begin() + static_cast<std::ptrdiff_t>(at),
                    body.begin() + static_cast<std::ptrdiff_t>(at + chunk));
        Bytes rest = headers;
        Bytes bodyHeader = ObexHeader(last ? OBHI_END_OF_BODY : OBHI_BODY, value);
        rest.insert(rest.end(), bodyHeader.begin(), bodyHeader.end());
        BYTE code = Request(ObexPacket(last ? OBOP_PUT | kFinal : OBOP_PUT, rest));
        if (last || code != kContinue) return code;
        // Name and Length travel in the first packet only.
        headers.clear();
        at += chunk;
    }
}

BYTE ObexTcpClient::Get(const std::u16string& name, Bytes* body) { return GetWith(ObexNameHeader(name), body); }

BYTE ObexTcpClient::GetWith(const Bytes& headers, Bytes* body) {
    body->clear();
    Bytes request = ObexPacket(OBOP_GET | kFinal, headers);
    for (;;) {
        Bytes response;
        BYTE code = Request(request, &response);
        // Taken before the code is checked, because the last response may carry body data too.
        if (code != 0) TakeBody(response, kPacketPrefix, body);
        if (code != kContinue) return code;
        request = ObexPacket(OBOP_GET | kFinal, {});
    }
}

// An empty name still sends a Name header, holding just the terminator.
BYTE ObexTcpClient::SetPath(BYTE flags, const std::u16string& name) {
    Bytes rest{flags, 0x00};
    Bytes header = ObexNameHeader(name);
    rest.insert(rest.end(), header.begin(), header.end());
    return Request(ObexPacket(OBOP_SETPATH | kFinal, rest));
}

bool ObexTcpClient::SendRaw(const Bytes& bytes) { return socket_.SendAll(bytes.data(), bytes.size(), kIoTimeoutMs); }

bool ObexTcpClient::ClosedByPeer(std::chrono::milliseconds timeout) {
    return socket_.ClosedByPeer(static_cast<int>(timeout.count()));
}

}  // namespace obex_test
