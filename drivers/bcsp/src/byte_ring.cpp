// The two 4096-byte rings between the engine and the line. A task that needs
// k stored (reader) or k free (writer) bytes stores k as the threshold and
// waits; the opposite side's copy signals it once the need is met.
#include <cstring>

#include "engine.h"

namespace bcsp {

namespace {

// Copies bytes in and out of circular buffers and ties them to the task scheduler. WaitTxRoom and
// WaitRxBytes register the running task, and the host's taking or giving of bytes signals it
// through RingRead or RingWrite. Nothing here locks, so both rings belong to the pump thread.
constexpr uint32_t kIndexMask = kRingSize - 1;

void WakeReader(_Uartlink& u, ByteRing& ring) {
    if (ring.threshold != 0 && ring.count >= ring.threshold) {
        ring.threshold = 0;
        Signal(u, ring.wait);
    }
}

void WakeWriter(_Uartlink& u, ByteRing& ring) {
    if (ring.threshold != 0 && kRingSize - ring.count >= ring.threshold) {
        ring.threshold = 0;
        Signal(u, ring.wait);
    }
}

}  // namespace

void RingWrite(_Uartlink& u, ByteRing& ring, const uint8_t* data, uint32_t n) {
    // With write at 4090, ten bytes go in as 6 up to the end and 4 from index 0, leaving write at
    // 4. The caller ensures that n fits.
    const uint32_t first = n < kRingSize - ring.write ? n : kRingSize - ring.write;
    std::memcpy(ring.data + ring.write, data, first);
    std::memcpy(ring.data, data + first, n - first);
    ring.write = (ring.write + n) & kIndexMask;
    ring.count += n;
    WakeReader(u, ring);
}

void RingRead(_Uartlink& u, ByteRing& ring, uint8_t* data, uint32_t n) {
    // Unsigned wrap-around keeps this right: write 4 and count 10 give 4090.
    const uint32_t read = (ring.write - ring.count) & kIndexMask;
    const uint32_t first = n < kRingSize - read ? n : kRingSize - read;
    if (data != nullptr) {
        std::memcpy(data, ring.data + read, first);
        std::memcpy(data + first, ring.data, n - first);
    }
    ring.count -= n;
    WakeWriter(u, ring);
}

// A need above 4096 could never be met. On false the task must return; it asks again when it next
// runs from its top.
bool WaitTxRoom(_Uartlink& u, uint32_t bytes) {
    if (kRingSize - u.tx.count >= bytes) return true;
    u.tx.threshold = bytes;
    Wait(u, u.tx.wait);
    return false;
}

bool WaitRxBytes(_Uartlink& u, uint32_t bytes) {
    if (u.rx.count >= bytes) return true;
    u.rx.threshold = bytes;
    Wait(u, u.rx.wait);
    return false;
}

}  // namespace bcsp

uint32_t BcspTxBytesAvailable(const _Uartlink* engine) { return engine->tx.count; }

void BcspTakeTxBytes(_Uartlink* engine, uint8_t* buffer, uint32_t count) {
    if (count > engine->tx.count) count = engine->tx.count;
    bcsp::RingRead(*engine, engine->tx, buffer, count);
    // Counted here because RingRead also serves the receive ring.
    engine->txTaken += count;
}

uint32_t BcspRxRoom(const _Uartlink* engine) { return bcsp::kRingSize - engine->rx.count; }

void BcspGiveRxBytes(_Uartlink* engine, const uint8_t* buffer, uint32_t count) {
    const uint32_t room = bcsp::kRingSize - engine->rx.count;
    if (count > room) count = room;
    bcsp::RingWrite(*engine, engine->rx, buffer, count);
}
