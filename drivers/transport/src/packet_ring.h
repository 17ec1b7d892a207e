// A queue of received packets in fixed slots, read by the stack's threads
// and filled from the pump thread. A ring made for n packets has n + 1 slots;
// a slot with length 0 is free. The data event (opened by name) is set
// whenever a packet is queued and again after a read that leaves packets.
#pragma once

#include <windows.h>

class PacketRing {
public:
    PacketRing();
    ~PacketRing();
    PacketRing(const PacketRing&) = delete;
    PacketRing& operator=(const PacketRing&) = delete;

    DWORD Create(DWORD packets, DWORD slotSize, LPCWSTR eventName);
    void Destroy();

    // Queues a copy of a packet (at most the slot size).
    DWORD Put(const BYTE* data, DWORD length);
    // Copies the oldest packet out and frees its slot; *length is the
    // buffer size in and the packet size out.
    DWORD GetOne(BYTE* buffer, DWORD* length);
    // Copies whole packets, oldest first, while the next one fits.
    DWORD GetMany(BYTE* buffer, DWORD* length);

    BOOL Created() const { return m_slots != NULL; }
    // Under Lock(): whether a Put would find room, and the Put itself.
    BOOL HasRoomLocked() const;
    DWORD PutLocked(const BYTE* data, DWORD length);
    DWORD SlotSize() const { return m_slotSize; }
    void Lock() { EnterCriticalSection(&m_lock); }
    void Unlock() { LeaveCriticalSection(&m_lock); }

private:
    void SignalIfQueuedLocked();

    BYTE* m_slots;     // m_count slots of m_slotSize bytes
    DWORD* m_lengths;  // 0: free
    DWORD m_count;
    DWORD m_slotSize;
    DWORD m_readIndex;
    DWORD m_writeIndex;
    HANDLE m_dataEvent;
    CRITICAL_SECTION m_lock;
};
