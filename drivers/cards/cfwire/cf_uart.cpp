/*
 * Carries frames both ways between the driver and the UART. A send queues head, payload and pad in
 * the transmit byte ring, and Transmit feeds the data register from the sender's thread as well as
 * from the interrupt callback. On the way in, the callback drains the UART into the receive byte
 * ring and CfReceiveParser builds frames directly in the packet rings. Each byte ring has a lock,
 * and the receive one also guards the parser state. Packet rings are shared with CfReadPackets
 * without a lock: a frame becomes visible only when Complete publishes the new write offset.
 */
#include "cf_uart.h"

#include "cf_bringup.h"

namespace {

// Swapping 0 for 0 changes nothing, so this is an atomic read.
LONG Load(volatile LONG* value) { return InterlockedCompareExchange(value, 0, 0); }
void Count(DWORD* counter) { InterlockedIncrement(reinterpret_cast<volatile LONG*>(counter)); }

// Adding the size first keeps the unsigned difference from underflowing after a wrap: with write
// at 3 and read at size - 2, five bytes wait.
DWORD Used(const CfByteRing* ring) { return (ring->write + CF_BYTE_RING_SIZE - ring->read) % CF_BYTE_RING_SIZE; }
// One slot stays free, because read == write already means empty.
DWORD Room(const CfByteRing* ring) { return CF_BYTE_RING_SIZE - 1 - Used(ring); }

// Does not test for room: the caller does so under the ring's lock, or unread bytes would be
// overwritten.
void PutByte(CfByteRing* ring, BYTE value) {
    ring->data[ring->write] = value;
    ring->write = (ring->write + 1) % CF_BYTE_RING_SIZE;
}

BYTE GetByte(CfByteRing* ring) {
    BYTE value = ring->data[ring->read];
    ring->read = (ring->read + 1) % CF_BYTE_RING_SIZE;
    return value;
}

// Writes up to a burst to the data register while the transmitter is empty,
// then keeps its interrupt on exactly while bytes wait. Under the transmit lock.
void Transmit(CfCardState* card) {
    CfByteRing* ring = &card->transmit;
    if (CfLineStatus(card) & CF_LSR_TRANSMIT_EMPTY) {
        for (DWORD n = 0; n < CF_TRANSMIT_BURST && Used(ring) > 0; ++n) {
            // The byte leaves the ring only after the register took it, so a failed write keeps it
            // for the next attempt.
            if (!CfWriteRegister(card, CF_REG_DATA, ring->data[ring->read])) return;
            ring->read = (ring->read + 1) % CF_BYTE_RING_SIZE;
        }
    }
    BYTE ier = Used(ring) > 0 ? static_cast<BYTE>(card->ierShadow | CF_IER_TRANSMIT)
                              : static_cast<BYTE>(card->ierShadow & ~CF_IER_TRANSMIT);
    // The shadow follows only a successful write, so after a failure the next call sees the
    // difference and tries again.
    if (ier != card->ierShadow && CfWriteRegister(card, CF_REG_INTERRUPT_ENABLE, ier)) card->ierShadow = ier;
}

// Moves received bytes into the receive ring while it has room; bytes left
// in the UART keep its interrupt up. Under the receive lock.
void Drain(CfCardState* card) {
    CfByteRing* ring = &card->receive;
    // Room is tested first because reading the data register removes the byte from the UART.
    while (Room(ring) > 0 && (CfLineStatus(card) & CF_LSR_DATA_READY)) {
        BYTE value;
        if (!CfReadRegister(card, CF_REG_DATA, &value)) return;
        PutByte(ring, value);
    }
}

CfPacketRing* TargetOf(CfCardState* card, BYTE type) {
    CfCardContext* context = card->context;
    CfPacketRing* ring = NULL;
    switch (type) {
        case CF_FRAME_ACL:
            ring = &context->acl;
            break;
        case CF_FRAME_EVENT:
            ring = &context->events;
            break;
        case CF_FRAME_CONTROL:
            ring = &context->control;
            break;
        default:
            break;  // no ring: the frame is skipped
    }
    // A ring without a buffer counts as no ring, so the parser skips the frame instead of writing
    // through NULL.
    return ring != NULL && ring->start != NULL ? ring : NULL;
}

// Finds room for one frame in `ring` (a wrap mark when it fits only at the
// start); FALSE when there is none.
BOOL Reserve(CfPacketRing* ring, DWORD* entry) {
    DWORD read = static_cast<DWORD>(Load(&ring->read));
    DWORD write = static_cast<DWORD>(ring->write);
    // Free space ends at read here. Write must stay short of it, since equal offsets would make a
    // full ring look empty. CF_FRAME_RESERVE is asked for whatever the frame's real length.
    if (write < read) {
        if (write + CF_FRAME_RESERVE >= read) return FALSE;
    } else if (write + CF_FRAME_RESERVE >= ring->size) {
        if (read < CF_FRAME_RESERVE) return FALSE;
        // The mark stands where a type byte would be and sends the reader to offset 0. It stays
        // unseen until Complete moves write, as the reader stops at read == write.
        ring->start[write] = 0xFF;
        write = 0;
    }
    *entry = write;
    return TRUE;
}

void Complete(CfCardState* card) {
    CfParser* p = &card->parser;
    CfPacketRing* ring = p->target;
    if (ring == NULL) return;
    ring->start[p->at] = 0;
    // Must follow the last stored byte, because the reader takes everything before write as
    // finished frames. A frame abandoned earlier costs nothing: write never moved, so its space is
    // reserved again.
    InterlockedExchange(&ring->write, static_cast<LONG>(p->at));
    if (ring == &card->context->control) {
        // Nothing reads control frames: counted, then taken at once.
        Count(&card->context->stats.controlFrames);
        InterlockedExchange(&ring->read, static_cast<LONG>(p->at));
    } else if (ring->event != NULL) {
        SetEvent(ring->event);
    }
}

}  // namespace

void CfByteRingInit(CfByteRing* ring) {
    ring->read = ring->write = 0;
    InitializeCriticalSection(&ring->lock);
}

void CfByteRingDelete(CfByteRing* ring) { DeleteCriticalSection(&ring->lock); }

// Leaves the event field alone. On failure start is NULL and size 0, which TargetOf and
// CfReadPackets both handle.
BOOL CfPacketRingCreate(CfPacketRing* ring, DWORD size) {
    ring->start = static_cast<BYTE*>(LocalAlloc(LPTR, size));
    ring->size = ring->start != NULL ? size : 0;
    ring->write = 0;
    ring->read = 0;
    ring->peeked = 0;
    return ring->start != NULL;
}

void CfPacketRingFree(CfPacketRing* ring) {
    LocalFree(ring->start);
    ring->start = NULL;
    ring->size = 0;
    ring->write = 0;
    ring->read = 0;
}

// ---- Sending ---------------------------------------------------------------

BOOL CfSendPacket(CfCardState* card, const BYTE* head, const BYTE* payload, DWORD length) {
    BtdStatistics* stats = &card->context->stats;
    // A missing ready indication delays the frame but does not stop it: the time-out is counted
    // and the frame is queued all the same.
    if (Load(&card->readyCount) == 0) {
        Count(&stats->sendsWithoutReady);
        DWORD start = GetTickCount();
        while (Load(&card->readyCount) == 0 && GetTickCount() - start < CF_READY_WAIT_MS) Sleep(CF_READY_POLL_MS);
        if (Load(&card->readyCount) == 0) Count(&stats->readyTimeouts);
    }
    // Set to 0, not counted down: three indications that piled up let one frame through without
    // waiting, not three.
    InterlockedExchange(&card->readyCount, 0);  // each frame takes one indication

    // The pad byte is not included in the head's length field: 5 payload bytes take CF_FRAME_HEAD
    // + 6 in the ring.
    DWORD total = CF_FRAME_HEAD + length + (length & 1);
    CfByteRing* ring = &card->transmit;
    EnterCriticalSection(&ring->lock);
    // Unsent bytes are never overwritten: wait for the card to take some.
    DWORD start = GetTickCount();
    while (Room(ring) < total) {
        Transmit(card);
        // The lock is given up for the sleep so that the interrupt callback can drain the ring
        // meanwhile.
        LeaveCriticalSection(&ring->lock);
        if (GetTickCount() - start >= CF_READY_WAIT_MS) return FALSE;
        Sleep(CF_READY_POLL_MS);
        EnterCriticalSection(&ring->lock);
    }
    // Room for the whole frame was tested under this same hold of the lock, so no frame is queued
    // in part or mixed with another sender's.
    for (DWORD i = 0; i < CF_FRAME_HEAD; ++i) PutByte(ring, head[i]);
    for (DWORD i = 0; i < length; ++i) PutByte(ring, payload[i]);
    if (length & 1) PutByte(ring, 0);
    Transmit(card);
    LeaveCriticalSection(&ring->lock);
    return TRUE;
}

DWORD CfFrameAndSend(CfCardState* card, DWORD kind, const BYTE* payload, DWORD length) {
    static const BYTE kTypes[3] = {CF_FRAME_COMMAND, CF_FRAME_ACL, CF_FRAME_SCO};
    if (kind > 2 || length > CF_FRAME_MAX_PAYLOAD) return ERROR_INVALID_PARAMETER;
    BYTE head[CF_FRAME_HEAD] = {kTypes[kind], 0, static_cast<BYTE>(length), static_cast<BYTE>(length >> 8)};
    return CfSendPacket(card, head, payload, length) ? 0 : ERROR_IO_DEVICE;
}

// ---- Receiving -------------------------------------------------------------

void CfReceiveParser(CfCardState* card, BOOL reset) {
    CfParser* p = &card->parser;
    CfByteRing* ring = &card->receive;
    EnterCriticalSection(&ring->lock);
    if (reset) {
        // Bytes still in the receive ring stay there and are hunted through on the next call.
        p->step = 0;
        LeaveCriticalSection(&ring->lock);
        return;
    }
    for (;;) {
        // Steps 0 to 2 collect the head; step 3 reserves space and needs no input byte, so it is
        // handled before the ring is tested for being empty.
        if (p->step == 3) {
            if (p->target != NULL && !Reserve(p->target, &p->entry)) {
                Count(&card->context->stats.dropped);
                p->target = NULL;  // lost: its payload is skipped, not hunted through
            }
            if (p->target != NULL) {
                memcpy(p->target->start + p->entry, p->head, CF_FRAME_HEAD);
                p->at = p->entry + CF_FRAME_HEAD;
            }
            p->step = 4;
        }
        // Tested before the empty check too, so a frame completes with its own last byte instead
        // of waiting for the next one. Frames without payload also end here.
        if (p->step == 4 && p->needed == 0) {
            Complete(card);
            p->step = 0;
            continue;
        }
        if (Used(ring) == 0) break;
        switch (p->step) {
            case 0: {
                BYTE b = GetByte(ring);
                if ((b & 0xF8) == CF_FRAME_CONTROL) {
                    p->head[0] = b;
                    p->step = 1;
                }
                break;
            }
            case 1: {
                BYTE b = GetByte(ring);
                if (b == 0) {
                    p->head[1] = 0;
                    p->fill = 2;
                    p->step = 2;
                } else if ((b & 0xF8) == CF_FRAME_CONTROL) {
                    p->head[0] = b;  // a stray start byte: this one may begin the frame
                } else {
                    p->step = 0;
                }
                break;
            }
            case 2: {
                p->head[p->fill++] = GetByte(ring);
                if (p->fill < CF_FRAME_HEAD) break;
                DWORD length = p->head[2] | (p->head[3] << 8);
                if (length > CF_FRAME_MAX_PAYLOAD) {
                    p->step = 0;  // no frame: hunt on through what follows
                    break;
                }
                // Length bytes 05 00 give 5, and the pad makes 6 bytes to take. The pad is stored
                // as well, and CfReadPackets steps over it with the same rounding.
                p->needed = length + (length & 1);
                p->target = TargetOf(card, p->head[0]);
                p->step = 3;
                break;
            }
            default: {  // 4: payload and pad, straight into the ring
                // The count runs down even without a target, which keeps the parser in step with
                // the stream while a frame is skipped. A payload may arrive over several calls.
                while (p->needed > 0 && Used(ring) > 0) {
                    BYTE b = GetByte(ring);
                    if (p->target != NULL) p->target->start[p->at++] = b;
                    --p->needed;
                }
                break;
            }
        }
    }
    LeaveCriticalSection(&ring->lock);
}

DWORD CfReadPackets(CfPacketRing* ring, BOOL gather, BYTE* buffer, DWORD size) {
    DWORD copied = 0;
    if (ring->start == NULL) return 0;
    // The event tells whether entries remain once this read is done.
    if (ring->event != NULL) ResetEvent(ring->event);
    for (;;) {
        DWORD read = static_cast<DWORD>(ring->read);
        DWORD write = static_cast<DWORD>(Load(&ring->write));
        if (read == write) break;
        if (ring->start[read] == 0xFF) {
            read = 0;
            if (read == write) break;
        }
        DWORD length = ring->start[read + 2] | (ring->start[read + 3] << 8);
        ring->peeked = length;
        // An entry too long for the remaining buffer stays in the ring, with its length left in
        // `peeked`. A single read then returns 0, just as for an empty ring.
        if (length > size - copied) break;
        memcpy(buffer + copied, ring->start + read + CF_FRAME_HEAD, length);
        copied += length;
        // Moved only after the copy, since this hands the space back to Reserve.
        InterlockedExchange(&ring->read, static_cast<LONG>(read + CF_FRAME_HEAD + length + (length & 1)));
        if (!gather) break;
    }
    if (static_cast<DWORD>(ring->read) != static_cast<DWORD>(Load(&ring->write)) && ring->event != NULL)
        SetEvent(ring->event);
    return copied;
}

// ---- The interrupt callback ---------------------------------------------------

void CfUartIsr(UINT_PTR context) {
    CfCardState* card = reinterpret_cast<CfCardState*>(context);
    // Several causes can be pending at once; each round serves the one the UART reports.
    for (DWORD round = 0; round < CF_ISR_ROUNDS; ++round) {
        if (!CfReadRegister(card, CF_REG_INTERRUPT_ID, &card->iirShadow)) return;
        if (card->iirShadow & CF_IIR_NONE) return;
        switch (card->iirShadow & 0x0F) {
            case 0x00:                                    // modem status: the card's ready indication
                InterlockedIncrement(&card->readyCount);  // counted before the read lowers the line
                CfModemStatus(card);
                break;
            case 0x02:  // transmitter empty
                EnterCriticalSection(&card->transmit.lock);
                Transmit(card);
                LeaveCriticalSection(&card->transmit.lock);
                break;
            case 0x04:  // received data
            case 0x0C:  // character time-out
            case 0x0E:
                EnterCriticalSection(&card->receive.lock);
                Drain(card);
                LeaveCriticalSection(&card->receive.lock);
                // Takes the receive ring down to empty, since frames that find no room are
                // dropped, so Drain has room again in the next round.
                CfReceiveParser(card, FALSE);
                break;
            case 0x06: {  // line status
                Count(&card->context->stats.lineStatus);
                // An overrun means bytes are missing from the stream, so a half-built frame cannot
                // be finished: the receiver is emptied and the parser hunts afresh. Other line
                // errors are only counted.
                if (CfLineStatus(card) & CF_LSR_OVERRUN) {
                    EnterCriticalSection(&card->receive.lock);
                    BYTE discard;
                    for (DWORD n = 0; n < CF_OVERRUN_DISCARD && (CfLineStatus(card) & CF_LSR_DATA_READY); ++n)
                        if (!CfReadRegister(card, CF_REG_DATA, &discard)) break;
                    LeaveCriticalSection(&card->receive.lock);
                    CfReceiveParser(card, TRUE);
                }
                break;
            }
            default:  // 8, 10, 15: nothing to do
                break;
        }
    }
}
