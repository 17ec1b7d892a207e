// The stack access protocol of the "HGW1:" device: its seven control codes,
// the 20-byte frame of the six framed channels, their message numbers, the
// reply status codes and the 6-byte device address form.
//
// All integers are little-endian. Callers of the framed channels pass one
// buffer as both input and output; most replies overwrite the request in the
// input buffer (see the table in README.md). The Btv channel's record is in
// btv_message.h.
#pragma once

#include <windows.h>

#include <cstddef>

// ---- Control codes ------------------------------------------------------------
#define HGW_DEVICE_TYPE 0x8000
#define HGW_CTL(function) CTL_CODE(HGW_DEVICE_TYPE, (function), METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS)

#define IOCTL_HGW_BTV HGW_CTL(0x800)         // 0x8000E000  BtvRecord
#define IOCTL_HGW_RFC HGW_CTL(0x801)         // 0x8000E004  messages 100-109
#define IOCTL_HGW_L2C HGW_CTL(0x802)         // 0x8000E008  messages 300-341
#define IOCTL_HGW_HCI HGW_CTL(0x803)         // 0x8000E00C  messages 200-223
#define IOCTL_HGW_SDP_CLIENT HGW_CTL(0x804)  // 0x8000E010  messages 400-411
#define IOCTL_HGW_SDP_SERVER HGW_CTL(0x805)  // 0x8000E014  messages 500-507
#define IOCTL_HGW_SCO_PCM HGW_CTL(0x806)     // 0x8000E018  messages 704-720

static_assert(IOCTL_HGW_BTV == 0x8000E000u);
static_assert(IOCTL_HGW_SCO_PCM == 0x8000E018u);

// Stack interface types, as a client acquires them.
#define HGW_INTERFACE_BTV 1
#define HGW_INTERFACE_RFC 2
#define HGW_INTERFACE_L2C 3
#define HGW_INTERFACE_HCI 4
#define HGW_INTERFACE_SDP_CLIENT 5
#define HGW_INTERFACE_SDP_SERVER 6
#define HGW_INTERFACE_SCO_PCM 7

// ---- The frame ----------------------------------------------------------------
// Header of every framed request and reply, followed by `dwLength` payload
// bytes. Caller buffers need not be aligned: read and write it with
// HgwLoad32/HgwStore32 at these offsets.
struct HgwFrame {
    DWORD dwMessage;     // request number (even); the reply usually carries request + 1
    DWORD dwParamCount;  // written only into L2CAP event records
    DWORD dwStatus;      // 0 in requests; the result in replies
    DWORD dwHandle;      // stack handle or waiter key (HCI, L2CAP, SCO PCM)
    DWORD dwLength;      // payload bytes that follow
};
static_assert(sizeof(HgwFrame) == 20);
static_assert(offsetof(HgwFrame, dwStatus) == 8);
static_assert(offsetof(HgwFrame, dwHandle) == 12);
static_assert(offsetof(HgwFrame, dwLength) == 16);

#define HGW_FRAME_BYTES 20
#define HGW_MAX_PAYLOAD 3000     // serialised payloads
#define HGW_MAX_SERIALIZED 2992  // after an HCI kind or an RFCOMM head

// Payload offsets counted from the start of the frame.
#define HGW_PAYLOAD 20

// ---- Message numbers ------------------------------------------------------------
// RFCOMM (the handle is the first payload word)
#define HGW_RFC_REGISTER 100
#define HGW_RFC_UNREGISTER 102
#define HGW_RFC_SEND 104
#define HGW_RFC_RECEIVE 106
#define HGW_RFC_OP5 108

// HCI (the handle is the frame's handle field)
#define HGW_HCI_REGISTER 200
#define HGW_HCI_UNREGISTER 202
#define HGW_HCI_SEND 206
#define HGW_HCI_OP5 208
#define HGW_HCI_OP6 210
#define HGW_HCI_OP7 212
#define HGW_HCI_OP8 214
#define HGW_HCI_READ_EVENT 216
#define HGW_HCI_READ_ACL 218
#define HGW_HCI_READ_SCO 220
#define HGW_HCI_READ_ACL_ALL 222

// HCI packet kinds (first payload word of a serialised packet)
#define HGW_HCI_KIND_COMMAND 0
#define HGW_HCI_KIND_EVENT 1
#define HGW_HCI_KIND_ACL 2
#define HGW_HCI_KIND_SCO 3

// L2CAP (the handle is the frame's handle field)
#define HGW_L2C_REGISTER 300
#define HGW_L2C_UNREGISTER 302
#define HGW_L2C_INSTALL_CALLBACK 304
#define HGW_L2C_CONNECT_REQ 306
#define HGW_L2C_CONNECT_RSP 308
#define HGW_L2C_CONFIG_REQ 310
#define HGW_L2C_CONFIG_RSP 312
#define HGW_L2C_DISCONNECT_REQ 314
#define HGW_L2C_DATA_WRITE 316
#define HGW_L2C_DATA_READ 318
#define HGW_L2C_GROUP_CREATE 320
#define HGW_L2C_GROUP_CLOSE 322
#define HGW_L2C_GROUP_ADD 324
#define HGW_L2C_GROUP_REMOVE 326
#define HGW_L2C_GROUP_MEMBERSHIP 328
#define HGW_L2C_PING 330
#define HGW_L2C_INFO_REQ 332
#define HGW_L2C_DISABLE_CLT 334
#define HGW_L2C_ENABLE_CLT 336
#define HGW_L2C_WAIT_EVENT 340

// L2CAP indications, the kind word of an event record
#define HGW_L2C_EVENT_CONNECT 1
#define HGW_L2C_EVENT_CONFIGURE 2
#define HGW_L2C_EVENT_DISCONNECT 3
#define HGW_L2C_EVENT_QOS_VIOLATION 4
#define HGW_L2C_EVENT_RECORD_BYTES 200  // what 340 hands out
#define HGW_L2C_FLOW_SPEC_BYTES 28

// SDP client (the handle is the first payload word)
#define HGW_SDPC_CONNECT 400
#define HGW_SDPC_DISCONNECT 402
#define HGW_SDPC_REQUEST 404
#define HGW_SDPC_OP4 406
#define HGW_SDPC_GET_RESULTS 408
#define HGW_SDPC_GET_ERROR 410

// SDP server (the handle is the first payload word)
#define HGW_SDPS_REGISTER 500
#define HGW_SDPS_UNREGISTER 502
#define HGW_SDPS_ADD_RECORD 504
#define HGW_SDPS_REMOVE_RECORD 506

// SCO PCM (the frame's handle field is the waiter key)
#define HGW_SCO_OPEN 704
#define HGW_SCO_CLOSE 706
#define HGW_SCO_OP3 708
#define HGW_SCO_OP4 710
#define HGW_SCO_OP5 712
#define HGW_SCO_OP6 714
#define HGW_SCO_FIRST_EVENT 716  // replies of the wait
#define HGW_SCO_SECOND_EVENT 717
#define HGW_SCO_WAIT 719
#define HGW_SCO_WAIT_ENDED 720

// ---- Reply status codes ----------------------------------------------------------
// Any other nonzero status is the stack interface's own result, passed through.
#define HGW_OK 0

#define HGW_L2C_NO_WAITER 10101
#define HGW_L2C_NO_MEMORY 10102
#define HGW_L2C_NO_EVENT 10103  // a waiter's event could not be created
#define HGW_L2C_WAIT_ENDED 10104
#define HGW_L2C_NO_INTERFACE 10105

#define HGW_RFC_BAD_MESSAGE 10201
#define HGW_RFC_NO_INTERFACE 10205

#define HGW_SDP_BAD_SERVICE 10301
#define HGW_SDP_NO_MEMORY 10302
#define HGW_SDP_EMPTY_RESULT 10305
#define HGW_SDP_NO_INTERFACE 10306

#define HGW_SCO_NO_MEMORY 10402
#define HGW_SCO_NO_EVENT 10403
#define HGW_SCO_WAIT_FAILED 10404
#define HGW_SCO_NO_INTERFACE 10405

#define HGW_CLIENT_BAD_TYPE 10501
#define HGW_CLIENT_NO_INTERFACE 10502
#define HGW_CLIENT_NO_MEMORY 10503
#define HGW_CLIENT_NO_BTV_USER 10504
#define HGW_CLIENT_NOT_LISTED 10505
#define HGW_CLIENT_BTV_USER_EXISTS 10506  // BTV_CONNECT while this handle's Btv user is registered

#define HGW_HCI_BAD_PACKET 15001
#define HGW_HCI_BUILD_FAILED 15002
#define HGW_HCI_TOO_BIG 15003

// ---- Little-endian fields in caller buffers ----------------------------------------
inline void HgwStore16(BYTE* p, WORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
inline void HgwStore32(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
inline WORD HgwLoad16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline DWORD HgwLoad32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

// ---- Device address ------------------------------------------------------------------
// Six bytes, the Bluetooth HCI order: the 24-bit LAP low byte first, the UAP,
// then the NAP as u16. NAP 0x0002, UAP 0x5B, LAP 0x012345 -> 45 23 01 5B 02 00.
#define HGW_ADDRESS_BYTES 6

inline void HgwStoreAddress(BYTE* p, DWORD lap, BYTE uap, WORD nap) {
    p[0] = static_cast<BYTE>(lap);
    p[1] = static_cast<BYTE>(lap >> 8);
    p[2] = static_cast<BYTE>(lap >> 16);
    p[3] = uap;
    HgwStore16(p + 4, nap);
}
inline void HgwLoadAddress(const BYTE* p, DWORD* lap, BYTE* uap, WORD* nap) {
    *lap = static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16);
    *uap = p[3];
    *nap = HgwLoad16(p + 4);
}
