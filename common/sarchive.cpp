// Memory archive: cursor, modes, sticky error and little-endian typed access.
#include "sarchive.h"

#include <algorithm>

// Implements a bounded cursor over one memory block that the archive either allocated or borrowed.
// Every way in closes the previous state first, so a single object can be reused. All byte
// movement goes through Transfer, which clips a request to the space left and advances the cursor.
// The typed operators convert values to or from bytes and store the transfer's result in
// m_dwError, which then blocks both typed and raw transfers until Close resets it.
SArchive::SArchive() { Reset(); }

SArchive::SArchive(DWORD dwMode, DWORD cbCapacity) {
    // Reset must come first: Allocate begins with Close, which reads the ownership flag and the
    // pointers.
    Reset();
    Allocate(dwMode, cbCapacity);
}

SArchive::SArchive(LPVOID pBuffer, DWORD dwMode, DWORD cbCapacity) {
    Reset();
    Attach(pBuffer, dwMode, cbCapacity);
}

SArchive::SArchive(LPCWSTR pszFileName, DWORD dwMode) {
    Reset();
    OpenFile(pszFileName, dwMode);
}

// Frees only a buffer still owned; after a handover Reset has cleared the flag, so the caller's
// memory is left alone.
SArchive::~SArchive() { Close(); }

void SArchive::Reset() {
    m_dwError = 0;
    m_pStart = nullptr;
    m_pCursor = nullptr;
    m_cbCapacity = 0;
    m_dwMode = ARC_MODE_CLOSED;
    m_hFile = nullptr;
    m_fOwnsBuffer = 0;
}

DWORD SArchive::Allocate(DWORD dwMode, DWORD cbCapacity) {
    Close();
    // Zero capacity succeeds but leaves the archive closed whatever mode was asked for; the first
    // transfer then reports 8002.
    if (cbCapacity == 0) return 0;
    BYTE* pBuffer = static_cast<BYTE*>(LocalAlloc(LPTR, cbCapacity));
    if (pBuffer == nullptr) {
        // Stays closed; the sticky error makes every later operation fail.
        m_dwError = ARC_ERR_NO_MEMORY;
        return ARC_ERR_NO_MEMORY;
    }
    m_pStart = m_pCursor = pBuffer;
    m_cbCapacity = cbCapacity;
    m_dwMode = dwMode;
    m_fOwnsBuffer = 1;
    return 0;
}

DWORD SArchive::Attach(LPVOID pBuffer, DWORD dwMode, DWORD cbCapacity) {
    Close();
    if (cbCapacity == 0 || pBuffer == nullptr) return 0;
    m_pStart = m_pCursor = static_cast<BYTE*>(pBuffer);
    m_cbCapacity = cbCapacity;
    // Ownership stays 0 from the Reset inside Close, so a later Close leaves this buffer alone.
    m_dwMode = dwMode;
    return 0;
}

DWORD SArchive::OpenFile(LPCWSTR pszFileName, DWORD dwMode) {
    Close();
    // Set after Close, which would otherwise wipe it.
    m_dwError = ARC_ERR_NOT_SUPPORTED;
    return ARC_ERR_NOT_SUPPORTED;
}

DWORD SArchive::Close(BYTE** ppStart, DWORD* pcbLength) {
    // A lone out-pointer is ignored and left unwritten, and an owned buffer is then freed. The
    // length must be taken before Reset clears the cursor.
    if (ppStart != nullptr && pcbLength != nullptr) {
        *ppStart = m_pStart;
        *pcbLength = GetLength();
    } else if (m_fOwnsBuffer) {
        LocalFree(m_pStart);
    }
    if (m_hFile != nullptr) CloseHandle(m_hFile);
    Reset();
    return 0;
}

DWORD SArchive::GetLength() const {
    if (m_pStart == nullptr || m_pCursor == nullptr) return 0;
    return static_cast<DWORD>(m_pCursor - m_pStart);
}

DWORD SArchive::GetRemaining() const {
    if (m_pStart == nullptr || m_pCursor == nullptr) return 0;
    // Cannot wrap below zero, because Transfer never moves the cursor past the capacity.
    return m_cbCapacity - GetLength();
}

// Read and Write share one path: the checks in order, then the bytes that
// fit. Only the sticky error returns at once without touching the last error.
DWORD SArchive::Transfer(BYTE* pCaller, DWORD cb, DWORD* pcbDone, BOOL fWrite) {
    if (pcbDone != nullptr) *pcbDone = 0;
    if (m_dwError != 0) return m_dwError;
    DWORD dwResult = 0;
    // Tested before the mode, so a closed archive reports 8002 rather than 8004. Reading has no
    // mode test and also works in store mode.
    if (m_pStart == nullptr) {
        dwResult = ARC_ERR_NO_BUFFER;
    } else if (fWrite && !IsStoring()) {
        dwResult = ARC_ERR_READ_ONLY;
    } else if (pCaller == nullptr && cb != 0) {
        dwResult = ERROR_INVALID_PARAMETER;
    } else {
        // With capacity 10, cursor at 6 and cb 10, 4 bytes move, the cursor ends at 10 and the
        // result is 8006.
        DWORD cbMove = std::min(cb, GetRemaining());
        if (cbMove != 0) {
            if (fWrite) {
                memcpy(m_pCursor, pCaller, cbMove);
            } else {
                memcpy(pCaller, m_pCursor, cbMove);
            }
        }
        m_pCursor += cbMove;
        if (pcbDone != nullptr) *pcbDone = cbMove;
        if (cbMove < cb) dwResult = ARC_ERR_END_OF_BUFFER;
    }
    if (dwResult != 0) SetLastError(dwResult);
    return dwResult;
}

DWORD SArchive::Read(LPVOID pDest, DWORD cb, DWORD* pcbDone) {
    return Transfer(static_cast<BYTE*>(pDest), cb, pcbDone, FALSE);
}

DWORD SArchive::Write(LPCVOID pSource, DWORD cb, DWORD* pcbDone) {
    // Transfer only reads from the caller's memory when writing.
    return Transfer(static_cast<BYTE*>(const_cast<LPVOID>(pSource)), cb, pcbDone, TRUE);
}

// Typed values travel least significant byte first whatever the host order.
DWORD SArchive::Insert(DWORD dwValue, DWORD cbWidth) {
    if (m_dwError != 0) return m_dwError;
    BYTE bytes[4];
    for (DWORD i = 0; i < cbWidth; ++i) bytes[i] = static_cast<BYTE>(dwValue >> (8 * i));
    // A short write is not rolled back: the low bytes that fitted stay in the buffer.
    m_dwError = Write(bytes, cbWidth);
    return m_dwError;
}

// The caller's variable changes only when all bytes of the value were read;
// narrowing back to its width keeps the two's complement bits.
template <typename T>
DWORD SArchive::Extract(T& v) {
    if (m_dwError != 0) return m_dwError;
    BYTE bytes[sizeof(T)];
    m_dwError = Read(bytes, sizeof(T));
    if (m_dwError == 0) {
        DWORD dwValue = 0;
        // Widening to DWORD before the shift keeps the top byte out of a signed int's sign bit.
        // For a SHORT, FD FF gives 0xFFFD, which narrows to -3.
        for (size_t i = 0; i < sizeof(T); ++i) dwValue |= static_cast<DWORD>(bytes[i]) << (8 * i);
        v = static_cast<T>(dwValue);
    }
    return m_dwError;
}

DWORD SArchive::operator<<(BYTE v) { return Insert(v, 1); }
DWORD SArchive::operator<<(WORD v) { return Insert(v, 2); }
DWORD SArchive::operator<<(DWORD v) { return Insert(v, 4); }
DWORD SArchive::operator<<(LONG v) { return Insert(static_cast<DWORD>(v), 4); }
DWORD SArchive::operator<<(SHORT v) { return Insert(static_cast<WORD>(v), 2); }
DWORD SArchive::operator<<(CHAR v) { return Insert(static_cast<BYTE>(v), 1); }

DWORD SArchive::operator>>(BYTE& v) { return Extract(v); }
DWORD SArchive::operator>>(WORD& v) { return Extract(v); }
DWORD SArchive::operator>>(DWORD& v) { return Extract(v); }
DWORD SArchive::operator>>(LONG& v) { return Extract(v); }
DWORD SArchive::operator>>(SHORT& v) { return Extract(v); }
DWORD SArchive::operator>>(CHAR& v) { return Extract(v); }
