// SArchive: a byte cursor over one memory buffer, through which message
// objects serialise themselves. No file back end, no growth, no locks.
//
// Read and Write move what fits and report a shortfall; the typed inserters
// and extractors (little-endian, 1, 2 and 4 bytes) also keep the first
// failure as a sticky error, so a message serialises as a chain of typed
// operations whose one result is read at the end. Close clears it.
#pragma once

#include <windows.h>

// Archive result codes, also passed to SetLastError by Read and Write.
#define ARC_ERR_NO_MEMORY 8001      // allocating the archive's own buffer failed
#define ARC_ERR_NO_BUFFER 8002      // read or write on an archive without a buffer
#define ARC_ERR_READ_ONLY 8004      // write on an archive in load mode
#define ARC_ERR_NOT_SUPPORTED 8005  // a file-backed archive was asked for
#define ARC_ERR_END_OF_BUFFER 8006  // fewer bytes remain than asked for

// Modes: bit 0 set means writable. Typed constants rather than literals, so
// that SArchive(ARC_MODE_LOAD, n) never reads as a null file name.
inline constexpr DWORD ARC_MODE_LOAD = 0;
inline constexpr DWORD ARC_MODE_STORE = 1;
inline constexpr DWORD ARC_MODE_CLOSED = 2;

class SArchive {
public:
    SArchive();                                                // closed
    SArchive(DWORD dwMode, DWORD cbCapacity);                  // Allocate; sticky 8001 on failure
    SArchive(LPVOID pBuffer, DWORD dwMode, DWORD cbCapacity);  // Attach
    SArchive(LPCWSTR pszFileName, DWORD dwMode);               // OpenFile: closed, sticky 8005
    virtual ~SArchive();

    SArchive(const SArchive&) = delete;
    SArchive& operator=(const SArchive&) = delete;

    // Closes, then allocates cbCapacity bytes owned by the archive (none for 0).
    DWORD Allocate(DWORD dwMode, DWORD cbCapacity);
    // Closes, then works on the caller's buffer, which it never frees.
    DWORD Attach(LPVOID pBuffer, DWORD dwMode, DWORD cbCapacity);
    // File-backed archives do not exist: closes and fails with 8005.
    DWORD OpenFile(LPCWSTR pszFileName, DWORD dwMode);
    // With both out-pointers, hands the buffer and its used length to the
    // caller (who frees an archive-allocated buffer with LocalFree); else frees
    // an owned buffer. Always ends closed with the sticky error cleared.
    DWORD Close(BYTE** ppStart = nullptr, DWORD* pcbLength = nullptr);

    // Move min(cb, remaining) bytes at the cursor; 0 when all cb moved.
    DWORD Read(LPVOID pDest, DWORD cb, DWORD* pcbDone = nullptr);
    DWORD Write(LPCVOID pSource, DWORD cb, DWORD* pcbDone = nullptr);

    DWORD GetLength() const;     // bytes used (cursor - start), 0 without buffer
    DWORD GetRemaining() const;  // bytes left before the end of the buffer
    DWORD GetCapacity() const { return m_cbCapacity; }
    DWORD GetMode() const { return m_dwMode; }
    DWORD GetError() const { return m_dwError; }  // the sticky error
    BOOL IsStoring() const { return (m_dwMode & ARC_MODE_STORE) != 0; }

    // Typed little-endian inserters and extractors. Each returns the sticky
    // error at once when set; otherwise it records its own result there.
    // On this host DWORD, UINT and ULONG are one type, so the platform's two
    // unsigned 4-byte overloads are one; any other type must be cast to a
    // width first (a size_t or bool must not pick a width by accident).
    DWORD operator<<(BYTE v);
    DWORD operator<<(WORD v);
    DWORD operator<<(DWORD v);
    DWORD operator<<(LONG v);
    DWORD operator<<(SHORT v);
    DWORD operator<<(CHAR v);
    template <typename T>
    DWORD operator<<(T v) = delete;

    DWORD operator>>(BYTE& v);
    DWORD operator>>(WORD& v);
    DWORD operator>>(DWORD& v);
    DWORD operator>>(LONG& v);
    DWORD operator>>(SHORT& v);
    DWORD operator>>(CHAR& v);
    template <typename T>
    DWORD operator>>(T& v) = delete;

private:
    DWORD Transfer(BYTE* pCaller, DWORD cb, DWORD* pcbDone, BOOL fWrite);
    DWORD Insert(DWORD dwValue, DWORD cbWidth);
    template <typename T>
    DWORD Extract(T& v);
    void Reset();

    DWORD m_dwError;      // sticky error of the typed operations, 0 when none
    BYTE* m_pStart;       // first byte of the buffer, null when there is none
    BYTE* m_pCursor;      // next byte to read or write
    DWORD m_cbCapacity;   // buffer size in bytes
    DWORD m_dwMode;       // ARC_MODE_LOAD, ARC_MODE_STORE or ARC_MODE_CLOSED
    HANDLE m_hFile;       // always null: there is no file back end
    DWORD m_fOwnsBuffer;  // 1 when the archive allocated the buffer
};

// vtable, error, start, cursor, capacity, mode, file handle, owns buffer:
// 32 bytes on the 32-bit device, pointer-aligned on a 64-bit host.
static_assert(sizeof(SArchive) == (sizeof(void*) == 8 ? 56 : 32));
