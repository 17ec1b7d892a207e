// The OBEX packet builder. A packet is built into the shared transmit buffer
// and sent in frames no larger than the link's frame size: the first frame
// carries the prefix with the whole packet's length, and the phase writers
// produce the rest frame by frame as the buffer comes back.
#include <algorithm>
#include <cstring>

#include "obex_engine.h"
#include "obex_transport.h"
#include "obex_wire.h"

namespace obex {
namespace {

bool IsServer(const ObexParserState& s) { return (s.flags & kFlagServer) != 0; }

// The frame size the link offers, within the transmit buffer; 0 when the
// link cannot carry OBEX.
WORD UsableFrameSize(const ObexParserState& s) {
    const WORD frame = std::min<WORD>(s.transport->ops->FrameSize(s.transport->context), kTxBufferSize);
    return frame < kMinFrameSize ? 0 : frame;
}

// Bytes of the current send phase still to go out.
DWORD Available(const ObexAppRecord* record) {
    switch (record->parser.sendPhase) {
        case kPhaseClientHeaders:
        case kPhaseClientBody:
        case kPhaseServerBody:
            return record->phaseLeft;
        case kPhaseServerHeaders: {
            const ObexAppRecord& r = *record;
            const DWORD extra = r.role.server.extraBytes ? r.role.server.extraBytes - r.phaseWritten : 0;
            return extra + r.phaseLeft;
        }
        default:
            return 0;
    }
}

// Copies the record's built headers, from where the phase stands.
void CopyHeaders(ObexAppRecord* record, BYTE* dest, WORD count) {
    const DWORD end = static_cast<DWORD>(record->phaseWritten) + count;
    if (record->headerBuffer && end <= record->headerBufferSize)
        memcpy(dest, record->headerBuffer + record->phaseWritten, count);
    else
        memset(dest, 0, count);
    record->phaseLeft = static_cast<WORD>(record->phaseLeft - count);
    record->phaseWritten = static_cast<WORD>(record->phaseWritten + count);
}

// Reads body bytes from the object; false when the object did not deliver.
bool ReadBody(ObexAppRecord* record, BYTE* dest, WORD count, bool client) {
    if (client && record->role.client.abortReason != OBREASON_NONE) return false;
    if (!record->object || !record->objectOps || !record->objectOps->Read) return false;
    const BYTE answer = record->objectOps->Read(record->object, dest, count);
    if (answer == OBRSP_SUCCESS) return true;
    if (client) {
        record->role.client.abortReason = OBREASON_INTERNAL_RW_ERROR;
    } else {
        ServerEndOperation(record);
        record->role.server.responseCode = static_cast<BYTE>(answer | OBOP_FINAL);
        record->parser.responseCode = record->role.server.responseCode;
    }
    return false;
}

// A Body header: id, 16-bit length counting the prefix, then object bytes.
// The length field was fixed when the phase began; bytes the object does not
// deliver go out as zeros so that the packet keeps its announced length.
void WriteBody(ObexAppRecord* record, BYTE* dest, WORD count, BYTE id, bool client) {
    const WORD bodyLength = static_cast<WORD>(record->phaseLeft + record->phaseWritten);
    while (count > 0 && record->phaseWritten < kHeaderPrefix) {
        switch (record->phaseWritten) {
            case 0:
                *dest = id;
                break;
            case 1:
                *dest = static_cast<BYTE>(bodyLength >> 8);
                break;
            default:
                *dest = static_cast<BYTE>(bodyLength);
                break;
        }
        ++dest;
        --count;
        ++record->phaseWritten;
        --record->phaseLeft;
    }
    if (count == 0) return;
    if (!ReadBody(record, dest, count, client)) memset(dest, 0, count);
    record->phaseLeft = static_cast<WORD>(record->phaseLeft - count);
    record->phaseWritten = static_cast<WORD>(record->phaseWritten + count);
    record->bytesRemaining -= std::min<DWORD>(count, record->bytesRemaining);
}

// Server headers: the prepared Who and Connection Id first, then the
// program's built headers.
void WriteServerHeaders(ObexAppRecord* record, BYTE* dest, WORD count) {
    auto& server = record->role.server;
    if (server.extraBytes) {
        const WORD n = std::min<WORD>(count, static_cast<WORD>(server.extraBytes - record->phaseWritten));
        memcpy(dest, server.extraArea + record->phaseWritten, n);
        dest += n;
        count = static_cast<WORD>(count - n);
        record->phaseWritten = static_cast<WORD>(record->phaseWritten + n);
        if (record->phaseWritten < server.extraBytes) return;
        // Sent: they belong to this response only.
        server.extraBytes = 0;
        record->phaseWritten = 0;
    }
    if (count) CopyHeaders(record, dest, count);
}

// Fills exactly `count` bytes of the current phase (count <= Available).
void WritePhase(ObexAppRecord* record, BYTE* dest, WORD count) {
    ObexParserState& s = record->parser;
    switch (s.sendPhase) {
        case kPhaseClientHeaders:
            CopyHeaders(record, dest, count);
            break;
        case kPhaseClientBody:
            WriteBody(record, dest, count, HasFinal(s.opcode) ? OBHI_END_OF_BODY : OBHI_BODY, true);
            break;
        case kPhaseServerHeaders:
            WriteServerHeaders(record, dest, count);
            break;
        case kPhaseServerBody:
            WriteBody(record, dest, count,
                      s.responseCode == (OBRSP_SUCCESS | OBOP_FINAL) ? OBHI_END_OF_BODY : OBHI_BODY, false);
            break;
        default:
            memset(dest, 0, count);
            break;
    }
}

// Hands one frame to the transport; a refusal drops the link.
ObexStatus SendFrame(ObexParserState& s, BYTE* buffer, WORD length) {
    const ObexStatus result = s.transport->ops->Send(s.transport->context, buffer, length);
    if (result == OBRES_SUCCESS || result == OBRES_PENDING) return result;
    TxRelease(buffer);
    ProtocolErrorReset(s);
    return result;
}

ObexStatus BuildAndSend(ObexAppRecord* record) {
    ObexParserState& s = record->parser;
    if (!s.transport || !s.transport->ops) {
        s.sendPhase = kPhaseNone;
        return OBRES_NO_CONNECTION;
    }
    BYTE* buffer = TxTake();
    if (!buffer) {
        s.flags |= kFlagWaitingForBuffer;  // built again when the buffer returns
        return OBRES_PENDING;
    }
    const WORD frame = UsableFrameSize(s);
    if (frame == 0) {
        TxRelease(buffer);
        ProtocolErrorReset(s);
        return OBRES_FAILED;
    }

    WORD prefix = kPacketPrefix;
    if (WithoutFinal(s.opcode) == OBOP_CONNECT) {
        const WORD ourMax = AdvertisedMaxPacket(frame);
        buffer[3] = kObexVersion;
        buffer[4] = 0;  // flags
        StoreBe16(buffer + 5, ourMax);
        s.ourMaxPacket = ourMax;
        prefix = kConnectPrefix;
    } else if (!IsServer(s) && WithoutFinal(s.opcode) == OBOP_SETPATH) {
        buffer[3] = s.setPathFlags;
        buffer[4] = 0;  // constants
        prefix = kSetPathPrefix;
    }

    DWORD total = prefix;
    WORD first = prefix;
    if (s.sendPhase != kPhaseNone) {
        total += Available(record);
        if (total > 0xFFFF) {  // never announced by the room checks; refuse rather than wrap
            TxRelease(buffer);
            ProtocolErrorReset(s);
            return OBRES_FAILED;
        }
        first = static_cast<WORD>(std::min<DWORD>(frame, total));
        WritePhase(record, buffer + prefix, static_cast<WORD>(first - prefix));
    }
    // After the phase writer: a failed server Read changes the response.
    buffer[0] = IsServer(s) ? s.responseCode : s.opcode;
    StoreBe16(buffer + 1, static_cast<WORD>(total));

    const ObexStatus result = SendFrame(s, buffer, first);
    if (result != OBRES_SUCCESS && result != OBRES_PENDING) return result;
    if (s.sendPhase != kPhaseNone && Available(record) > 0)
        ContinueTransmission(record);
    else
        s.sendPhase = kPhaseNone;
    return result;
}

}  // namespace

ObexStatus SendRequest(ObexAppRecord* record, BYTE opcode, BYTE phase) {
    record->parser.sendPhase = phase;
    record->parser.opcode = opcode;
    return BuildAndSend(record);
}

ObexStatus SendResponse(ObexAppRecord* record, BYTE response, BYTE phase) {
    record->parser.sendPhase = phase;
    record->parser.responseCode = response;
    return BuildAndSend(record);
}

void ContinueTransmission(ObexAppRecord* record) {
    ObexParserState& s = record->parser;
    if (s.flags & kFlagWaitingForBuffer) {
        s.flags &= static_cast<BYTE>(~kFlagWaitingForBuffer);
        BuildAndSend(record);
        return;
    }
    while (s.sendPhase != kPhaseNone) {
        const DWORD available = Available(record);
        if (available == 0 || !s.transport || !s.transport->ops) {
            s.sendPhase = kPhaseNone;
            return;
        }
        BYTE* buffer = TxTake();
        if (!buffer) return;  // the phase goes on when the buffer is back
        const WORD frame = UsableFrameSize(s);
        if (frame == 0) {
            TxRelease(buffer);
            ProtocolErrorReset(s);
            return;
        }
        const WORD chunk = static_cast<WORD>(std::min<DWORD>(available, frame));
        WritePhase(record, buffer, chunk);
        const ObexStatus result = SendFrame(s, buffer, chunk);
        if (result != OBRES_SUCCESS && result != OBRES_PENDING) return;
    }
}

WORD BodyPhaseLength(DWORD remaining, WORD room) {
    // No packet holds more than 0xFFFF bytes: capped first, so that an object
    // length near 4 GiB cannot wrap when the prefix is added.
    return static_cast<WORD>(std::min<DWORD>(std::min<DWORD>(remaining, 0xFFFF) + kHeaderPrefix, room));
}

void ServerEndOfResponseCheck(ObexAppRecord* record) {
    ObexParserState& s = record->parser;
    // Only a server that answered a completed request and has nothing more to send.
    if (!IsServer(s) || s.sendPhase != kPhaseNone || (s.flags & kFlagWaitingForBuffer) || s.stage != kStageLaterPacket)
        return;
    s.stage = kStageLaterPacketSent;
    if (s.responseCode != (OBRSP_CONTINUE | OBOP_FINAL)) {
        ParserReset(s);
        if (s.notify) s.notify(record, kNotifyServerOpEnd);
    }
}

}  // namespace obex
