// A byte ring of whole packets, one per received kind. A packet's length is
// read from its own head, so the ring stores packets back to back without
// framing. The ring is never filled completely. The kind's event (the
// caller's named event) is set under the ring's lock, so it can be swapped
// while the receive path runs.
#pragma once

#include <windows.h>

// Where a kind's length field sits in its head: length = head + field.
struct PacketShape {
    DWORD head;         // bytes of the head
    DWORD fieldOffset;  // the length field
    DWORD fieldBytes;   // 1 or 2 (little-endian)
};

extern const PacketShape kEventShape;     // event code, length (u8)
extern const PacketShape kAclShape;       // handle and flags, length (u16)
extern const PacketShape kScoShape;       // handle, length (u8)
extern const PacketShape kScoBlockShape;  // handle, length (u16)

// The packet's own length, or 0 when `length` bytes cannot hold its head or
// disagree with its length field.
DWORD PacketLength(const PacketShape& shape, const BYTE* packet, DWORD length);

enum RingRead {
    RING_READ_OK,
    RING_READ_EMPTY,
    RING_READ_TOO_SMALL,  // the oldest packet does not fit (it stays)
};

class ByteRing {
public:
    ByteRing();
    ~ByteRing();
    ByteRing(const ByteRing&) = delete;
    ByteRing& operator=(const ByteRing&) = delete;

    BOOL Create(DWORD size, const PacketShape& shape);
    void Destroy();

    // Stores a whole packet when 0 < length < free room and sets the event
    // when `signal`; FALSE when the packet was dropped.
    BOOL Put(const BYTE* packet, DWORD length, BOOL signal);
    // Copies the oldest packet, or (gathering) as many whole packets as fit,
    // into `out`; sets the event again while packets remain.
    RingRead Take(BYTE* out, DWORD size, BOOL gather, DWORD* copied);
    // Installs the kind's event; returns the one it replaces.
    HANDLE SwapEvent(HANDLE event);
    DWORD Count();

private:
    void CopyOut(DWORD at, BYTE* out, DWORD length) const;
    DWORD PeekLength();

    CRITICAL_SECTION m_lock;
    BYTE* m_buffer;
    DWORD m_size;
    DWORD m_read;
    DWORD m_write;
    DWORD m_count;
    HANDLE m_event;
    PacketShape m_shape;
};
