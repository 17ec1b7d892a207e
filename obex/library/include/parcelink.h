// Parcelink: the OBEX client and server library.
//
// A program registers one record per role (client or server) with
// OBEX_ClientInit or OBEX_ServerInit and is called back through the record's
// event routine and object operations. The program owns every record, header
// buffer, object table and target entry it hands over, and must keep them in
// place from Init until Deinit. All calls and all call-backs happen on the
// thread that made the first Init.
//
// Packet and header layouts, opcodes, response codes and header identifiers
// are those of the IrOBEX specification (IrDA Object Exchange Protocol 1.2).
#pragma once

#include <windows.h>

#ifdef PARCELINK_BUILD
#define PARCELINK_API extern "C" __declspec(dllexport)
#else
#define PARCELINK_API extern "C" __declspec(dllimport)
#endif

// ---- Status codes (16-bit result of the calls) ----------------------------
typedef WORD ObexStatus;
#define OBRES_SUCCESS 0
#define OBRES_FAILED 1
#define OBRES_PENDING 2  // started; the end arrives as an event
#define OBRES_DISCONNECT 3
#define OBRES_NO_CONNECTION 4
#define OBRES_MEDIA_BUSY 6
#define OBRES_STATUS_BUSY 11
#define OBRES_INVALID_PARAMETER 18
#define OBRES_INVALID_HANDLE 24
#define OBRES_PACKET_TOO_SMALL 25

// ---- Transports ------------------------------------------------------------
#define OBTRANSPORT_BLUETOOTH 0x10  // the only transport; OBEX_EnumTransports() returns it

// ---- Client abort reasons (OBEX_ClientGetAbortReason) ---------------------
// Otherwise the peer's response code without its final bit.
#define OBREASON_NONE 0x20
#define OBREASON_LINK_DISCONNECTED 0x80
#define OBREASON_INTERNAL_RW_ERROR 0x81
#define OBREASON_USER_ABORTED 0x83

// ---- Client events ---------------------------------------------------------
#define OBCE_TRANSPORT_UP 1
#define OBCE_TRANSPORT_DOWN 2
#define OBCE_COMPLETE 3
#define OBCE_OP_ABORTED 4
#define OBCE_HEADER_IN 5
#define OBCE_TRANSPORT_FAILED 7

// ---- Server events ---------------------------------------------------------
#define OBSE_TRANSPORT_UP 1
#define OBSE_TRANSPORT_DOWN 2
#define OBSE_OP_COMPLETE 3
#define OBSE_OP_ABORTED 4
#define OBSE_HEADER_IN 5
#define OBSE_PUT_REQUEST 6
#define OBSE_GET_REQUEST 7
#define OBSE_SETPATH_REQUEST 8
#define OBSE_CONNECT_REQUEST 9
#define OBSE_DISCONNECT_REQUEST 10
#define OBSE_ABORT_REQUEST 11
#define OBSE_OBJECT_NEEDED 12
#define OBSE_PUT_DELETE 13
#define OBSE_FINAL_RESPONSE 14

// ---- Opcodes (IrOBEX 3.3); bit 0x80 is the final bit -----------------------
#define OBOP_CONNECT 0x00
#define OBOP_DISCONNECT 0x01
#define OBOP_PUT 0x02
#define OBOP_GET 0x03
#define OBOP_SETPATH 0x05
#define OBOP_ABORT 0x7F
#define OBOP_FINAL 0x80

// ---- Response codes (IrOBEX 3.2.1), sent with the final bit ---------------
// Object operations answer them without the final bit.
#define OBRSP_CONTINUE 0x10
#define OBRSP_SUCCESS 0x20
#define OBRSP_BAD_REQUEST 0x40
#define OBRSP_UNAUTHORIZED 0x41
#define OBRSP_FORBIDDEN 0x43
#define OBRSP_NOT_FOUND 0x44
#define OBRSP_METHOD_NOT_ALLOWED 0x45
#define OBRSP_NOT_ACCEPTABLE 0x46
#define OBRSP_CONFLICT 0x49
#define OBRSP_INTERNAL_ERROR 0x50
#define OBRSP_NOT_IMPLEMENTED 0x51
#define OBRSP_SERVICE_UNAVAILABLE 0x53

// ---- SETPATH flags (IrOBEX 3.3.6) -----------------------------------------
#define OBSETPATH_BACKUP 0x01
#define OBSETPATH_NO_CREATE 0x02

// ---- Header identifiers (IrOBEX 2.2); the top two bits give the form ------
#define OBHI_NAME 0x01
#define OBHI_TYPE 0x42
#define OBHI_LENGTH 0xC3
#define OBHI_TARGET 0x46
#define OBHI_BODY 0x48
#define OBHI_END_OF_BODY 0x49
#define OBHI_WHO 0x4A
#define OBHI_CONNECTION_ID 0xCB

// ---- Records ---------------------------------------------------------------
// Pointer fields are 32 bits on the device; this host build uses its native
// pointer width for them.

typedef void* ObexObjectRef;  // one of the program's objects, opaque to the library

// The program's object operations. Each answers OBRSP_SUCCESS (0x20) when it
// did its work, otherwise a response code without its final bit. Read fills
// exactly `count` bytes; Write consumes all of them.
typedef struct ObexObjectOps {
    BYTE (*Read)(ObexObjectRef object, BYTE* dest, WORD count);
    BYTE (*Write)(ObexObjectRef object, const BYTE* src, WORD count);
    DWORD (*GetLength)(ObexObjectRef object);
} ObexObjectOps;

struct ObexAppRecord;
struct ObexTargetEntry;
typedef void (*ObexEventCallback)(struct ObexAppRecord* record, BYTE event);

// The library's own routines kept in a record (notifications of the packet
// parser, and the handler of the running operation).
typedef void (*ObexNotifyRoutine)(struct ObexAppRecord* record, BYTE notification);

struct ObexTransportOps;  // the library's transport operations (internal)

// The record's place in the library's client or server list.
typedef struct ObexListLinks {
    struct ObexListLinks* next;
    struct ObexListLinks* prev;
} ObexListLinks;

// The record's binding to the one transport side it uses.
typedef struct ObexTransportBlock {
    BYTE spare;
    BYTE state;  // 0 not set up, 1 idle, 5 connecting, 6 connected, 9 disconnecting
    const struct ObexTransportOps* ops;
    void* context;
    BYTE* sideState;  // the side's state byte, read by the connected test
    struct ObexAppRecord* record;
    HWND window;
} ObexTransportBlock;

// Incremental packet parser and builder state (library-owned).
typedef struct ObexParserState {
    BYTE staging[4];  // fixed parts: packet prefix, CONNECT/SETPATH fields, header id, length, value
    const BYTE* input;
    WORD inputLeft;
    WORD headerLeft;   // value bytes of the current length-prefixed header still to come
    WORD headerTotal;  // its value length
    WORD peerMaxPacket;
    WORD packetLength;
    WORD packetConsumed;
    WORD chunkLength;
    ObexTransportBlock* transport;  // null when unbound
    ObexNotifyRoutine notify;
    BYTE sendPhase;     // 0 none, 1 client headers, 2 client body, 10 server headers, 11 server body
    BYTE responseCode;  // client: last received; server: being sent
    BYTE opcode;        // client: request being sent; server: request being received
    BYTE headerId;
    BYTE stage;
    BYTE needed;
    BYTE collected;
    BYTE peerVersion;
    BYTE flags;
    BYTE setPathFlags;  // client: to send; server: received
    WORD ourMaxPacket;  // the maximum packet we announced on this link, 0 before
} ObexParserState;

// One record per client role and one per server role. The program clears it
// to zero, sets objectOps, headerBuffer and headerBufferSize, then calls
// OBEX_ClientInit or OBEX_ServerInit. Every other field is the library's.
typedef struct ObexAppRecord {
    ObexListLinks links;
    const ObexObjectOps* objectOps;  // set by the program (required)
    BYTE* headerBuffer;              // set by the program
    WORD headerBufferSize;           // set by the program
    WORD headersBuilt;
    ObexParserState parser;
    ObexTransportBlock transport;
    ObexObjectRef object;
    DWORD bytesRemaining;
    WORD phaseLeft;
    WORD phaseWritten;
    ObexNotifyRoutine handler;  // the running operation's handler, null when idle
    ObexEventCallback eventRoutine;
    union {
        struct {
            BYTE abortReason;
            BYTE nextOpcode;
            BYTE transportKind;
        } client;
        struct {
            BYTE responseCode;   // with its final bit
            BYTE responsePhase;  // 0 none, 10 headers, 11 body
            DWORD started;       // 1 once the operation's start event was delivered
            BYTE pendingStart;   // start event to deliver at the next notification
            BYTE extraBytes;     // prepared response header bytes (Who, Connection Id)
            BYTE extraArea[24];  // Target being collected, then the Who and Connection Id headers
            LONG connIndex;      // matched target slot, -1 when none
            struct ObexTargetEntry* targetSlot;
        } server;
    } role;
} ObexAppRecord;

// The peer for OBEX_ClientTpConnect.
typedef struct ObexTpTarget {
    BYTE kind;  // OBTRANSPORT_BLUETOOTH
    DWORD lap;  // lower address part, low 24 bits used
    BYTE uap;
    WORD nap;
    BYTE channel;  // RFCOMM server channel of the peer's service
} ObexTpTarget;

// The one target a server serves directed operations for (OBEX_ServerRegisterTarget).
typedef struct ObexTargetEntry {
    const BYTE* target;
    BYTE length;        // at most 16
    LONG connectionId;  // -1, or 0 while a request selected this target
} ObexTargetEntry;

#define OBEX_MAX_TARGET_LENGTH 16

// ---- Exported calls ----------------------------------------------------------
PARCELINK_API DWORD IsObexLocked(void);

PARCELINK_API BYTE OBEXH_Build1Byte(ObexAppRecord* record, BYTE id, BYTE value);
PARCELINK_API BYTE OBEXH_Build4Byte(ObexAppRecord* record, BYTE id, DWORD value);
PARCELINK_API BYTE OBEXH_BuildByteSeq(ObexAppRecord* record, BYTE id, const BYTE* bytes, WORD length);
PARCELINK_API BYTE OBEXH_BuildUnicode(ObexAppRecord* record, BYTE id, const BYTE* bytes, WORD length);
PARCELINK_API void OBEXH_FlushHeaders(ObexAppRecord* record);
PARCELINK_API WORD OBEXH_GetAvailableTxHeaderLen(ObexAppRecord* record);
PARCELINK_API BYTE OBEXH_GetHeader1Byte(ObexAppRecord* record);
PARCELINK_API DWORD OBEXH_GetHeader4Byte(ObexAppRecord* record);
PARCELINK_API WORD OBEXH_GetHeaderAvailLen(ObexAppRecord* record);
PARCELINK_API const BYTE* OBEXH_GetHeaderBuff(ObexAppRecord* record);
PARCELINK_API BYTE OBEXH_GetHeaderType(ObexAppRecord* record);
PARCELINK_API WORD OBEXH_GetTotalHeaderLen(ObexAppRecord* record);

PARCELINK_API void OBEX_ClientAbort(ObexAppRecord* record);
PARCELINK_API ObexStatus OBEX_ClientDeinit(ObexAppRecord* record);
PARCELINK_API BYTE OBEX_ClientGetAbortReason(ObexAppRecord* record);
PARCELINK_API ObexStatus OBEX_ClientInit(ObexAppRecord* record, ObexEventCallback callback, BYTE transports);
PARCELINK_API ObexStatus OBEX_ClientPut(ObexAppRecord* record, ObexObjectRef object);
// objectOrFlags: the object for GET; for SETPATH the flags, cast to a pointer.
PARCELINK_API ObexStatus OBEX_ClientSendRequest(ObexAppRecord* record, BYTE opcode, ObexObjectRef objectOrFlags,
                                                BYTE more);
PARCELINK_API ObexStatus OBEX_ClientTpConnect(ObexAppRecord* record, const ObexTpTarget* target);
PARCELINK_API ObexStatus OBEX_ClientTpDisconnect(ObexAppRecord* record);
PARCELINK_API BYTE OBEX_EnumTransports(void);
PARCELINK_API DWORD OBEX_RegisterFileTransferServiceWithSDP(void);
PARCELINK_API DWORD OBEX_RegisterObjectPushServiceWithSDP(void);
PARCELINK_API void OBEX_ServerAbort(ObexAppRecord* record, BYTE response);
PARCELINK_API void OBEX_ServerAccept(ObexAppRecord* record, ObexObjectRef object);
PARCELINK_API ObexStatus OBEX_ServerDeinit(ObexAppRecord* record);
PARCELINK_API ObexStatus OBEX_ServerDeregisterTarget(ObexAppRecord* record, ObexTargetEntry* entry);
PARCELINK_API ObexTargetEntry* OBEX_ServerGetConnInfo(ObexAppRecord* record);
PARCELINK_API BYTE OBEX_ServerGetPathFlags(ObexAppRecord* record);
PARCELINK_API ObexStatus OBEX_ServerInit(ObexAppRecord* record, ObexEventCallback callback, BYTE transports);
PARCELINK_API ObexStatus OBEX_ServerRegisterTarget(ObexAppRecord* record, ObexTargetEntry* entry);
PARCELINK_API DWORD OBEX_UnRegisterFileTransferServiceWithSDP(void);
PARCELINK_API DWORD OBEX_UnRegisterObjectPushServiceWithSDP(void);
PARCELINK_API void OBPROT_ParseRx(ObexAppRecord* record, const BYTE* bytes, WORD length);
