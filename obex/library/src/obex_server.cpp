// OBEX server operations: requests received packet by packet, reported to
// the program as server events, answered packet by packet; the program's
// object for PUT and GET; and the one target that directed operations (the
// Target, Who and Connection Id headers) are matched against.
#include <algorithm>
#include <cstring>

#include "obex_engine.h"
#include "obex_records.h"
#include "obex_transport.h"
#include "obex_wire.h"

namespace obex {
namespace {

// The response constants carry the final bit, because the response code is stored and compared in
// that form; a bare OBRSP value would never equal one of these.
constexpr BYTE kContinue = OBRSP_CONTINUE | OBOP_FINAL;
constexpr BYTE kSuccess = OBRSP_SUCCESS | OBOP_FINAL;
constexpr BYTE kBadRequest = OBRSP_BAD_REQUEST | OBOP_FINAL;
constexpr BYTE kNotFound = OBRSP_NOT_FOUND | OBOP_FINAL;
constexpr BYTE kInternalError = OBRSP_INTERNAL_ERROR | OBOP_FINAL;
constexpr BYTE kNotImplemented = OBRSP_NOT_IMPLEMENTED | OBOP_FINAL;
constexpr BYTE kServiceUnavailable = OBRSP_SERVICE_UNAVAILABLE | OBOP_FINAL;
constexpr BYTE kFinalGet = OBOP_GET | OBOP_FINAL;
constexpr BYTE kFinalConnect = OBOP_CONNECT | OBOP_FINAL;
// Outside the 0 to 255 that a BYTE connection index can hold, so index 0 stays a real connection.
constexpr LONG kNoConnection = -1;
constexpr BYTE kWhoPrefix = kHeaderPrefix;
// One byte of header id and four of value.
constexpr BYTE kConnectionIdHeader = 5;

// TargetMatch collects straight into this area and checks only the target's length, so the room is
// settled at build time.
static_assert(sizeof(ObexAppRecord{}.role.server.extraArea) >=
                  kWhoPrefix + OBEX_MAX_TARGET_LENGTH + kConnectionIdHeader,
              "room for Who with the longest target and a Connection Id");

auto& Server(ObexAppRecord* record) { return record->role.server; }

// Delivers the operation's start event if one waits; true when the program
// ended the operation from it.
bool DeliverStartEvent(ObexAppRecord* record) {
    // The start event waits for the notification after the packet's start, so ServerDispatch can
    // check a leading Connection Id before the program hears of the operation.
    auto& server = Server(record);
    if (!server.pendingStart) return false;
    const BYTE event = server.pendingStart;
    // Both fields change before the event, since the program may call OBEX_ServerAbort from it.
    // That clears the handler but leaves started set, so the operation's end is still reported.
    server.started = 1;
    server.pendingStart = 0;
    RaiseEvent(record, event);
    return record->handler == nullptr;
}

// A Connection Id header at the start of a request directs it to the
// registered target; false when it ended the operation.
bool ConnectionIdCheck(ObexAppRecord* record) {
    auto& server = Server(record);
    const BYTE index = static_cast<BYTE>(LoadBe32(record->parser.staging));
    // An index is already known from an earlier Connection Id or from a matched Target, which sets
    // 0. Repeating the same one is harmless.
    if (server.connIndex != kNoConnection) {
        if (index == server.connIndex) return true;
        // A second, different Connection Id within one operation.
        ServerEndOperation(record);
        ProtocolErrorReset(record->parser);
        return false;
    }
    server.connIndex = index;
    // 0 is the one connection number TargetMatch gives out, so it is accepted only while a target
    // is registered.
    if (index == 0 && server.targetSlot) {
        server.targetSlot->connectionId = 0;
        return true;
    }
    // With the handler gone the rest of the packet is skipped, and the code set here goes out when
    // the packet completes.
    ServerEndOperation(record);
    server.connIndex = kNoConnection;
    server.responseCode = kServiceUnavailable;
    return false;
}

// Collects a Target header and, when it equals the registered target,
// prepares the Who (and for CONNECT the Connection Id) of the response.
void TargetMatch(ObexAppRecord* record) {
    auto& server = Server(record);
    const ObexParserState& s = record->parser;
    // Once the operation is directed, a further Target changes nothing. A target longer than the
    // maximum is ignored before a byte of it is copied.
    if (server.connIndex != kNoConnection || s.headerTotal > OBEX_MAX_TARGET_LENGTH) return;
    // Where this chunk belongs in the header. A target of 16 bytes in chunks of 10 and 6 gives 16
    // - 6 - 10 = 0, then 16 - 0 - 6 = 10; only the second reaches the total and goes on to the
    // comparison.
    const WORD offset = static_cast<WORD>(s.headerTotal - s.headerLeft - s.chunkLength);
    if (s.chunkLength) memcpy(server.extraArea + kWhoPrefix + offset, s.input, s.chunkLength);
    if (offset + s.chunkLength != s.headerTotal) return;

    ObexTargetEntry* entry = server.targetSlot;
    const BYTE length = static_cast<BYTE>(s.headerTotal);
    if (!entry || entry->length != length ||
        (length && memcmp(entry->target, server.extraArea + kWhoPrefix, length) != 0))
        return;  // not ours: the collected bytes are simply not used
    // The collected target already lies where the Who's value belongs, so only the id and length
    // are filled in. The length counts the prefix: 16 bytes of target make a header of 19.
    server.extraArea[0] = OBHI_WHO;
    StoreBe16(server.extraArea + 1, static_cast<WORD>(length + kWhoPrefix));
    server.connIndex = 0;
    BYTE prepared = static_cast<BYTE>(kWhoPrefix + length);
    if (s.opcode == kFinalConnect) {
        // The peer is given number 0, the value ConnectionIdCheck accepts in its later requests.
        // With a 16-byte target the prepared headers come to 19 + 5 = 24 bytes.
        entry->connectionId = 0;
        server.extraArea[prepared] = OBHI_CONNECTION_ID;
        StoreBe32(server.extraArea + prepared + 1, 0);
        prepared = static_cast<BYTE>(prepared + kConnectionIdHeader);
    } else {
        entry->connectionId = kNoConnection;
    }
    // Set last: a count other than zero is what makes SendServerResponse include the area and
    // PrepareBody hold the body back.
    server.extraBytes = prepared;
}

bool IsHeaderNotification(BYTE notification) {
    return notification == kNotifyHeaderStart || notification == kNotifyHeaderChunk;
}

// Serves requests that fit in one packet: CONNECT, DISCONNECT, SETPATH, and an ABORT that finds
// nothing running. OnPacketStart has already set Success, so an operation the program leaves alone
// succeeds.
void ConnectClassHandler(ObexAppRecord* record, BYTE notification) {
    const ObexParserState& s = record->parser;
    if (IsHeaderNotification(notification)) {
        if (s.headerId == OBHI_TARGET) TargetMatch(record);
        RaiseEvent(record, OBSE_HEADER_IN);
        return;
    }
    if (notification == kNotifyPacketStart) {
        // These requests may not span packets. No start event is left pending here, so the program
        // never hears of the refused one.
        if (!HasFinal(s.opcode)) {
            Server(record).responseCode = kBadRequest;
            ServerEndOperation(record);
            return;
        }
        switch (WithoutFinal(s.opcode)) {
            case OBOP_CONNECT:
                Server(record).pendingStart = OBSE_CONNECT_REQUEST;
                break;
            case OBOP_DISCONNECT:
                Server(record).pendingStart = OBSE_DISCONNECT_REQUEST;
                break;
            case OBOP_SETPATH:
                Server(record).pendingStart = OBSE_SETPATH_REQUEST;
                break;
            default:
                Server(record).pendingStart = OBSE_ABORT_REQUEST;
                break;
        }
        return;
    }
    if (notification == kNotifyPacketComplete) record->handler = nullptr;  // the response as set is final
}

// Body bytes go to the program's object and all other headers to the program. The object is asked
// for at the first body header, so a PUT without a body is recognised at its end by having none.
void PutHandler(ObexAppRecord* record, BYTE notification) {
    const ObexParserState& s = record->parser;
    auto& server = Server(record);
    if (IsHeaderNotification(notification)) {
        if (s.headerId != OBHI_BODY && s.headerId != OBHI_END_OF_BODY) {
            if (s.headerId == OBHI_TARGET) TargetMatch(record);
            RaiseEvent(record, OBSE_HEADER_IN);
            return;
        }
        if (!record->object) {
            RaiseEvent(record, OBSE_OBJECT_NEEDED);
            if (!record->object) {
                // The program accepts from within the event. Without an object, Not Found replaces
                // only the untouched Continue; a code given through OBEX_ServerAbort stays.
                if (server.responseCode == kContinue) server.responseCode = kNotFound;
                ServerEndOperation(record);
                return;
            }
        }
        // A header's start can come without bytes; the object has been asked for by then, so even
        // an empty body needs one.
        if (s.chunkLength == 0) return;
        const BYTE answer = record->objectOps->Write(record->object, s.input, s.chunkLength);
        if (answer != OBRSP_SUCCESS) {
            server.responseCode = static_cast<BYTE>(answer | OBOP_FINAL);
            ServerEndOperation(record);
        }
        return;
    }
    if (notification == kNotifyPacketStart) {
        server.responseCode = kContinue;
        server.pendingStart = OBSE_PUT_REQUEST;
        return;
    }
    // A packet without the final bit keeps Continue, which asks the peer for the next one.
    if (notification == kNotifyPacketComplete && HasFinal(s.opcode)) {
        server.responseCode = kSuccess;
        // Cleared before the event, so OBEX_ServerAccept does nothing from OBSE_PUT_DELETE while
        // OBEX_ServerAbort can still change the code.
        record->handler = nullptr;
        if (!record->object) RaiseEvent(record, OBSE_PUT_DELETE);  // the program may still refuse
        record->object = nullptr;
    }
}

// Collects the request's headers until an object is known; the body itself is started by
// PrepareBody when the response is sent.
void GetHandler(ObexAppRecord* record, BYTE notification) {
    ObexParserState& s = record->parser;
    auto& server = Server(record);
    if (IsHeaderNotification(notification)) {
        if (s.headerId == OBHI_TARGET) TargetMatch(record);
        RaiseEvent(record, OBSE_HEADER_IN);
        return;
    }
    if (notification == kNotifyPacketStart) {
        server.responseCode = kContinue;
        server.pendingStart = OBSE_GET_REQUEST;
        return;
    }
    if (notification != kNotifyPacketComplete) return;
    if (HasFinal(s.opcode) && !record->object) {
        // Not Found stands unless the program accepts an object from the event.
        server.responseCode = kNotFound;
        RaiseEvent(record, OBSE_OBJECT_NEEDED);  // an accept makes it Continue again
    } else if (!HasFinal(s.opcode) && record->object) {
        s.opcode |= OBOP_FINAL;  // the object is known: answer as to the final packet
    }
}

// The next GET response carries object data once the prepared and the
// program's headers are out.
void PrepareBody(ObexAppRecord* record) {
    auto& server = Server(record);
    // Headers and body never share a response: while headers wait, phaseLeft stays 0 and
    // SendServerResponse sends them, and the body starts with the peer's next GET.
    if (server.extraBytes || record->headersBuilt) return;
    // The count starts at the length OBEX_ServerAccept read. While bytes remain the code stays
    // Continue, even if the last of them fit in this response; Success goes out with the empty
    // End-of-Body after that. An object of length 0 comes here at once.
    if (record->bytesRemaining == 0) {
        record->object = nullptr;
        record->handler = nullptr;
        record->phaseLeft = kHeaderPrefix;  // an empty End-of-Body
        server.responseCode = kSuccess;
    } else {
        record->phaseLeft = BodyPhaseLength(record->bytesRemaining, HeaderRoom(record->parser, OBOP_GET));
    }
    server.responsePhase = kPhaseServerBody;
}

bool IsFinalResponseOpcode(BYTE opcode) {
    const BYTE op = WithoutFinal(opcode);
    return op == OBOP_PUT || op == OBOP_GET || op == OBOP_SETPATH;
}

// Answers the request packet that just completed.
void SendServerResponse(ObexAppRecord* record) {
    ObexParserState& s = record->parser;
    auto& server = Server(record);
    server.responsePhase = kPhaseNone;
    // A GET that was refused has no handler and skips this, so only its response code goes out.
    if (s.opcode == kFinalGet && record->handler) {
        if (!record->object)
            ServerEndOperation(record);  // Not Found goes out
        else
            PrepareBody(record);
    }
    // A length already set belongs to the body. Otherwise the program's headers move into
    // phaseLeft, and clearing headersBuilt keeps them from being sent twice.
    if (record->phaseLeft == 0) {
        record->phaseLeft = record->headersBuilt;
        record->headersBuilt = 0;
        const DWORD headers = static_cast<DWORD>(record->phaseLeft) + server.extraBytes;
        // The program's and the prepared headers must fit one packet together: 200 and 24 bytes
        // need room for 224. If they do not, none are sent and the operation ends.
        if (headers > HeaderRoom(s, s.opcode)) {
            ServerEndOperation(record);
            server.responseCode = kInternalError;
            record->phaseLeft = 0;
        } else if (headers) {
            server.responsePhase = kPhaseServerHeaders;
        }
    }
    record->phaseWritten = 0;
    // The code is read again for SendResponse after the event, so a replacement takes effect.
    // CONNECT, DISCONNECT and ABORT raise no such event.
    if (server.responseCode == kSuccess && IsFinalResponseOpcode(s.opcode))
        RaiseEvent(record, OBSE_FINAL_RESPONSE);  // the program may still replace it
    SendResponse(record, server.responseCode, server.responsePhase);
}

void CommonPath(ObexAppRecord* record, BYTE notification) {
    // The result is not needed, as the handler is tested next. During a packet's start nothing is
    // pending yet; the handler sets it.
    DeliverStartEvent(record);
    if (record->handler)
        record->handler(record, notification);
    else
        Server(record).responsePhase = kPhaseNone;
    // The answer goes out even without a handler, which is how a request refused halfway still
    // gets its response.
    if (notification != kNotifyPacketComplete) return;
    if (WithoutFinal(record->parser.opcode) == OBOP_ABORT) Server(record).responseCode = kSuccess;
    SendServerResponse(record);
}

void OnPacketStart(ObexAppRecord* record) {
    auto& server = Server(record);
    server.responsePhase = kPhaseNone;
    server.pendingStart = 0;
    // Nothing of an earlier answer is still going out (the parser refuses a
    // request that arrives before it is).
    record->phaseLeft = record->phaseWritten = 0;
    switch (WithoutFinal(record->parser.opcode)) {
        case OBOP_CONNECT:
        case OBOP_DISCONNECT:
        case OBOP_SETPATH:
            server.responseCode = kSuccess;
            record->handler = ConnectClassHandler;
            break;
        case OBOP_PUT:
            record->handler = PutHandler;
            break;
        case OBOP_GET:
            record->handler = GetHandler;
            break;
        case OBOP_ABORT:
            // Ending a running operation leaves started set, so OnOperationEnd still reports it,
            // as aborted because the opcode is now ABORT.
            if (!record->handler)
                record->handler = ConnectClassHandler;  // answered Success at its end
            else
                ServerEndOperation(record);  // the running PUT or GET ends
            break;
        default:
            // With no handler the headers of an unknown request are skipped, and this code answers
            // it at its end.
            server.responseCode = kNotImplemented;
            record->handler = nullptr;
            break;
    }
    CommonPath(record, kNotifyPacketStart);
}

void OnTransportDown(ObexAppRecord* record) {
    auto& server = Server(record);
    // Read before any event, since the program may call back into the library and clear the
    // handler. An operation can also be started without one, when its last response was decided
    // but its end not yet reported.
    const bool running = record->handler != nullptr;
    if (running || server.started) {
        record->headersBuilt = 0;
        if (server.started) {
            server.started = 0;
            RaiseEvent(record, OBSE_OP_ABORTED);
        }
    }
    // Ended only after OBSE_OP_ABORTED, so during that event OBEX_ServerDeinit answers busy for a
    // running operation. By OBSE_TRANSPORT_DOWN, the last step, the handler is gone and the record
    // can be deinitialised.
    if (running) ServerEndOperation(record);
    server.connIndex = kNoConnection;
    server.extraBytes = 0;
    record->phaseLeft = record->phaseWritten = 0;
    RaiseEvent(record, OBSE_TRANSPORT_DOWN);
}

void OnOperationEnd(ObexAppRecord* record) {
    auto& server = Server(record);
    // An operation refused before its start event, such as one with an unknown Connection Id, gets
    // no end event either.
    if (server.started) {
        server.started = 0;
        record->headersBuilt = 0;
        const bool complete = server.responseCode == kSuccess && WithoutFinal(record->parser.opcode) != OBOP_ABORT;
        RaiseEvent(record, complete ? OBSE_OP_COMPLETE : OBSE_OP_ABORTED);
    }
    // Cleared after the event, so OBEX_ServerGetConnInfo still answers from within it.
    server.connIndex = kNoConnection;
}

}  // namespace

// Leaves responseCode and started alone: the response is still to be sent and the end still to be
// reported. The prepared headers are dropped, so a refusal carries no Who.
void ServerEndOperation(ObexAppRecord* record) {
    record->handler = nullptr;
    record->object = nullptr;
    Server(record).extraBytes = 0;
    Server(record).pendingStart = 0;
}

void ServerDispatch(ObexAppRecord* record, BYTE notification) {
    switch (notification) {
        case kNotifyHeaderStart:
            // The operation has already ended, so its remaining headers are passed over until the
            // packet completes.
            if (!record->handler) return;
            // A header of fixed size is complete in the parser's staging at its start, so it is
            // reported here without the operation's handler. The Connection Id is checked first,
            // because a wrong one must end the operation before its start event.
            if (!IsLengthPrefixed(record->parser.headerId)) {
                if (record->parser.headerId == OBHI_CONNECTION_ID && !ConnectionIdCheck(record)) return;
                if (DeliverStartEvent(record)) return;
                RaiseEvent(record, OBSE_HEADER_IN);
                return;
            }
            CommonPath(record, notification);
            return;
        case kNotifyHeaderChunk:
        case kNotifyPacketComplete:
            CommonPath(record, notification);
            return;
        case kNotifyPacketStart:
            OnPacketStart(record);
            return;
        case kNotifyTransportDown:
            OnTransportDown(record);
            return;
        case kNotifyServerOpEnd:
            OnOperationEnd(record);
            return;
        default:
            return;
    }
}

}  // namespace obex

using namespace obex;

PARCELINK_API ObexStatus OBEX_ServerInit(ObexAppRecord* record, ObexEventCallback callback, BYTE transports) {
    if (!CanRegister(record, callback, transports)) return OBRES_INVALID_PARAMETER;
    const ObexStatus setup = Provider().ServerInit(&record->transport);
    // The side is set up before the record is registered, so a failure leaves no registered record
    // behind; whatever the attempt did set up is given back.
    if (setup != OBRES_SUCCESS) {
        Provider().ServerDeinit(&record->transport);
        return setup;
    }
    RegisterRecord(RecordKind::kServer, record, callback, ServerDispatch);
    auto& server = record->role.server;
    server.started = 0;
    server.pendingStart = 0;
    server.responseCode = 0;
    server.responsePhase = kPhaseNone;
    server.extraBytes = 0;
    server.targetSlot = nullptr;
    server.connIndex = kNoConnection;
    return OBRES_SUCCESS;
}

PARCELINK_API ObexStatus OBEX_ServerDeinit(ObexAppRecord* record) {
    if (!IsRegistered(record, RecordKind::kServer)) return OBRES_INVALID_PARAMETER;
    // A running operation still needs the record; the program can end it with OBEX_ServerAbort
    // first.
    if (record->handler) return OBRES_STATUS_BUSY;
    Provider().ServerDeinit(&record->transport);
    RemoveRecord(record);
    record->eventRoutine = nullptr;
    return OBRES_SUCCESS;
}

// Sends nothing itself: the code waits for the response to the current packet. It works without a
// running operation too, which lets the program replace the code from OBSE_PUT_DELETE or
// OBSE_FINAL_RESPONSE.
PARCELINK_API void OBEX_ServerAbort(ObexAppRecord* record, BYTE response) {
    if (!IsRegistered(record, RecordKind::kServer)) return;
    ServerEndOperation(record);
    record->role.server.responseCode = static_cast<BYTE>(response | OBOP_FINAL);
}

PARCELINK_API void OBEX_ServerAccept(ObexAppRecord* record, ObexObjectRef object) {
    if (!IsRegistered(record, RecordKind::kServer) || !record->handler) return;
    record->object = object;
    // Only a GET needs its code turned back from Not Found and its length read, once, for
    // PrepareBody to count from. A PUT just takes the object.
    if (WithoutFinal(record->parser.opcode) == OBOP_GET) {
        record->role.server.responseCode = kContinue;
        record->bytesRemaining = object ? record->objectOps->GetLength(object) : 0;
    }
}

// A record holds one target at a time. The entry is kept by pointer and written to by later
// requests, so it must stay valid until it is deregistered.
PARCELINK_API ObexStatus OBEX_ServerRegisterTarget(ObexAppRecord* record, ObexTargetEntry* entry) {
    if (!entry || entry->length > OBEX_MAX_TARGET_LENGTH || (entry->length && !entry->target)) return OBRES_FAILED;
    if (!IsRegistered(record, RecordKind::kServer) || record->role.server.targetSlot) return OBRES_FAILED;
    record->role.server.targetSlot = entry;
    entry->connectionId = kNoConnection;
    return OBRES_SUCCESS;
}

PARCELINK_API ObexStatus OBEX_ServerDeregisterTarget(ObexAppRecord* record, ObexTargetEntry* entry) {
    if (!IsRegistered(record, RecordKind::kServer) || !entry || record->role.server.targetSlot != entry)
        return OBRES_FAILED;
    // An operation directed at the target may still use the entry, so it cannot go until that
    // operation has ended.
    if (record->handler && record->role.server.connIndex != kNoConnection) return OBRES_STATUS_BUSY;
    record->role.server.targetSlot = nullptr;
    entry->connectionId = kNoConnection;
    return OBRES_SUCCESS;
}

// Answers the target only while the current operation is directed at it, by a matching Target or
// an accepted Connection Id; otherwise null.
PARCELINK_API ObexTargetEntry* OBEX_ServerGetConnInfo(ObexAppRecord* record) {
    if (!IsRegistered(record, RecordKind::kServer) || record->role.server.connIndex == kNoConnection) return nullptr;
    return record->role.server.targetSlot;
}

// An unregistered record also gives 0, so the result alone cannot tell that from a SETPATH with no
// flags set.
PARCELINK_API BYTE OBEX_ServerGetPathFlags(ObexAppRecord* record) {
    return IsRegistered(record, RecordKind::kServer) ? record->parser.setPathFlags : 0;
}
