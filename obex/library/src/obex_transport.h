// The seams between the OBEX engine and the link below it.
//
// 1. ObexTransportOps: the operations of one bound transport side (drop the
//    link, frame size, send a frame). A record's parser is bound to its
//    ObexTransportBlock, whose ops and context the engine calls.
// 2. The transmit buffer: one buffer for the whole library. The engine takes
//    it, fills one frame and hands it to Send; the transport gives it back
//    with ObexTransmitComplete once the frame is accepted (or with
//    TxRelease alone when Send fails).
// 3. TransportProvider: how records set up and release their side, and
//    start or end a client link (OBEX_ClientTpConnect / TpDisconnect).
// 4. The deliveries a transport makes on the library's thread when a link
//    comes up or goes down, and OBPROT_ParseRx for received bytes.
#pragma once

#include <parcelink.h>

struct ObexTransportOps {
    // Drops the link; the transport-down delivery follows. Answers OBRES_PENDING.
    ObexStatus (*Disconnect)(void* context);
    // Largest frame the link carries now.
    WORD (*FrameSize)(void* context);
    // Sends one frame that lies in the transmit buffer. 0 or OBRES_PENDING:
    // taken, and the buffer comes back through ObexTransmitComplete; any
    // other answer: refused, and the buffer is already free again.
    ObexStatus (*Send)(void* context, const BYTE* bytes, WORD length);
};

// Side and block states.
constexpr BYTE kSideNotSetUp = 0;
constexpr BYTE kSideIdle = 1;
constexpr BYTE kSideConnecting = 5;
constexpr BYTE kSideConnected = 6;
constexpr BYTE kSideDisconnecting = 9;

namespace obex {

// One transmit buffer of 2048 bytes serves every record: a frame is built
// only while it is free.
constexpr WORD kTxBufferSize = 2048;
// RFCOMM's smallest maximum frame size (N1, Bluetooth RFCOMM 5.5.3): a link
// that offers less cannot carry OBEX and is dropped.
constexpr WORD kMinFrameSize = 23;

BYTE* TxTake();                      // null when the buffer is out
void TxRelease(const BYTE* buffer);  // ignores anything but the one buffer
bool TxIsFree();
// Free again whatever took it (the library unloads; its owner is gone).
void TxReset();

// Transport side set-up, provided by the link layer.
struct TransportProvider {
    ObexStatus (*ClientInit)(ObexTransportBlock* block);  // 0, else the Init's answer
    ObexStatus (*ServerInit)(ObexTransportBlock* block);
    BOOL (*ClientDeinit)(ObexTransportBlock* block);  // FALSE: refused, the link is not idle
    void (*ServerDeinit)(ObexTransportBlock* block);
    ObexStatus (*Connect)(ObexTransportBlock* block, const ObexTpTarget* target);
    ObexStatus (*Disconnect)(ObexTransportBlock* block);
};
// Installs the provider (null: the built-in one, which sets sides up idle and
// has no link to offer: connects answer OBRES_FAILED). The deliverable
// installs the RFCOMM link layer's (obex_rfcomm_link.h) when it loads.
void SetTransportProvider(const TransportProvider* provider);
const TransportProvider& Provider();

// True when the record's parser is bound to a side that is connected.
bool IsConnected(const ObexAppRecord* record);
// The link of the record's side is up: OBCE_TRANSPORT_UP / OBSE_TRANSPORT_UP.
void TransportUpDelivery(ObexAppRecord* record);
// The link went down or could not be made. Reason 1: the client asked for it;
// 2: the connect failed (OBCE_TRANSPORT_FAILED); 0: lost.
void TransportDownDelivery(ObexAppRecord* record, BYTE reason);

// The packet size multiplier (2 or 4) and what a CONNECT announces for a frame size.
BYTE PacketMultiplier();
void ForgetPacketMultiplier();  // read it again at the next use
WORD AdvertisedMaxPacket(WORD frameSize);

}  // namespace obex

// The transmit buffer is back: offer it round-robin to the records waiting
// for it, then let the record that sent finish its response.
void ObexTransmitComplete(ObexAppRecord* record, BYTE* buffer);
