// The OBEX protocol engine inside Parcelink: the incremental packet parser,
// the framed packet builder and the client and server operation logic. It
// runs synchronously on the caller's thread against the transport bound to a
// record (obex_transport.h), so it can be driven packet by packet.
#pragma once

#include <parcelink.h>

namespace obex {

// Parser notifications to the record's notification routine.
enum Notification : BYTE {
    kNotifyHeaderStart = 1,  // header id known; 1- and 4-byte values complete in the staging bytes
    kNotifyHeaderChunk = 2,  // a piece of a length-prefixed header's value at the input cursor
    kNotifyPacketStart = 3,  // server: every first packet (and an ABORT); client: first response only
    kNotifyPacketComplete = 4,
    kNotifyTransportDown = 5,
    kNotifyServerOpEnd = 6,  // a final server response went out
};

// Parser stages.
enum Stage : BYTE {
    kStageStopped = 0,
    kStageFirstPacket = 1,
    kStageLaterPacket = 2,      // a packet completed; our answer to it is still going out
    kStageLaterPacketSent = 3,  // a later packet of the operation may arrive
    kStageHeaderId = 4,
    kStageHeaderLength = 5,  // length field or 1-/4-byte value
    kStageHeaderValue = 6,
    kStageSetPathFields = 7,
    kStageConnectFields = 8,
};

// Parser flags.
constexpr BYTE kFlagClient = 0x01;
constexpr BYTE kFlagServer = 0x02;
constexpr BYTE kFlagPeerMaxKnown = 0x04;
constexpr BYTE kFlagWaitingForBuffer = 0x08;

// Send phases: what follows the packet prefix.
enum SendPhase : BYTE {
    kPhaseNone = 0,
    kPhaseClientHeaders = 1,
    kPhaseClientBody = 2,
    kPhaseServerHeaders = 10,
    kPhaseServerBody = 11,
};

// ---- Parser (obex_parser.cpp) ----------------------------------------------
void ParserReset(ObexParserState& state);
// Feeds received bytes; notifications reach the record's routine in place.
void Parse(ObexAppRecord* record, const BYTE* bytes, WORD length);
// Malformed input: stop parsing and sending, and drop the link.
void ProtocolErrorReset(ObexParserState& state);
// The link is gone: reset, forget the peer and the binding, notify.
void TransportDownReset(ObexAppRecord* record);
// Binds the record's parser to a transport side; false when one is bound.
bool BindTransport(ObexParserState& state, ObexTransportBlock* block);
// Header bytes that fit a packet of the opcode.
WORD HeaderRoom(const ObexParserState& state, BYTE opcode);

// ---- Builder (obex_builder.cpp) --------------------------------------------
// Results: 0 sent, OBRES_PENDING (waits for the transmit buffer or goes on
// frame by frame), otherwise the transport's failure (the link is dropped).
ObexStatus SendRequest(ObexAppRecord* record, BYTE opcode, BYTE phase);
ObexStatus SendResponse(ObexAppRecord* record, BYTE response, BYTE phase);
// The transmit buffer came back: rebuild a waiting packet or send the next frame.
void ContinueTransmission(ObexAppRecord* record);
// A server's answer is fully handed to the transport: allow the next request,
// and end the operation after a final response.
void ServerEndOfResponseCheck(ObexAppRecord* record);
// Bytes of the Body header (prefix included) that carries the next part of
// an object with `remaining` bytes left, in a packet with `room` header bytes.
WORD BodyPhaseLength(DWORD remaining, WORD room);

// ---- Operations (obex_client.cpp, obex_server.cpp) --------------------------
void ClientDispatch(ObexAppRecord* record, BYTE notification);
void ServerDispatch(ObexAppRecord* record, BYTE notification);
// Ends the running server operation: no handler, object, prepared headers or start event.
void ServerEndOperation(ObexAppRecord* record);

inline void RaiseEvent(ObexAppRecord* record, BYTE event) {
    if (record->eventRoutine) record->eventRoutine(record, event);
}
inline bool IsServerRecord(const ObexAppRecord* record) { return (record->parser.flags & kFlagServer) != 0; }

}  // namespace obex
