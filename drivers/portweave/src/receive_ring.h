// The port's receive ring: 64 KB from the first open to the last close.
// One byte always stays free, so read == write means empty. The caller
// guards every call with the port's ring lock.
#pragma once

#include <windows.h>

#define RING_BYTES 65536u

class ReceiveRing {
public:
    ReceiveRing() = default;
    ~ReceiveRing() { Free(); }
    ReceiveRing(const ReceiveRing&) = delete;
    ReceiveRing& operator=(const ReceiveRing&) = delete;

    // Allocates the zeroed ring; FALSE when memory is short.
    BOOL Allocate() {
        Free();
        m_pbData = static_cast<BYTE*>(LocalAlloc(LPTR, RING_BYTES));
        if (m_pbData == nullptr) return FALSE;
        m_dwSize = RING_BYTES;
        m_dwRead = m_dwWrite = 0;
        return TRUE;
    }
    void Free() {
        if (m_pbData != nullptr) LocalFree(m_pbData);
        m_pbData = nullptr;
        m_dwSize = m_dwRead = m_dwWrite = 0;
    }
    // Empties the ring and zeroes its bytes.
    void Clear() {
        if (m_pbData != nullptr) memset(m_pbData, 0, m_dwSize);
        m_dwRead = m_dwWrite = 0;
    }

    BOOL Exists() const { return m_pbData != nullptr; }
    DWORD Size() const { return m_dwSize; }
    DWORD Count() const { return m_dwSize == 0 ? 0 : (m_dwWrite + m_dwSize - m_dwRead) % m_dwSize; }
    DWORD FreeBytes() const { return m_dwSize - Count(); }

    // The contiguous room at the write index, keeping one byte free.
    DWORD ContiguousRoom() const {
        if (m_dwSize == 0) return 0;
        if (m_dwWrite >= m_dwRead) return m_dwSize - m_dwWrite - (m_dwRead == 0 ? 1 : 0);
        return m_dwRead - m_dwWrite - 1;
    }
    BYTE* WritePointer() { return m_pbData + m_dwWrite; }
    void CommitWrite(DWORD cb) { m_dwWrite = (m_dwWrite + cb) % m_dwSize; }

    // The contiguous bytes at the read index.
    DWORD ContiguousData() const {
        if (m_dwSize == 0) return 0;
        return m_dwWrite >= m_dwRead ? m_dwWrite - m_dwRead : m_dwSize - m_dwRead;
    }
    const BYTE* ReadPointer() const { return m_pbData + m_dwRead; }
    void CommitRead(DWORD cb) { m_dwRead = (m_dwRead + cb) % m_dwSize; }

    // Fill levels that drive the handshake lines.
    BOOL AboveThreeQuarters() const { return 4ull * Count() > 3ull * m_dwSize; }
    BOOL BelowHalf() const { return 2ull * Count() < m_dwSize; }

private:
    DWORD m_dwRead = 0;
    DWORD m_dwWrite = 0;
    DWORD m_dwSize = 0;
    BYTE* m_pbData = nullptr;
};
