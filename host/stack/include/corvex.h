// Corvex, the stack core: the seven interfaces that it hands out, their
// get and release calls, and the stack's named events.
//
// Conventions of every interface:
// - Operations are called in the slot order given here (slot 0 is the
//   destructor); each answers 0 or an error (CORVEX_ERR_* or a code that the
//   stack was scripted to give).
// - Objects passed in (messages, packets, services) stay the caller's: the
//   stack copies what it keeps. Objects handed out (received messages,
//   packets, result arrays) become the caller's, which frees objects with
//   delete and result arrays with LocalFree.
// - Callbacks (L2CAP indications, the SCO PCM sink) run on the stack's own
//   threads, never while the caller holds a stack lock, and never after the
//   release call of their interface has returned (unless the release is
//   made from inside the callback itself).
// - Releasing an interface drops every registration made through it.
// - While the stack is stopped, operations answer CORVEX_ERR_STACK_DOWN and
//   every wait ends; unregistering and releasing always work.
#pragma once

#include <windows.h>

#include <cstddef>

#include "parlex.h"

// The stack's named events: "QuorlStackStop" is set when the stack stops
// (and reset while it runs); "QuorlStackGone" exists and is not set while
// the stack runs.
#define CORVEX_STACK_STOP_EVENT u"QuorlStackStop"
#define CORVEX_STACK_GONE_EVENT u"QuorlStackGone"

// The stack's own results.
#define CORVEX_ERR_STACK_DOWN 3401         // the stack is not running
#define CORVEX_ERR_INVALID_HANDLE 3402     // not a handle of this interface
#define CORVEX_ERR_INVALID_PARAMETER 3403  // a missing or malformed argument
#define CORVEX_ERR_NO_MEMORY 3404
#define CORVEX_ERR_NO_MESSAGE 3405         // nothing queued for a read
#define CORVEX_ERR_CANCELLED 3406          // a wait ended by the caller's event
#define CORVEX_ERR_TIMEOUT 3407            // a wait ran out of time
#define CORVEX_ERR_NO_LINK 3408            // no link to the remote device
#define CORVEX_ERR_BUSY 3409               // one already runs
#define CORVEX_ERR_UNSUPPORTED 3410        // a primitive or call the stack does not serve
#define CORVEX_ERR_SDP_CONNECT 3411        // the remote SDP server cannot be reached
#define CORVEX_ERR_SDP_TIMEOUT 3412        // the remote SDP server did not answer
#define CORVEX_ERR_SDP_REMOTE 3413         // the remote SDP server answered with an error
#define CORVEX_ERR_SDP_NOT_CONNECTED 3414  // no SDP connection on this handle
#define CORVEX_ERR_SDP_PENDING 3415        // a request is still running
#define CORVEX_ERR_SDP_BAD_REQUEST 3416    // the request is not a valid search

// Interface types, as the stack access driver numbers them.
#define CORVEX_INTERFACE_BTV 1
#define CORVEX_INTERFACE_RFC 2
#define CORVEX_INTERFACE_L2C 3
#define CORVEX_INTERFACE_HCI 4
#define CORVEX_INTERFACE_SDP_CLIENT 5
#define CORVEX_INTERFACE_SDP_SERVER 6
#define CORVEX_INTERFACE_SCO_PCM 7

// The in-memory form of a Btv record, built by the stack for Receive and
// by its callers for Send. Its definition (members in order: flag, reserved
// block, reserved byte, settings, value, payload length, aux, payload, lines,
// reserved byte, status, type; one virtual operation, the destructor)
// belongs to the stack access driver's Btv record header.
class BtvMessage;

// Btv message types (the stack access driver's numbering): 2 connect, 3
// disconnect, 4 modem lines, 6 data, 9 port settings; 5, 8 and 10 are
// taken and ignored.

// Virtual serial ports. BTV_CONNECT carries the port driver's active
// registry key path (UTF-16 with its NUL); the stack reads the port key that
// the driver's "Key" value names ("Remote Address", "Mode", "PORTWEAVE
// Channel") and, in client mode, opens an RFCOMM link to that device and
// channel. The connect answer's flag byte is 1 when the port carries data
// without a live link (no client-mode settings), else 0. BTV_DATA answers
// with aux = bytes accepted. From the stack: BTV_DATA, BTV_MODEM_LINES and
// BTV_DISCONNECT (the link went down).
class IBtv {
public:
    virtual ~IBtv() {}
    virtual DWORD Open(DWORD* pdwHandle) = 0;                      // 1
    virtual DWORD Close(DWORD dwHandle) = 0;                       // 2
    virtual DWORD Send(DWORD dwHandle, BtvMessage* pMessage) = 0;  // 3
    // Takes the next message; 0 with *ppMessage null when none is queued.
    virtual DWORD Receive(DWORD dwHandle, DWORD* pdwType, BtvMessage** ppMessage) = 0;  // 4
    // 0 once a message is queued; CORVEX_ERR_CANCELLED when hEvent is set
    // first, CORVEX_ERR_STACK_DOWN when the stack stops, CORVEX_ERR_TIMEOUT.
    virtual DWORD Wait(DWORD dwHandle, HANDLE hEvent, DWORD dwTimeout) = 0;  // 5
};

// HCI. Commands sent get the answers of a simple controller (Command
// Complete or Command Status, then the command's events); events go to
// every registered user. Reads take the next queued packet:
// CORVEX_ERR_NO_MESSAGE when none is queued (unless the stack was scripted
// to make reads wait).
class IHci {
public:
    virtual ~IHci() {}
    virtual DWORD Register(DWORD dwParameter, DWORD* pdwHandle) = 0;                                       // 1
    virtual DWORD Unregister(DWORD dwHandle) = 0;                                                          // 2
    virtual DWORD GetLocalAddress(DWORD dwHandle, BD_ADDR* pAddress) = 0;                                  // 3
    virtual DWORD Send(DWORD dwHandle, CHciBase* pPacket) = 0;                                             // 4
    virtual DWORD Op5(DWORD dwHandle, DWORD dwParam1, DWORD dwParam2) = 0;                                 // 5
    virtual DWORD Op6(DWORD dwHandle, DWORD dwParam1, DWORD dwParam2) = 0;                                 // 6
    virtual DWORD Op7(DWORD dwHandle, DWORD dwParam1, DWORD dwParam2) = 0;                                 // 7
    virtual DWORD Op8(DWORD dwHandle, DWORD dwParam1, DWORD* pdwOut, DWORD dwParam2, DWORD dwParam3) = 0;  // 8
    virtual DWORD ReadEvent(DWORD dwHandle, DWORD* pdwWord, CHciEvent** ppEvent) = 0;                      // 9
    virtual DWORD ReadAcl(DWORD dwHandle, CHciAcl** ppAcl) = 0;                                            // 10
    virtual DWORD ReadSco(DWORD dwHandle, CHciSco** ppSco) = 0;                                            // 11
    // Every queued ACL packet: an array from LocalAlloc (null when none).
    virtual DWORD ReadAclAll(DWORD dwHandle, CHciAcl*** pppAcl, DWORD* pdwCount) = 0;  // 12
};

// L2CAP (the L2CA service primitives). Indications reach the callbacks
// installed for their kind, on a stack thread.
typedef struct _L2C_FLOW_SPEC {
    BYTE Bytes[28];
} L2C_FLOW_SPEC;
static_assert(sizeof(L2C_FLOW_SPEC) == 28);

#define L2C_IND_CONNECT 1
#define L2C_IND_CONFIGURE 2
#define L2C_IND_DISCONNECT 3
#define L2C_IND_QOS_VIOLATION 4

typedef void (*PFN_L2C_CALLBACK)(void);  // cast to the kind's type below
typedef void (*PFN_L2C_CONNECT_IND)(LPVOID pvContext, WORD wCid, WORD wPsm, BYTE bIdentifier, const BD_ADDR* pAddress);
// pFlow is null when the peer gave no flow specification.
typedef void (*PFN_L2C_CONFIG_IND)(LPVOID pvContext, WORD wCid, WORD wMtu, WORD wFlushTimeout,
                                   const L2C_FLOW_SPEC* pFlow);
typedef void (*PFN_L2C_DISCONNECT_IND)(LPVOID pvContext, WORD wCid);
typedef void (*PFN_L2C_QOS_VIOLATION_IND)(LPVOID pvContext, const BD_ADDR* pAddress);

class IL2c {
public:
    virtual ~IL2c() {}
    virtual DWORD Register(WORD wPsm, DWORD* pdwHandle, DWORD dwReserved) = 0;  // 1
    virtual DWORD Unregister(DWORD dwHandle) = 0;                               // 2
    virtual DWORD InstallCallback(DWORD dwHandle, WORD wKind, PFN_L2C_CALLBACK pfnCallback, LPVOID pvContext,
                                  WORD* pwResult) = 0;  // 3
    virtual DWORD ConnectReq(DWORD dwHandle, WORD wPsm, const BD_ADDR* pAddress, WORD* pwCid, WORD* pwResult,
                             WORD* pwStatus) = 0;  // 4
    virtual DWORD ConnectRsp(DWORD dwHandle, const BD_ADDR* pAddress, BYTE bIdentifier, WORD wCid, WORD wResponse,
                             WORD wStatus, WORD* pwResult) = 0;  // 5
    virtual DWORD ConfigReq(DWORD dwHandle, WORD wCid, WORD wMtu, const L2C_FLOW_SPEC* pFlow, WORD wFlushTimeout,
                            WORD wLinkTimeout, WORD* pwResult, WORD* pwMtu, WORD* pwLinkTimeout,
                            WORD* pwFlushTimeout) = 0;  // 6
    virtual DWORD ConfigRsp(DWORD dwHandle, WORD wCid, WORD wResponse, const L2C_FLOW_SPEC* pFlow,
                            WORD* pwResult) = 0;                                 // 7
    virtual DWORD DisconnectReq(DWORD dwHandle, WORD wCid, WORD* pwResult) = 0;  // 8
    virtual DWORD DataWrite(DWORD dwHandle, WORD wCid, WORD wLength, const BYTE* pbData, WORD* pwCount,
                            WORD* pwResult) = 0;  // 9
    virtual DWORD DataRead(DWORD dwHandle, WORD wCid, WORD wLength, BYTE* pbBuffer, WORD* pwResult,
                           WORD* pwCount) = 0;                                                          // 10
    virtual DWORD GroupCreate(DWORD dwHandle, WORD wPsm, WORD* pwCid) = 0;                              // 11
    virtual DWORD GroupClose(DWORD dwHandle, WORD wCid, WORD* pwResult) = 0;                            // 12
    virtual DWORD GroupAdd(DWORD dwHandle, WORD wCid, const BD_ADDR* pAddress, WORD* pwResult) = 0;     // 13
    virtual DWORD GroupRemove(DWORD dwHandle, WORD wCid, const BD_ADDR* pAddress, WORD* pwResult) = 0;  // 14
    // Writes at most wMaxAddresses addresses; *pwCount is the group's size.
    virtual DWORD GroupMembership(DWORD dwHandle, WORD wCid, WORD* pwResult, WORD* pwCount, BD_ADDR* pAddresses,
                                  WORD wMaxAddresses) = 0;  // 15
    // *pwReplyLength: in, the reply buffer's size; out, the bytes written.
    virtual DWORD Ping(DWORD dwHandle, const BD_ADDR* pAddress, const BYTE* pbEcho, WORD wLength, WORD* pwResult,
                       BYTE* pbReply, WORD* pwReplyLength) = 0;  // 16
    virtual DWORD InfoReq(DWORD dwHandle, const BD_ADDR* pAddress, WORD wInfoType, WORD* pwResult, BYTE* pbInfo,
                          WORD* pwInfoLength) = 0;                            // 17
    virtual DWORD DisableCLT(DWORD dwHandle, WORD wPsm, WORD* pwResult) = 0;  // 18
    virtual DWORD EnableCLT(DWORD dwHandle, WORD wPsm, WORD* pwResult) = 0;   // 19
};

// RFCOMM service primitives. A registration listens on its server channel
// and may also open channels to other devices. Sending a request gives the
// peer the matching indication, sending a response gives the peer the
// matching confirm; Start is answered by the stack itself (the confirm
// arrives at once, accepted when the device can be reached). Receive hands
// out the next primitive: CORVEX_ERR_NO_MESSAGE when none is queued (unless
// reads were scripted to wait).
class IRfc {
public:
    enum ETypeService {
        eStart = RFC_SERVICE_START,
        eClose = RFC_SERVICE_CLOSE,
        eEstablishment = RFC_SERVICE_ESTABLISHMENT,
        eRelease = RFC_SERVICE_RELEASE,
        eSleep = RFC_SERVICE_SLEEP,
        eWakeUp = RFC_SERVICE_WAKE_UP,
        eData = RFC_SERVICE_DATA,
        eTest = RFC_SERVICE_TEST,
        eParameterNegotiation = RFC_SERVICE_PARAMETER_NEGOTIATION,
        eServiceNegotiation = RFC_SERVICE_SERVICE_NEGOTIATION,
        ePortEmulation = RFC_SERVICE_PORT_EMULATION,
        eFlow = RFC_SERVICE_FLOW,
        eControlParameter = RFC_SERVICE_CONTROL_PARAMETER,
        eLineStatus = RFC_SERVICE_LINE_STATUS,
        eNonSupported = RFC_SERVICE_NON_SUPPORTED,
        eLostLink = RFC_SERVICE_LOST_LINK,
        eChangeTimeOut = RFC_SERVICE_CHANGE_TIME_OUT,
        eReleaseEx = RFC_SERVICE_RELEASE_EX,
        eCloseEx = RFC_SERVICE_CLOSE_EX,
    };
    enum ETypePrimitive {
        eRequest = RFC_PRIMITIVE_REQUEST,
        eResponse = RFC_PRIMITIVE_RESPONSE,
        eConfirm = RFC_PRIMITIVE_CONFIRM,
        eIndication = RFC_PRIMITIVE_INDICATION,
    };

    virtual ~IRfc() {}
    // Registers a user listening on server channel bChannel (0: none); the
    // handle's value on entry is not used.
    virtual DWORD Register(DWORD* pdwHandle, BYTE bChannel) = 0;    // 1
    virtual DWORD Unregister(DWORD dwHandle) = 0;                   // 2
    virtual DWORD Send(DWORD dwHandle, CRfcCommand* pMessage) = 0;  // 3
    virtual DWORD Receive(DWORD dwHandle, DWORD* pdwPrimitive, DWORD* pdwServiceType,
                          CRfcCommand** ppMessage) = 0;  // 4
    // 0 once a primitive is queued; CORVEX_ERR_CANCELLED when hEvent is set
    // first; CORVEX_ERR_STACK_DOWN; CORVEX_ERR_TIMEOUT.
    virtual DWORD Wait(DWORD dwHandle, HANDLE hEvent, DWORD dwTimeout) = 0;  // 5

    // The names that programs use for the same slots.
    DWORD Open(DWORD* pdwHandle, BYTE bChannel) { return Register(pdwHandle, bChannel); }
    DWORD Close(DWORD dwHandle) { return Unregister(dwHandle); }
    // Slot 5 as the stack access driver passes it: an event handle value and a time-out.
    DWORD Op5(DWORD dwHandle, DWORD dwEvent, DWORD dwTimeout) {
        return Wait(dwHandle, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(dwEvent)), dwTimeout);
    }
};

// SDP client. One request runs at a time per connection; Wait ends when its
// answer is in, GetResults hands the answer's services over.
class ISdpClient {
public:
    virtual ~ISdpClient() {}
    virtual DWORD Connect(const BD_ADDR* pAddress, DWORD* pdwHandle) = 0;  // 1
    virtual DWORD Disconnect(DWORD dwHandle) = 0;                          // 2
    virtual DWORD Request(DWORD dwHandle, CSdpService* pService) = 0;      // 3
    // 0 once the answer is in; CORVEX_ERR_CANCELLED, CORVEX_ERR_STACK_DOWN,
    // CORVEX_ERR_SDP_TIMEOUT when dwTimeout runs out first.
    virtual DWORD Wait(DWORD dwHandle, HANDLE hEvent, DWORD dwTimeout) = 0;  // 4
    // The answer's services (an array from LocalAlloc, null when none); the
    // caller frees the services and the array. CORVEX_ERR_SDP_REMOTE when
    // the remote server answered with an error (see GetError).
    virtual DWORD GetResults(DWORD dwHandle, DWORD* pdwCount, CSdpService*** pppServices) = 0;  // 5
    virtual DWORD GetError(DWORD dwHandle, CSdpErrorFromRemoteDevice* pError) = 0;              // 6

    DWORD Op4(DWORD dwHandle, DWORD dwEvent, DWORD dwTimeout) {
        return Wait(dwHandle, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(dwEvent)), dwTimeout);
    }
};

// SDP server: records added here are what remote clients find.
class ISdpServer {
public:
    virtual ~ISdpServer() {}
    virtual DWORD Register(DWORD* pdwHandle) = 0;  // 1
    // Removes the handle's records too.
    virtual DWORD Unregister(DWORD dwHandle) = 0;                                                // 2
    virtual DWORD AddRecord(DWORD dwHandle, CSdpService* pService, DWORD* pdwRecordHandle) = 0;  // 3
    virtual DWORD RemoveRecord(DWORD dwHandle, DWORD dwRecordHandle) = 0;                        // 4

    DWORD Open(DWORD* pdwHandle) { return Register(pdwHandle); }
    DWORD Close(DWORD dwHandle) { return Unregister(dwHandle); }
};

// The callback object of the SCO PCM path, implemented by its user. The
// stack calls Op1 when the path opens (the answer is kept), Op2 when audio
// is ready and Op3 when the path closes; Op2 and Op3 arrive on a stack thread.
class ScoPcmSink {
public:
    virtual ~ScoPcmSink() {}
    virtual DWORD Op1() = 0;
    virtual DWORD Op2() = 0;
    virtual DWORD Op3() = 0;
};

class IScoPcm {
public:
    virtual ~IScoPcm() {}
    virtual DWORD Open(DWORD dwParameter, ScoPcmSink* pSink) = 0;  // 1
    // Op3 reaches the sink before Close returns; nothing after.
    virtual DWORD Close() = 0;                 // 2
    virtual DWORD Op3(DWORD dwParameter) = 0;  // 3
    virtual DWORD Op4() = 0;                   // 4
    virtual DWORD Op5(DWORD dwParameter) = 0;  // 5
    virtual DWORD Op6() = 0;                   // 6
};

extern "C" {
// Each get hands out a new interface object (0, or an error with *pp null);
// the release ends it and drops what was registered through it.
__declspec(dllexport) DWORD GetBtvInterface(IBtv** ppInterface, DWORD dwReserved);
__declspec(dllexport) DWORD ReleaseBtvInterface(IBtv* pInterface);
__declspec(dllexport) DWORD GetRfcInterface(IRfc** ppInterface, DWORD dwReserved);
__declspec(dllexport) DWORD ReleaseRfcInterface(IRfc* pInterface);
__declspec(dllexport) DWORD GetL2cInterface(IL2c** ppInterface, DWORD dwReserved);
__declspec(dllexport) DWORD ReleaseL2cInterface(IL2c* pInterface);
__declspec(dllexport) DWORD GetHciInterface(IHci** ppInterface, DWORD dwReserved);
__declspec(dllexport) DWORD ReleaseHciInterface(IHci* pInterface);
__declspec(dllexport) DWORD GetSdpClientInterface(ISdpClient** ppInterface, DWORD dwReserved);
__declspec(dllexport) DWORD ReleaseSdpClientInterface(ISdpClient* pInterface);
__declspec(dllexport) DWORD GetSdpServerInterface(ISdpServer** ppInterface, DWORD dwReserved);
__declspec(dllexport) DWORD ReleaseSdpServerInterface(ISdpServer* pInterface);
__declspec(dllexport) DWORD GetScoPcmInterface(IScoPcm** ppInterface, DWORD dwReserved);
// Takes the address of the caller's pointer and clears it.
__declspec(dllexport) DWORD ReleaseScoPcmInterface(IScoPcm** ppInterface, DWORD dwReserved);
}
