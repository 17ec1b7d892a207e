// OBEX client operations: CONNECT, DISCONNECT, SETPATH and any other single
// request (basic handler), PUT and GET, each run over as many packets as it
// needs and ended with one event.
#include <algorithm>

#include "obex_engine.h"
#include "obex_records.h"
#include "obex_transport.h"
#include "obex_wire.h"

namespace obex {
namespace {

constexpr BYTE kAbortRequest = OBOP_ABORT | OBOP_FINAL;

void EndOperation(ObexAppRecord* record, BYTE event) {
    record->handler = nullptr;
    record->phaseLeft = 0;
    // Between operations, headers are measured as for PUT and GET.
    record->parser.opcode = OBOP_PUT;
    RaiseEvent(record, event);
}

// Ends with the peer's answer: Success completes unless something failed on
// our side; the reason says which.
void EndOnResponse(ObexAppRecord* record, BYTE response) {
    auto& reason = record->role.client.abortReason;
    if (response == OBRSP_SUCCESS) {
        const bool fine = reason == OBREASON_NONE || reason == OBREASON_USER_ABORTED;
        EndOperation(record, fine ? OBCE_COMPLETE : OBCE_OP_ABORTED);
        return;
    }
    reason = response;
    EndOperation(record, OBCE_OP_ABORTED);
}

void SendAbort(ObexAppRecord* record) {
    record->phaseLeft = 0;
    record->phaseWritten = 0;
    SendRequest(record, kAbortRequest, kPhaseNone);
}

// The next packet of a PUT or GET, after a Continue.
void NextRequestPacket(ObexAppRecord* record) {
    BYTE opcode = record->role.client.nextOpcode;
    BYTE phase;
    if (record->headersBuilt) {
        record->phaseLeft = record->headersBuilt;
        record->headersBuilt = 0;
        phase = kPhaseClientHeaders;
    } else if (opcode == OBOP_PUT) {
        if (record->bytesRemaining == 0) {
            opcode |= OBOP_FINAL;
            record->phaseLeft = kHeaderPrefix;  // an empty End-of-Body
        } else {
            record->phaseLeft = BodyPhaseLength(record->bytesRemaining, HeaderRoom(record->parser, OBOP_PUT));
        }
        phase = kPhaseClientBody;
    } else {
        opcode |= OBOP_FINAL;
        phase = kPhaseNone;
    }
    record->phaseWritten = 0;
    SendRequest(record, opcode, phase);
    record->role.client.nextOpcode = 0;
}

// Continue: the next packet while nothing went wrong, else ABORT.
void ContinueOrAbort(ObexAppRecord* record, BYTE opcode) {
    if (record->role.client.abortReason == OBREASON_NONE) {
        record->role.client.nextOpcode = opcode;
        NextRequestPacket(record);
    } else {
        SendAbort(record);
    }
}

bool IsHeaderNotification(BYTE notification) {
    return notification == kNotifyHeaderStart || notification == kNotifyHeaderChunk;
}

void BasicHandler(ObexAppRecord* record, BYTE notification) {
    if (IsHeaderNotification(notification))
        RaiseEvent(record, OBCE_HEADER_IN);
    else if (notification == kNotifyPacketComplete)
        EndOnResponse(record, WithoutFinal(record->parser.responseCode));
}

void PutHandler(ObexAppRecord* record, BYTE notification) {
    if (IsHeaderNotification(notification)) {
        RaiseEvent(record, OBCE_HEADER_IN);
        return;
    }
    if (notification != kNotifyPacketComplete) return;
    const BYTE response = WithoutFinal(record->parser.responseCode);
    if (response != OBRSP_CONTINUE && response != OBRSP_SUCCESS)
        EndOnResponse(record, response);
    else if (HasFinal(record->parser.opcode))
        EndOnResponse(record, OBRSP_SUCCESS);  // the final PUT, or our ABORT, has been answered
    else
        ContinueOrAbort(record, OBOP_PUT);  // Success to a packet that is not the last one reads as Continue
}

void GetHandler(ObexAppRecord* record, BYTE notification) {
    const ObexParserState& s = record->parser;
    if (IsHeaderNotification(notification)) {
        if (s.headerId != OBHI_BODY && s.headerId != OBHI_END_OF_BODY) {
            RaiseEvent(record, OBCE_HEADER_IN);
            return;
        }
        auto& reason = record->role.client.abortReason;
        if (s.chunkLength > 0 && reason == OBREASON_NONE &&
            record->objectOps->Write(record->object, s.input, s.chunkLength) != OBRSP_SUCCESS)
            reason = OBREASON_INTERNAL_RW_ERROR;
        return;
    }
    if (notification != kNotifyPacketComplete) return;
    const BYTE response = WithoutFinal(s.responseCode);
    if (response == OBRSP_CONTINUE)
        ContinueOrAbort(record, OBOP_GET);
    else
        EndOnResponse(record, response);
}

// The checks every start call shares; takes the built headers.
ObexStatus BeginRequest(ObexAppRecord* record, BYTE opcode, WORD& headers) {
    if (!IsRegistered(record, RecordKind::kClient)) return OBRES_INVALID_PARAMETER;
    if (record->handler) return OBRES_STATUS_BUSY;
    headers = record->headersBuilt;
    record->headersBuilt = 0;  // dropped if the start fails from here on
    if (!IsConnected(record)) return OBRES_NO_CONNECTION;
    if (headers > HeaderRoom(record->parser, opcode)) return OBRES_PACKET_TOO_SMALL;
    return OBRES_SUCCESS;
}

void PrepareOperation(ObexAppRecord* record, ObexNotifyRoutine handler, WORD headers) {
    record->phaseWritten = 0;
    record->phaseLeft = headers;
    record->role.client.abortReason = OBREASON_NONE;
    record->handler = handler;
    ParserReset(record->parser);
}

}  // namespace

void ClientDispatch(ObexAppRecord* record, BYTE notification) {
    if (!record->handler) return;
    const ObexParserState& s = record->parser;
    switch (notification) {
        case kNotifyHeaderStart:
            if (!IsLengthPrefixed(s.headerId)) {
                RaiseEvent(record, OBCE_HEADER_IN);  // the value is complete
                return;
            }
            break;
        case kNotifyPacketComplete:
            if (!HasFinal(s.responseCode)) {
                ProtocolErrorReset(record->parser);
                return;
            }
            break;
        case kNotifyTransportDown:
            record->role.client.abortReason = OBREASON_LINK_DISCONNECTED;
            EndOperation(record, OBCE_OP_ABORTED);
            return;
        default:
            break;
    }
    record->handler(record, notification);
}

}  // namespace obex

using namespace obex;

PARCELINK_API ObexStatus OBEX_ClientInit(ObexAppRecord* record, ObexEventCallback callback, BYTE transports) {
    if (!CanRegister(record, callback, transports)) return OBRES_INVALID_PARAMETER;
    const ObexStatus setup = Provider().ClientInit(&record->transport);
    if (setup != OBRES_SUCCESS) return setup;
    RegisterRecord(RecordKind::kClient, record, callback, ClientDispatch);
    record->role.client.transportKind = transports;
    record->role.client.abortReason = OBREASON_NONE;
    record->role.client.nextOpcode = 0;
    return OBRES_SUCCESS;
}

PARCELINK_API ObexStatus OBEX_ClientDeinit(ObexAppRecord* record) {
    if (!IsRegistered(record, RecordKind::kClient)) return OBRES_INVALID_PARAMETER;
    if (record->handler) return OBRES_STATUS_BUSY;
    // A link that is not idle keeps the record registered, so that the
    // program can disconnect and try again.
    if (!Provider().ClientDeinit(&record->transport)) return OBRES_FAILED;
    RemoveRecord(record);
    record->eventRoutine = nullptr;
    return OBRES_SUCCESS;
}

PARCELINK_API ObexStatus OBEX_ClientSendRequest(ObexAppRecord* record, BYTE opcode, ObexObjectRef objectOrFlags,
                                                BYTE more) {
    WORD headers = 0;
    const ObexStatus checked = BeginRequest(record, opcode, headers);
    if (checked != OBRES_SUCCESS) return checked;
    ObexNotifyRoutine handler = BasicHandler;
    switch (WithoutFinal(opcode)) {
        case OBOP_GET:
            if (!objectOrFlags) return OBRES_INVALID_HANDLE;
            record->object = objectOrFlags;
            handler = GetHandler;
            break;
        case OBOP_SETPATH:
            record->parser.setPathFlags =
                static_cast<BYTE>(reinterpret_cast<UINT_PTR>(objectOrFlags) & (OBSETPATH_BACKUP | OBSETPATH_NO_CREATE));
            break;
        default:
            break;
    }
    PrepareOperation(record, handler, headers);
    if (!more) opcode |= OBOP_FINAL;
    SendRequest(record, opcode, headers ? kPhaseClientHeaders : kPhaseNone);
    return OBRES_PENDING;
}

PARCELINK_API ObexStatus OBEX_ClientPut(ObexAppRecord* record, ObexObjectRef object) {
    WORD headers = 0;
    const ObexStatus checked = BeginRequest(record, OBOP_PUT, headers);
    if (checked != OBRES_SUCCESS) return checked;
    record->bytesRemaining = object ? record->objectOps->GetLength(object) : 0;
    const BYTE opcode = object ? OBOP_PUT : OBOP_PUT | OBOP_FINAL;  // no object: delete
    record->object = object;
    PrepareOperation(record, PutHandler, headers);
    BYTE phase = kPhaseNone;
    if (headers) {
        phase = kPhaseClientHeaders;  // the first packet carries the headers only
    } else if (object) {
        phase = kPhaseClientBody;
        record->phaseLeft = BodyPhaseLength(record->bytesRemaining, HeaderRoom(record->parser, OBOP_PUT));
    }
    const ObexStatus sent = SendRequest(record, opcode, phase);
    return sent != OBRES_SUCCESS ? sent : OBRES_PENDING;
}

PARCELINK_API void OBEX_ClientAbort(ObexAppRecord* record) {
    // The ABORT goes out in answer to the peer's next Continue.
    if (IsRegistered(record, RecordKind::kClient)) record->role.client.abortReason = OBREASON_USER_ABORTED;
}

PARCELINK_API BYTE OBEX_ClientGetAbortReason(ObexAppRecord* record) {
    return IsRegistered(record, RecordKind::kClient) ? record->role.client.abortReason : 0;
}
