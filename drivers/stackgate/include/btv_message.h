// The Btv record: the body of IOCTL_HGW_BTV in both directions, exchanged
// between the virtual serial port driver and Stackgate, and its in-memory
// form BtvMessage, which the stack core's Btv interface also builds and
// frees.
//
// Header-only on purpose: Stackgate and the port driver each compile it in.
// The outside stack core declares the same in-memory layout on its side, so
// both ends check every member's offset below. The payload lives on the
// platform heap (LocalAlloc), so a message built in one module can be freed
// in another.
//
// Ownership: a message passed to IBtv::Send stays the sender's; a message
// that IBtv::Receive hands out belongs to the caller.
#pragma once

#include <windows.h>

#include <cstddef>

#include "hgw_protocol.h"

// ---- Message types --------------------------------------------------------------
#define BTV_CONNECT 2        // payload: the port driver's active key path, UTF-16 with its NUL
#define BTV_DISCONNECT 3     // both ways
#define BTV_MODEM_LINES 4    // both ways: the six line bytes
#define BTV_DATA 6           // both ways: payload = serial data
#define BTV_RECEIVE 7        // take the next message the stack holds for this user
#define BTV_PORT_SETTINGS 9  // both ways: the DCB
#define BTV_WAIT 11          // block until a message is held or the event at `value` is set
#define BTV_TYPE_FIRST 2     // types 5, 8 and 10 pass to the stack like 4
#define BTV_TYPE_LAST 11

// Line bytes at the record's `lines` field, each 0 or 1.
#define BTV_LINE_DTR 0
#define BTV_LINE_DSR 1
#define BTV_LINE_RTS 2
#define BTV_LINE_CTS 3
#define BTV_LINE_RI 4
#define BTV_LINE_DCD 5
#define BTV_LINE_COUNT 6

// ---- The record on the wire --------------------------------------------------------
// 93 bytes with no alignment, every multi-byte field least significant byte
// first, then `length` payload bytes.
struct BtvRecord {
    BYTE flag;          // reply to BTV_CONNECT: nonzero when the port may carry data without a link
    BYTE type[4];       // message type; 0 in replies that Stackgate builds itself
    BYTE reserved[36];  // the stack core's; carried unchanged
    BYTE reserved1;     // carried unchanged
    BYTE settings[28];  // a DCB, for BTV_PORT_SETTINGS
    BYTE value[4];      // BTV_WAIT: the caller's cancel event handle
    BYTE lines[6];      // DTR, DSR, RTS, CTS, RI, DCD
    BYTE reserved2;     // carried unchanged
    BYTE status[4];     // 0 in requests; the result in replies
    BYTE length[4];     // payload bytes
    BYTE aux[4];        // reply to BTV_DATA: payload bytes the stack accepted
};
static_assert(sizeof(BtvRecord) == 93);
static_assert(offsetof(BtvRecord, type) == 1);
static_assert(offsetof(BtvRecord, reserved) == 5);
static_assert(offsetof(BtvRecord, reserved1) == 41);
static_assert(offsetof(BtvRecord, settings) == 42);
static_assert(offsetof(BtvRecord, value) == 70);
static_assert(offsetof(BtvRecord, lines) == 74);
static_assert(offsetof(BtvRecord, reserved2) == 80);
static_assert(offsetof(BtvRecord, status) == 81);
static_assert(offsetof(BtvRecord, length) == 85);
static_assert(offsetof(BtvRecord, aux) == 89);

#define BTV_RECORD_HEADER_BYTES 93

// Serialize directions.
#define BTV_LOAD 0
#define BTV_STORE 1

// ---- The record in memory ------------------------------------------------------------
// Members in the order the stack core shares: flag, reserved block, reserved
// byte, settings, value, payload length, aux, payload (native pointer width
// on this host, 32 bits on the device), lines, reserved byte, status, type.
class BtvMessage {
public:
    BtvMessage()
        : m_bFlag(0),
          m_abReserved{},
          m_bReserved1(0),
          m_Settings{},
          m_dwValue(0),
          m_cbPayload(0),
          m_dwAux(0),
          m_pbPayload(nullptr),
          m_abLines{},
          m_bReserved2(0),
          m_dwStatus(0),
          m_dwType(0) {}
    virtual ~BtvMessage() { FreePayload(); }

    BtvMessage(const BtvMessage&) = delete;
    BtvMessage& operator=(const BtvMessage&) = delete;

    // BTV_STORE writes the header and the payload into pBuffer (cbBuffer
    // bytes); any other direction reads a header and then `length` payload
    // bytes from it. Both report 93 + payload length in *pcbSize and return 0.
    // -1 with *pcbSize 0 and nothing changed when there is no buffer, when
    // the record does not fit cbBuffer (a load never reads past it), or when
    // a loaded payload cannot be allocated.
    LONG Serialize(DWORD dwDirection, BYTE* pBuffer, DWORD cbBuffer, DWORD* pcbSize) {
        if (pcbSize != nullptr) *pcbSize = 0;
        if (pBuffer == nullptr || cbBuffer < BTV_RECORD_HEADER_BYTES) return -1;
        DWORD cbRoom = cbBuffer - BTV_RECORD_HEADER_BYTES;
        if (dwDirection == BTV_STORE) {
            if (m_cbPayload > cbRoom || (m_cbPayload != 0 && m_pbPayload == nullptr)) return -1;
            StoreHeader(pBuffer);
            if (m_cbPayload != 0) memcpy(pBuffer + BTV_RECORD_HEADER_BYTES, m_pbPayload, m_cbPayload);
        } else {
            DWORD cbLength = HgwLoad32(pBuffer + offsetof(BtvRecord, length));
            if (cbLength > cbRoom) return -1;
            BYTE* pbPayload = nullptr;
            if (cbLength != 0) {
                pbPayload = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, cbLength));
                if (pbPayload == nullptr) return -1;
                memcpy(pbPayload, pBuffer + BTV_RECORD_HEADER_BYTES, cbLength);
            }
            LoadHeader(pBuffer);
            FreePayload();
            m_pbPayload = pbPayload;
            m_cbPayload = cbLength;
        }
        if (pcbSize != nullptr) *pcbSize = BTV_RECORD_HEADER_BYTES + m_cbPayload;
        return 0;
    }

    // Reads a record as Serialize (load) does, with the same checks and
    // results, but leaves the payload in pBuffer: the message borrows it, so
    // the buffer must outlive the message's use, and DropBorrowed must be
    // called before the message is destroyed. Spares a copy of data that is
    // only passed on.
    LONG LoadBorrowing(BYTE* pBuffer, DWORD cbBuffer) {
        if (pBuffer == nullptr || cbBuffer < BTV_RECORD_HEADER_BYTES) return -1;
        DWORD cbLength = HgwLoad32(pBuffer + offsetof(BtvRecord, length));
        if (cbLength > cbBuffer - BTV_RECORD_HEADER_BYTES) return -1;
        LoadHeader(pBuffer);
        FreePayload();
        m_pbPayload = cbLength != 0 ? pBuffer + BTV_RECORD_HEADER_BYTES : nullptr;
        m_cbPayload = cbLength;
        return 0;
    }
    void DropBorrowed() {
        m_pbPayload = nullptr;
        m_cbPayload = 0;
    }

    // Makes this a BTV_DATA message carrying a copy of the bytes. -1 (no
    // payload, length 0) when pbBytes is null or the copy cannot be made.
    LONG SetPayload(const BYTE* pbBytes, DWORD cbLength) {
        m_dwType = BTV_DATA;
        FreePayload();
        if (pbBytes == nullptr) return -1;
        if (cbLength == 0) return 0;
        m_pbPayload = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, cbLength));
        if (m_pbPayload == nullptr) return -1;
        memcpy(m_pbPayload, pbBytes, cbLength);
        m_cbPayload = cbLength;
        return 0;
    }

    // Size of the record that Serialize (store) writes.
    DWORD RecordSize() const { return BTV_RECORD_HEADER_BYTES + m_cbPayload; }

    BYTE m_bFlag;
    BYTE m_abReserved[36];
    BYTE m_bReserved1;
    DCB m_Settings;
    DWORD m_dwValue;
    DWORD m_cbPayload;
    DWORD m_dwAux;
    BYTE* m_pbPayload;  // owned, LocalAlloc; null when there is no payload
    BYTE m_abLines[BTV_LINE_COUNT];
    BYTE m_bReserved2;
    DWORD m_dwStatus;
    DWORD m_dwType;

private:
    void FreePayload() {
        if (m_pbPayload != nullptr) LocalFree(m_pbPayload);
        m_pbPayload = nullptr;
        m_cbPayload = 0;
    }

    void StoreHeader(BYTE* p) const {
        p[offsetof(BtvRecord, flag)] = m_bFlag;
        HgwStore32(p + offsetof(BtvRecord, type), m_dwType);
        memcpy(p + offsetof(BtvRecord, reserved), m_abReserved, sizeof m_abReserved);
        p[offsetof(BtvRecord, reserved1)] = m_bReserved1;
        memcpy(p + offsetof(BtvRecord, settings), &m_Settings, sizeof m_Settings);
        HgwStore32(p + offsetof(BtvRecord, value), m_dwValue);
        memcpy(p + offsetof(BtvRecord, lines), m_abLines, sizeof m_abLines);
        p[offsetof(BtvRecord, reserved2)] = m_bReserved2;
        HgwStore32(p + offsetof(BtvRecord, status), m_dwStatus);
        HgwStore32(p + offsetof(BtvRecord, length), m_cbPayload);
        HgwStore32(p + offsetof(BtvRecord, aux), m_dwAux);
    }

    void LoadHeader(const BYTE* p) {
        m_bFlag = p[offsetof(BtvRecord, flag)];
        m_dwType = HgwLoad32(p + offsetof(BtvRecord, type));
        memcpy(m_abReserved, p + offsetof(BtvRecord, reserved), sizeof m_abReserved);
        m_bReserved1 = p[offsetof(BtvRecord, reserved1)];
        memcpy(&m_Settings, p + offsetof(BtvRecord, settings), sizeof m_Settings);
        m_dwValue = HgwLoad32(p + offsetof(BtvRecord, value));
        memcpy(m_abLines, p + offsetof(BtvRecord, lines), sizeof m_abLines);
        m_bReserved2 = p[offsetof(BtvRecord, reserved2)];
        m_dwStatus = HgwLoad32(p + offsetof(BtvRecord, status));
        m_dwAux = HgwLoad32(p + offsetof(BtvRecord, aux));
    }
};

// vtable, then the members in order with natural alignment. The stack core
// reads and writes these members in place, so every offset is fixed.
static_assert(sizeof(DCB) == 28);
static_assert(sizeof(BtvMessage) == (sizeof(void*) == 8 ? 112 : 104));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(BtvMessage, m_bFlag) == sizeof(void*));
static_assert(offsetof(BtvMessage, m_abReserved) == sizeof(void*) + 1);
static_assert(offsetof(BtvMessage, m_bReserved1) == sizeof(void*) + 37);
static_assert(offsetof(BtvMessage, m_Settings) == sizeof(void*) + 40);
static_assert(offsetof(BtvMessage, m_dwValue) == sizeof(void*) + 68);
static_assert(offsetof(BtvMessage, m_cbPayload) == sizeof(void*) + 72);
static_assert(offsetof(BtvMessage, m_dwAux) == sizeof(void*) + 76);
static_assert(offsetof(BtvMessage, m_pbPayload) == sizeof(void*) + 80);
static_assert(offsetof(BtvMessage, m_abLines) == 2 * sizeof(void*) + 80);
static_assert(offsetof(BtvMessage, m_bReserved2) == 2 * sizeof(void*) + 86);
static_assert(offsetof(BtvMessage, m_dwStatus) == 2 * sizeof(void*) + 88);
static_assert(offsetof(BtvMessage, m_dwType) == 2 * sizeof(void*) + 92);
#pragma GCC diagnostic pop
