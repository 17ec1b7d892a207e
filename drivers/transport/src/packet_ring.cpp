/*
 * Keeps received packets in a circle of equal slots, where a slot's length doubles as its in-use
 * mark. Writers fill the slot at the write index and set the data event; readers empty the slot at
 * the read index. One critical section guards slots, indices and event together, so a reader's
 * reset of the event cannot erase the signal of a packet stored at the same time.
 */
#include "packet_ring.h"

#include "uartlink_codes.h"

PacketRing::PacketRing()
    : m_slots(NULL), m_lengths(NULL), m_count(0), m_slotSize(0), m_readIndex(0), m_writeIndex(0), m_dataEvent(NULL) {
    InitializeCriticalSection(&m_lock);
}

PacketRing::~PacketRing() {
    Destroy();
    DeleteCriticalSection(&m_lock);
}

DWORD PacketRing::Create(DWORD packets, DWORD slotSize, LPCWSTR eventName) {
    Destroy();
    Lock();
    DWORD result = BTD_OK;
    // For 16 packets of 340 bytes this makes 17 slots, 5780 bytes. The zeroed length array marks
    // them all free.
    m_slots = static_cast<BYTE*>(LocalAlloc(LPTR, (packets + 1) * slotSize));
    m_lengths = static_cast<DWORD*>(LocalAlloc(LPTR, (packets + 1) * sizeof(DWORD)));
    if (m_slots == NULL || m_lengths == NULL) {
        result = BTD_E_RING_MEMORY;
    } else {
        m_count = packets + 1;
        m_slotSize = slotSize;
        m_readIndex = m_writeIndex = 0;
        m_dataEvent = CreateEventW(NULL, FALSE, FALSE, eventName != NULL && eventName[0] ? eventName : NULL);
        if (m_dataEvent == NULL) result = BTD_E_RING_EVENT;
    }
    Unlock();
    // Also cleans up after a partial failure, since Destroy accepts null pointers and a null
    // event.
    if (result != BTD_OK) Destroy();
    return result;
}

void PacketRing::Destroy() {
    Lock();
    LocalFree(m_slots);
    LocalFree(m_lengths);
    m_slots = NULL;
    m_lengths = NULL;
    m_count = m_slotSize = m_readIndex = m_writeIndex = 0;
    if (m_dataEvent != NULL) CloseHandle(m_dataEvent);
    m_dataEvent = NULL;
    Unlock();
}

BOOL PacketRing::HasRoomLocked() const { return m_slots != NULL && m_lengths[m_writeIndex] == 0; }

DWORD PacketRing::PutLocked(const BYTE* data, DWORD length) {
    if (m_slots == NULL) return BTD_E_NO_RING;
    // A stored length of 0 would mark the slot free and hide the packet from readers.
    if (length == 0) return BTD_E_EMPTY;
    if (m_lengths[m_writeIndex] != 0) return BTD_E_RING_FULL;
    // A longer packet is cut to the slot size without an error.
    if (length > m_slotSize) length = m_slotSize;
    memcpy(m_slots + m_writeIndex * m_slotSize, data, length);
    m_lengths[m_writeIndex] = length;
    m_writeIndex = (m_writeIndex + 1) % m_count;
    SetEvent(m_dataEvent);
    return BTD_OK;
}

DWORD PacketRing::Put(const BYTE* data, DWORD length) {
    Lock();
    DWORD result = PutLocked(data, length);
    Unlock();
    return result;
}

void PacketRing::SignalIfQueuedLocked() {
    if (m_lengths[m_readIndex] != 0) SetEvent(m_dataEvent);
}

DWORD PacketRing::GetOne(BYTE* buffer, DWORD* length) {
    Lock();
    DWORD result = BTD_OK;
    if (m_slots == NULL) {
        result = BTD_E_NO_RING;
    } else {
        ResetEvent(m_dataEvent);
        DWORD size = m_lengths[m_readIndex];
        if (size == 0) {
            result = BTD_E_RING_EMPTY;
        } else if (*length < size) {
            // The packet stays queued and *length is unchanged, so the caller can retry with a
            // larger buffer.
            result = BTD_E_TOO_SMALL;
        } else {
            memcpy(buffer, m_slots + m_readIndex * m_slotSize, size);
            *length = size;
            m_lengths[m_readIndex] = 0;
            m_readIndex = (m_readIndex + 1) % m_count;
        }
        // A packet still queued (also the one that did not fit) keeps the
        // event set, so a caller that waits before reading again wakes.
        SignalIfQueuedLocked();
    }
    Unlock();
    return result;
}

DWORD PacketRing::GetMany(BYTE* buffer, DWORD* length) {
    Lock();
    DWORD result = BTD_OK;
    if (m_slots == NULL) {
        result = BTD_E_NO_RING;
    } else {
        ResetEvent(m_dataEvent);
        DWORD room = *length;
        DWORD total = 0;
        if (m_lengths[m_readIndex] == 0) {
            result = BTD_E_RING_EMPTY;
        } else if (m_lengths[m_readIndex] > room) {
            result = BTD_E_TOO_SMALL;
        } else {
            // The total never passes the room, so the subtraction cannot wrap. With 5000 bytes of
            // room and blocks of 2044, two are copied (4088) and the third stays, as 912 bytes are
            // left. A full ring ends the loop too, on reaching the first slot it freed.
            while (m_lengths[m_readIndex] != 0 && m_lengths[m_readIndex] <= room - total) {
                DWORD size = m_lengths[m_readIndex];
                memcpy(buffer + total, m_slots + m_readIndex * m_slotSize, size);
                total += size;
                m_lengths[m_readIndex] = 0;
                m_readIndex = (m_readIndex + 1) % m_count;
            }
            *length = total;
        }
        SignalIfQueuedLocked();
    }
    Unlock();
    return result;
}
