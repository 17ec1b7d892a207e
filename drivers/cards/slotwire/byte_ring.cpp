/*
 * Keeps whole packets back to back in a circular buffer without separate length records. Put
 * appends a packet, and Take finds where each one ends by reading the length field in its head, as
 * the ring's shape describes. Put does not compare a packet with its head, so PacketLength has to
 * approve it first; one wrong length would shift every later boundary. The lock covers buffer,
 * offsets and event, and PeekLength and CopyOut rely on Take holding it.
 */
#include "byte_ring.h"

#include "tagged_alloc.h"

const PacketShape kEventShape = {2, 1, 1};
const PacketShape kAclShape = {4, 2, 2};
const PacketShape kScoShape = {3, 2, 1};
const PacketShape kScoBlockShape = {4, 2, 2};

namespace {

DWORD FieldOf(const PacketShape& shape, const BYTE* head) {
    DWORD field = head[shape.fieldOffset];
    // Low byte first: 2C 01 reads as 300.
    if (shape.fieldBytes == 2) field |= static_cast<DWORD>(head[shape.fieldOffset + 1]) << 8;
    return field;
}

}  // namespace

DWORD PacketLength(const PacketShape& shape, const BYTE* packet, DWORD length) {
    if (packet == NULL || length < shape.head) return 0;
    DWORD own = shape.head + FieldOf(shape, packet);
    // The match must be exact: an event whose field says 4 needs 6 bytes, and 5 or 7 give 0.
    return own == length ? own : 0;
}

ByteRing::ByteRing()
    : m_buffer(NULL), m_size(0), m_read(0), m_write(0), m_count(0), m_event(NULL), m_shape(kEventShape) {
    InitializeCriticalSection(&m_lock);
}

ByteRing::~ByteRing() {
    Destroy();
    DeleteCriticalSection(&m_lock);
}

BOOL ByteRing::Create(DWORD size, const PacketShape& shape) {
    BYTE* buffer = size ? static_cast<BYTE*>(TaggedAlloc(TAG_RING, size)) : NULL;
    // Tested before the old buffer is touched, so a failed Create leaves the ring and its packets
    // as they were.
    if (buffer == NULL) return FALSE;
    EnterCriticalSection(&m_lock);
    TaggedFree(m_buffer);
    m_buffer = buffer;
    m_size = size;
    m_read = m_write = m_count = 0;
    m_shape = shape;
    LeaveCriticalSection(&m_lock);
    return TRUE;
}

void ByteRing::Destroy() {
    EnterCriticalSection(&m_lock);
    TaggedFree(m_buffer);
    m_buffer = NULL;
    m_size = m_read = m_write = m_count = 0;
    LeaveCriticalSection(&m_lock);
}

// The old handle goes back to the caller, as the ring itself never closes events.
HANDLE ByteRing::SwapEvent(HANDLE event) {
    EnterCriticalSection(&m_lock);
    HANDLE old = m_event;
    m_event = event;
    LeaveCriticalSection(&m_lock);
    return old;
}

DWORD ByteRing::Count() {
    EnterCriticalSection(&m_lock);
    DWORD count = m_count;
    LeaveCriticalSection(&m_lock);
    return count;
}

BOOL ByteRing::Put(const BYTE* packet, DWORD length, BOOL signal) {
    EnterCriticalSection(&m_lock);
    // The ring never fills completely: with size 97 and 90 bytes stored, 6 more fit but 7 do not.
    BOOL stored = m_buffer != NULL && length != 0 && length < m_size - m_count;
    if (stored) {
        DWORD first = length < m_size - m_write ? length : m_size - m_write;
        memcpy(m_buffer + m_write, packet, first);
        memcpy(m_buffer, packet + first, length - first);
        m_write = (m_write + length) % m_size;
        m_count += length;
        if (signal && m_event != NULL) SetEvent(m_event);
    }
    LeaveCriticalSection(&m_lock);
    return stored;
}

void ByteRing::CopyOut(DWORD at, BYTE* out, DWORD length) const {
    // With size 10, `at` 8 and length 5, two bytes come from the end and three from the start.
    DWORD first = length < m_size - at ? length : m_size - at;
    memcpy(out, m_buffer + at, first);
    memcpy(out + first, m_buffer, length - first);
}

// The length of the oldest packet; 0 when none is stored whole.
DWORD ByteRing::PeekLength() {
    if (m_count < m_shape.head) return 0;
    BYTE head[4];
    // Copied out because the head itself may wrap.
    CopyOut(m_read, head, m_shape.head);
    DWORD length = m_shape.head + FieldOf(m_shape, head);
    return length <= m_count ? length : 0;
}

RingRead ByteRing::Take(BYTE* out, DWORD size, BOOL gather, DWORD* copied) {
    *copied = 0;
    EnterCriticalSection(&m_lock);
    // The event tells whether packets remain once this read is done.
    if (m_event != NULL) ResetEvent(m_event);
    RingRead result = RING_READ_OK;
    DWORD length = PeekLength();
    if (length == 0) {
        result = RING_READ_EMPTY;
    } else if (length > size) {
        // The packet stays, and the event is set again below.
        result = RING_READ_TOO_SMALL;
    } else {
        do {
            CopyOut(m_read, out + *copied, length);
            m_read = (m_read + length) % m_size;
            m_count -= length;
            *copied += length;
            // Gathering into 10 bytes from packets of 4, 5 and 3 copies the first two and leaves
            // the third.
            length = PeekLength();
        } while (gather && length != 0 && length <= size - *copied);
    }
    if (m_count != 0 && m_event != NULL) SetEvent(m_event);
    LeaveCriticalSection(&m_lock);
    return result;
}
