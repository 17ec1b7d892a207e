// The incremental OBEX packet parser. Received bytes arrive in pieces of any
// size; the fixed parts of a packet are gathered in four staging bytes and
// header values are handed on in place, chunk by chunk, so no packet is ever
// buffered. Everything the peer sends is checked against the packet it
// belongs to before anything of it is handed on.
#include <algorithm>

#include "obex_engine.h"
#include "obex_transport.h"
#include "obex_wire.h"

namespace obex {
namespace {

// What a stage left for the end-of-packet check.
enum class Step {
    kItemDone,     // an item of the packet was handled: check for the packet's end
    kAwaitFields,  // more fixed bytes of the same item are needed first
    kTakenOver,    // the receiver reset the parser from its notification
    kStop,         // stopped (protocol error or a receiver stopped it)
};

bool IsServer(const ObexParserState& s) { return (s.flags & kFlagServer) != 0; }

WORD FrameSizeOf(const ObexParserState& s) {
    if (!s.transport || !s.transport->ops) return kMinMaxPacket;
    return std::min<WORD>(s.transport->ops->FrameSize(s.transport->context), kTxBufferSize);
}

// The largest packet the peer may send: what we announced on this link, or
// what we would announce before any CONNECT went out.
WORD InboundLimit(const ObexParserState& s) {
    return s.ourMaxPacket ? s.ourMaxPacket : AdvertisedMaxPacket(FrameSizeOf(s));
}

// Raises a notification; reports how the receiver left the parser.
Step NotifyFrom(ObexAppRecord* record, BYTE code) {
    ObexParserState& s = record->parser;
    const BYTE stage = s.stage;
    if (s.notify) s.notify(record, code);
    if (s.stage == kStageStopped) return Step::kStop;
    return s.stage == stage ? Step::kItemDone : Step::kTakenOver;
}

Step Fail(ObexParserState& s) {
    ProtocolErrorReset(s);
    return Step::kStop;
}

// Stages 1 to 3: the three-byte packet prefix.
Step OnPacketPrefix(ObexAppRecord* record) {
    ObexParserState& s = record->parser;
    // OBEX answers one packet with one packet: a packet that arrives while
    // ours is still going out cannot be answered without breaking framing.
    if (s.sendPhase != kPhaseNone || (s.flags & kFlagWaitingForBuffer)) return Fail(s);
    const BYTE code = s.staging[0];
    const WORD length = LoadBe16(s.staging + 1);
    if (length < kPacketPrefix || length > InboundLimit(s)) return Fail(s);
    s.packetLength = length;
    s.headerLeft = 0;

    if (s.stage == kStageFirstPacket) {
        if (IsServer(s))
            s.opcode = code;
        else
            s.responseCode = code;
        const BYTE op = WithoutFinal(s.opcode);
        // Peers may refuse a CONNECT with a bare three-byte response: its
        // code still ends our request.
        const bool bareRefusal = !IsServer(s) && length == kPacketPrefix && code != (OBRSP_SUCCESS | OBOP_FINAL);
        if (op == OBOP_CONNECT && !bareRefusal) {
            if (length < kConnectPrefix) return Fail(s);
            s.needed = kConnectFields;
            s.stage = kStageConnectFields;
            s.packetConsumed = kConnectPrefix;
            return Step::kAwaitFields;
        }
        if (op == OBOP_SETPATH && IsServer(s)) {
            if (length < kSetPathPrefix) return Fail(s);
            s.needed = kSetPathFields;
            s.stage = kStageSetPathFields;
            s.packetConsumed = kSetPathPrefix;
            return Step::kAwaitFields;
        }
        s.packetConsumed = kPacketPrefix;
        return NotifyFrom(record, kNotifyPacketStart);
    }

    s.packetConsumed = kPacketPrefix;
    if (!IsServer(s)) {
        s.responseCode = code;
        return Step::kItemDone;
    }
    const BYTE running = WithoutFinal(s.opcode);
    if (WithoutFinal(code) == running) {
        s.opcode = code;  // the next packet of the same request
        return Step::kItemDone;
    }
    if (WithoutFinal(code) == OBOP_ABORT && (running == OBOP_PUT || running == OBOP_GET)) {
        s.opcode = code;
        return NotifyFrom(record, kNotifyPacketStart);
    }
    return Fail(s);
}

// Stage 4: a header identifier.
Step OnHeaderId(ObexParserState& s) {
    s.headerId = s.staging[0];
    s.needed = HeaderLengthClass(s.headerId);
    if (s.packetConsumed + 1u + s.needed > s.packetLength) return Fail(s);  // header runs past the packet
    s.packetConsumed = static_cast<WORD>(s.packetConsumed + 1 + s.needed);
    s.stage = kStageHeaderLength;
    return Step::kAwaitFields;
}

// Stage 5: a length field, or the whole value of a 1- or 4-byte header.
Step OnHeaderLength(ObexAppRecord* record) {
    ObexParserState& s = record->parser;
    s.headerLeft = s.headerTotal = 0;
    if (IsLengthPrefixed(s.headerId)) {
        const WORD length = LoadBe16(s.staging);
        if (length < kHeaderPrefix) return Fail(s);
        const WORD value = static_cast<WORD>(length - kHeaderPrefix);
        if (s.packetConsumed + static_cast<DWORD>(value) > s.packetLength) return Fail(s);
        s.headerTotal = s.headerLeft = value;
    }
    s.chunkLength = 0;
    if (s.headerLeft > 0) {
        s.stage = kStageHeaderValue;
        s.needed = 0;
    }
    return NotifyFrom(record, kNotifyHeaderStart);
}

// Stage 6: value bytes of a length-prefixed header, handed on in place.
Step OnHeaderValue(ObexAppRecord* record) {
    ObexParserState& s = record->parser;
    const WORD chunk = std::min(s.inputLeft, s.headerLeft);
    s.packetConsumed = static_cast<WORD>(s.packetConsumed + chunk);
    s.headerLeft = static_cast<WORD>(s.headerLeft - chunk);
    s.chunkLength = chunk;
    const Step step = NotifyFrom(record, kNotifyHeaderChunk);
    if (step == Step::kStop) return step;
    s.input += chunk;
    s.inputLeft = static_cast<WORD>(s.inputLeft - chunk);
    return step;
}

// Stage 8: CONNECT's version, flags and maximum packet length.
Step OnConnectFields(ObexAppRecord* record) {
    ObexParserState& s = record->parser;
    const WORD peerMax = LoadBe16(s.staging + 2);
    if (peerMax < kMinMaxPacket) return Fail(s);
    s.peerVersion = s.staging[0];
    s.peerMaxPacket = peerMax;
    s.flags |= kFlagPeerMaxKnown;
    return NotifyFrom(record, kNotifyPacketStart);
}

// Stage 7: SETPATH's flags (the constants byte carries nothing we use).
Step OnSetPathFields(ObexAppRecord* record) {
    record->parser.setPathFlags = record->parser.staging[0];
    return NotifyFrom(record, kNotifyPacketStart);
}

Step RunStage(ObexAppRecord* record) {
    ObexParserState& s = record->parser;
    switch (s.stage) {
        case kStageFirstPacket:
        case kStageLaterPacket:
        case kStageLaterPacketSent:
            return OnPacketPrefix(record);
        case kStageHeaderId:
            return OnHeaderId(s);
        case kStageHeaderLength:
            return OnHeaderLength(record);
        case kStageHeaderValue:
            return OnHeaderValue(record);
        case kStageSetPathFields:
            return OnSetPathFields(record);
        case kStageConnectFields:
            return OnConnectFields(record);
        default:
            return Fail(s);
    }
}

// After an item: the packet is complete, or the next header follows.
Step EndOfPacketCheck(ObexAppRecord* record) {
    ObexParserState& s = record->parser;
    if (s.packetConsumed == s.packetLength) {
        if (s.headerLeft > 0) return Fail(s);
        s.stage = kStageLaterPacket;
        s.needed = kPacketPrefix;
        s.collected = 0;
        return NotifyFrom(record, kNotifyPacketComplete);
    }
    if (s.packetConsumed > s.packetLength) return Fail(s);
    if (s.headerLeft == 0) {
        s.stage = kStageHeaderId;
        s.needed = 1;
    }
    return Step::kItemDone;
}

}  // namespace

void ParserReset(ObexParserState& s) {
    s.stage = kStageFirstPacket;
    s.needed = kPacketPrefix;
    s.collected = 0;
    s.sendPhase = kPhaseNone;
    s.responseCode = 0;
    s.headerLeft = s.headerTotal = 0;
    s.packetConsumed = s.packetLength = 0;
    s.chunkLength = 0;
}

void ProtocolErrorReset(ObexParserState& s) {
    s.inputLeft = 0;
    s.sendPhase = kPhaseNone;
    s.stage = kStageStopped;
    s.flags &= static_cast<BYTE>(~kFlagWaitingForBuffer);  // nothing more goes out on this link
    if (s.transport && s.transport->ops) s.transport->ops->Disconnect(s.transport->context);
}

void TransportDownReset(ObexAppRecord* record) {
    ObexParserState& s = record->parser;
    ParserReset(s);
    s.flags &= static_cast<BYTE>(~(kFlagPeerMaxKnown | kFlagWaitingForBuffer));
    s.transport = nullptr;
    s.ourMaxPacket = 0;
    if (s.notify) s.notify(record, kNotifyTransportDown);
}

bool BindTransport(ObexParserState& s, ObexTransportBlock* block) {
    if (s.transport) return false;
    s.transport = block;
    s.ourMaxPacket = 0;
    ParserReset(s);
    return true;
}

WORD HeaderRoom(const ObexParserState& s, BYTE opcode) {
    // The peer's maximum is at least kMinMaxPacket (shorter ones are refused).
    int room = (s.flags & kFlagPeerMaxKnown) ? s.peerMaxPacket - kPacketPrefix : kDefaultHeaderRoom;
    const BYTE op = WithoutFinal(opcode);
    if (op == OBOP_CONNECT)
        room -= kConnectFields;
    else if (op == OBOP_SETPATH && (s.flags & kFlagClient))
        room -= kSetPathFields;
    return static_cast<WORD>(std::max(room, 0));
}

void Parse(ObexAppRecord* record, const BYTE* bytes, WORD length) {
    ObexParserState& s = record->parser;
    if (s.stage == kStageStopped || length == 0 || !bytes || !s.transport) return;
    s.input = bytes;
    s.inputLeft = length;
    // A receiver may end the link from a notification; the rest is not ours.
    while (s.inputLeft > 0 && s.stage != kStageStopped && s.transport) {
        if (s.stage != kStageHeaderValue) {
            while (s.collected < s.needed && s.inputLeft > 0) {
                s.staging[s.collected++] = *s.input++;
                --s.inputLeft;
            }
            if (s.collected < s.needed) return;
        }
        Step step = RunStage(record);
        if (step == Step::kItemDone) step = EndOfPacketCheck(record);
        if (step == Step::kStop) return;
        s.collected = 0;
    }
}

}  // namespace obex
