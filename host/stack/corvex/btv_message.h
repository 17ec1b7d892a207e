// The stack's view of a Btv message: the in-memory form of a Btv record
// that the stack builds for Receive and reads in Send. The stack access
// driver's record header defines the same layout (with its own operations)
// and asserts the same offsets; both sides read the members in place, and a
// message is freed through its virtual destructor by whoever holds it last.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstring>

class BtvMessage {
public:
    BtvMessage() = default;
    BtvMessage(const BtvMessage&) = delete;
    BtvMessage& operator=(const BtvMessage&) = delete;
    virtual ~BtvMessage() { FreePayload(); }

    // Replaces the payload with a copy; FALSE when out of memory.
    BOOL SetPayload(const BYTE* pb, DWORD cb) {
        FreePayload();
        if (cb == 0) return TRUE;
        m_pbPayload = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, cb));
        if (m_pbPayload == nullptr) return FALSE;
        memcpy(m_pbPayload, pb, cb);
        m_cbPayload = cb;
        return TRUE;
    }

    BYTE m_bFlag = 0;
    BYTE m_abReserved[36] = {};
    BYTE m_bReserved = 0;
    alignas(4) BYTE m_abSettings[28] = {};  // a DCB (the platform's serial settings)
    DWORD m_dwValue = 0;
    DWORD m_cbPayload = 0;
    DWORD m_dwAux = 0;
    BYTE* m_pbPayload = nullptr;  // owned; from the platform heap, so any module may free it
    BYTE m_abLines[6] = {};       // DTR, DSR, RTS, CTS, RI, DCD
    BYTE m_bReserved2 = 0;
    DWORD m_dwStatus = 0;
    DWORD m_dwType = 0;

private:
    void FreePayload() {
        if (m_pbPayload != nullptr) LocalFree(m_pbPayload);
        m_pbPayload = nullptr;
        m_cbPayload = 0;
    }
};

// Offsets on this host (64-bit pointers): the members keep their order and
// natural alignment, the settings that of the DCB's 32-bit fields.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(void*) != 8 ||
              (offsetof(BtvMessage, m_bFlag) == 8 && offsetof(BtvMessage, m_abReserved) == 9 &&
               offsetof(BtvMessage, m_bReserved) == 45 && offsetof(BtvMessage, m_abSettings) == 48 &&
               offsetof(BtvMessage, m_dwValue) == 76 && offsetof(BtvMessage, m_cbPayload) == 80 &&
               offsetof(BtvMessage, m_dwAux) == 84 && offsetof(BtvMessage, m_pbPayload) == 88 &&
               offsetof(BtvMessage, m_abLines) == 96 && offsetof(BtvMessage, m_bReserved2) == 102 &&
               offsetof(BtvMessage, m_dwStatus) == 104 && offsetof(BtvMessage, m_dwType) == 108 &&
               sizeof(BtvMessage) == 112));
#pragma GCC diagnostic pop

// DCB fields the stack reads and writes.
constexpr DWORD kDcbBaudRate = 4;  // u32
constexpr DWORD kDcbByteSize = 18;
constexpr DWORD kDcbParity = 19;
constexpr DWORD kDcbStopBits = 20;
