// Test doubles for the OBEX engine: a program's record with its objects and
// event log, and a synchronous link that captures every frame, hands the
// transmit buffer back on demand and can connect a client record to a server
// record in the same process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "obex_engine.h"
#include "obex_test_bytes.h"
#include "obex_test_object.h"
#include "obex_transport.h"

namespace obex_test {

// Packet and header builders for streams whose exact bytes a test does not
// spell out (golden tests write their bytes by hand instead).
Bytes Packet(BYTE code, const Bytes& fields, std::initializer_list<Bytes> headers = {});
Bytes HeaderBytes(BYTE id, const Bytes& value);  // 0x00 and 0x40 forms
Bytes Header1(BYTE id, BYTE value);
Bytes Header4(BYTE id, DWORD value);

// A header as the program saw it through the header calls.
struct HeaderIn {
    BYTE id;
    Bytes value;
    WORD total;  // announced value length (length-prefixed headers)
};

// A program's record: its header buffer and everything it was told.
class TestRecord {
public:
    explicit TestRecord(WORD headerBufferSize = 512);
    ~TestRecord();
    TestRecord(const TestRecord&) = delete;
    TestRecord& operator=(const TestRecord&) = delete;

    ObexAppRecord* get() { return &record_; }
    ObexAppRecord* operator->() { return &record_; }

    ObexStatus InitClient();
    ObexStatus InitServer();

    std::vector<BYTE> events;
    std::vector<HeaderIn> headersIn;
    // Runs after an event is logged (accept objects, build headers, abort...).
    std::function<void(TestRecord&, BYTE)> onEvent;

    static TestRecord* From(ObexAppRecord* record);

private:
    ObexAppRecord record_{};
    Bytes headerBuffer_;
};

class FakeLink {
public:
    struct Side {
        BYTE state = kSideNotSetUp;
        WORD frameSize = 2048;
        ObexStatus sendResult = OBRES_PENDING;
        ObexAppRecord* record = nullptr;
        ObexTransportBlock* block = nullptr;
        std::vector<Bytes> frames;  // every frame sent, in order
        size_t delivered = 0;       // frames already handed to the other side
        size_t consumed = 0;        // bytes already taken by Packets()
        BYTE* held = nullptr;       // the transmit buffer, until given back
        int disconnects = 0;
    };

    FakeLink();
    ~FakeLink();
    FakeLink(const FakeLink&) = delete;
    FakeLink& operator=(const FakeLink&) = delete;

    Side client;
    Side server;

    // Client: OBEX_ClientTpConnect, then the link comes up.
    void ConnectClient(TestRecord& record);
    // A peer connected to the server side.
    void ConnectServer(TestRecord& record);
    // The side's link went down (reason as the transport-down delivery takes it).
    void Down(Side& side, BYTE reason = 0);

    // Gives the transmit buffer back once; false when no side held it.
    bool ReturnBuffer();
    // Gives it back until no side holds it any more.
    void ReturnBuffers();
    // Complete packets the side sent since the last call (returns buffers first).
    std::vector<Bytes> Packets(Side& side);
    // All bytes the side sent since the last Packets call.
    Bytes Pending(Side& side);
    // Received bytes for the side's record, in chunks of `chunk` (0: at once).
    void Feed(Side& side, const Bytes& bytes, size_t chunk = 0);
    // Client and server records talk to each other until neither has more to say.
    void RunLoopback();

    static FakeLink* Current();
};

// A client record initialised, its link up and an OBEX CONNECT answered by a
// peer that announces `peerMax` (0: no CONNECT). Events and packets are cleared.
void ConnectedClient(FakeLink& link, TestRecord& record, WORD peerMax);
// A server record initialised with its link up. Events are cleared.
void ConnectedServer(FakeLink& link, TestRecord& record);

// Packets as hex text, for comparing a side's packets with expected ones.
std::vector<std::string> HexList(std::initializer_list<const char*> packets);
std::vector<std::string> PacketsHex(FakeLink& link, FakeLink::Side& side);

// Frame lengths as sent.
std::vector<size_t> FrameLengths(const FakeLink::Side& side);

}  // namespace obex_test
