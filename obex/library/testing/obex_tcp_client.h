// A standard OBEX client at the far end of a TCP connection (IrOBEX 1.2:
// CONNECT, PUT, GET, SETPATH, DISCONNECT), as a tool such as obexftp drives
// an OBEX-over-TCP server. Every wait is bounded.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <string>

#include <host_testing/loopback_socket.h>

#include "obex_test_bytes.h"

namespace obex_test {

// IrOBEX packet pieces: a header with a 16-bit length, Name as UTF-16
// big-endian with its terminator, a 4-byte header.
Bytes ObexHeader(BYTE id, const Bytes& value);
Bytes ObexNameHeader(const std::u16string& name);
Bytes ObexHeader4(BYTE id, DWORD value);
// Opcode, the packet length (big-endian), then the fields and headers.
Bytes ObexPacket(BYTE opcode, const Bytes& rest);

class ObexTcpClient {
public:
    explicit ObexTcpClient(uint16_t port);
    bool Open() const { return socket_.Valid(); }

    // Sends a request and reads its response: the response code (final bit
    // included), or 0 when the connection failed or ended.
    BYTE Request(const Bytes& packet, Bytes* response = nullptr);
    BYTE Connect();
    BYTE Disconnect();
    // A PUT of many packets (each as large as the server takes).
    BYTE Put(const std::u16string& name, const Bytes& body);
    BYTE Get(const std::u16string& name, Bytes* body);
    // A GET with these headers in its first packet (Continue answered until
    // the last response).
    BYTE GetWith(const Bytes& headers, Bytes* body);
    BYTE SetPath(BYTE flags, const std::u16string& name);
    // Sends part of a packet and nothing more (a peer that falls silent).
    bool SendRaw(const Bytes& bytes);

    // Whether the far end ends the connection within `timeout`.
    bool ClosedByPeer(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    void Close() { socket_.Close(); }

private:
    bool ReadPacket(Bytes* packet);
    host_testing::LoopbackSocket socket_;
    WORD serverMaxPacket_ = 255;
};

}  // namespace obex_test
