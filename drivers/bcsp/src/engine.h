// Internals shared by the engine's sources: the scheduler's wait primitives,
// queues, timers, the pool and the task entry points.
//
// Tasks are plain functions that run from their top each time the scheduler
// starts them. A task that must wait registers its bit on a wait object and
// returns at once; all of its progress lives in the engine state, so work that
// must not be repeated is committed before anything that can wait.
#pragma once

#include <atomic>

#include "bcsp.h"

namespace bcsp {

enum TaskId : int {
    kResender = 0,
    kMuxSender,
    kSequenceSender,
    kReceiver,
    kSlipSender,
    kSlipReceiver,
    kRequestRouter,
    kPacketDeliverer,
    kLinkEstablishmentSender,
    kLinkEstablishmentReceive,
};

enum PoolClass : int { kTransmit = 0, kReceive = 1 };

// Channel flag bits.
constexpr uint8_t kChannelOpen = 0x80;
constexpr uint8_t kChannelReliable = 0x02;
constexpr uint8_t kChannelCopy = 0x04;

constexpr uint16_t kMaxPayload = 0xFFF;

// --- wait primitives -------------------------------------------------------

// Registers the running task on `object` and marks it blocked. The task either
// returns at once (a wait) or goes on to look at other sources (a register):
// in both cases it stays blocked until one of its objects is signalled.
inline void Wait(_Uartlink& u, WaitObject& object) {
    object |= u.running;
    u.blocked |= u.running;
}

// Blocks the running task with no object: only an object it registered on
// earlier in this run can wake it.
inline void Suspend(_Uartlink& u) { u.blocked |= u.running; }

inline void Signal(_Uartlink& u, WaitObject& object) {
    u.blocked &= static_cast<uint16_t>(~object);
    object = 0;
}

// --- queues ----------------------------------------------------------------

template <typename T>
inline void Append(_Uartlink& u, Fifo<T>& q, T* item) {
    item->next = nullptr;
    if (q.head == nullptr) {
        q.head = q.tail = item;
        Signal(u, q.wait);
    } else {
        q.tail->next = item;
        q.tail = item;
    }
}

template <typename T>
inline T* Pop(Fifo<T>& q) {
    T* item = q.head;
    if (item != nullptr) {
        q.head = item->next;
        if (q.head == nullptr) q.tail = nullptr;
        item->next = nullptr;
    }
    return item;
}

// Head of the queue, or null with the running task registered on it.
template <typename T>
inline T* PeekOrWait(_Uartlink& u, Fifo<T>& q) {
    if (q.head == nullptr) Wait(u, q.wait);
    return q.head;
}

template <typename T>
inline T* PopOrWait(_Uartlink& u, Fifo<T>& q) {
    if (q.head == nullptr) {
        Wait(u, q.wait);
        return nullptr;
    }
    return Pop(q);
}

// --- time ------------------------------------------------------------------

inline uint32_t TimeMask(const _Uartlink& u) { return u.environment->timeMask; }

// a is at or after b, modulo the time mask.
inline bool AtOrAfter(const _Uartlink& u, uint32_t a, uint32_t b) {
    const uint32_t mask = TimeMask(u);
    return ((a - b) & mask) < (mask >> 1) + 1;
}

inline void LowerNextTimer(_Uartlink& u, uint32_t deadline) {
    if (!AtOrAfter(u, deadline, u.nextTimer)) u.nextTimer = deadline;
}

inline void Arm(_Uartlink& u, Timer& timer, uint32_t interval) {
    timer.deadline = (u.now + interval) & TimeMask(u);
    LowerNextTimer(u, timer.deadline);
}

// Arms the timer; true when the running task now waits on it and must return.
inline bool ArmAndWait(_Uartlink& u, Timer& timer, uint32_t interval) {
    Arm(u, timer, interval);
    if (!AtOrAfter(u, timer.deadline, u.now)) return false;
    Wait(u, timer.wait);
    return true;
}

// --- bytes shared with other threads --------------------------------------

// Channel flags and the link-established flag are written under the lock (or
// once) and read by any thread.
inline uint8_t LoadShared(const uint8_t& byte) {
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(byte)).load(std::memory_order_acquire);
}
inline void StoreShared(uint8_t& byte, uint8_t value) {
    std::atomic_ref<uint8_t>(byte).store(value, std::memory_order_release);
}
inline bool LinkUp(const _Uartlink& u) { return LoadShared(u.linkEstablished) != 0; }

// --- environment -----------------------------------------------------------

inline void Complete(_Uartlink& u, BcspRequest* request, uint32_t status) {
    (void)u;
    request->state = status;
    if (request->completion != nullptr) request->completion(request, status, request->context);
}

// --- pool (pool.cpp) -------------------------------------------------------

// A descriptor of the class with a payload of `size` bytes (allocated when
// size > 0), or null with the running task waiting. `allocFailed` reports a
// failed payload allocation (the descriptor is then back in the pool).
BcspPacket* TakePacket(_Uartlink& u, PoolClass cls, uint16_t size, bool* allocFailed = nullptr);
void ReleasePacket(_Uartlink& u, BcspPacket* packet, PoolClass cls);

// Gives a packet back after use: pool descriptors to their class, the static
// acknowledgement and link replies to the engine.
void ReturnPacket(_Uartlink& u, BcspPacket* packet, PoolClass cls);

// --- shared operations -----------------------------------------------------

uint8_t ChannelFlags(const _Uartlink& u, uint8_t channel);
// A packet is handed to the encoder, or its frame is not closed yet.
inline bool EncoderBusy(const _Uartlink& u) { return u.encoding != nullptr || u.encoder.step != 0; }
// The encoder drops the packet it is encoding and closes its frame at once.
void CutEncoding(_Uartlink& u);
// Window operations used by the multiplexer (reliable.cpp).
BcspPacket* NextToSend(_Uartlink& u);
// Ring waits (byte_ring.cpp): true when the ring has the room / bytes, else the task waits.
bool WaitTxRoom(_Uartlink& u, uint32_t bytes);
bool WaitRxBytes(_Uartlink& u, uint32_t bytes);
void RingWrite(_Uartlink& u, ByteRing& ring, const uint8_t* data, uint32_t n);
void RingRead(_Uartlink& u, ByteRing& ring, uint8_t* data, uint32_t n);
inline uint8_t RingPeek(const ByteRing& ring, uint32_t offset) {
    return ring.data[(ring.write - ring.count + offset) & (kRingSize - 1)];
}

// --- tasks -----------------------------------------------------------------

void Resender(_Uartlink& u);
void MuxSender(_Uartlink& u);
void SequenceSender(_Uartlink& u);
void Receiver(_Uartlink& u);
void SlipSender(_Uartlink& u);
void SlipReceiver(_Uartlink& u);
void RequestRouter(_Uartlink& u);
void PacketDeliverer(_Uartlink& u);
void LinkEstablishmentSender(_Uartlink& u);
void LinkEstablishmentReceive(_Uartlink& u);

}  // namespace bcsp
