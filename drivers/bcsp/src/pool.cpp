// The packet pool: the host's descriptors, shared by a transmit and a receive
// class that may each hold at most total - 2 of them, so that a burst on one
// side can never starve the other.
#include "engine.h"
#include "wire.h"

namespace bcsp {

BcspPacket* TakePacket(_Uartlink& u, PoolClass cls, uint16_t size, bool* allocFailed) {
    if (allocFailed != nullptr) *allocFailed = false;
    if (u.pool.total - u.pool.inUse[cls] < 3) {
        Wait(u, u.pool.classWait[cls]);
        return nullptr;
    }
    BcspPacket* packet = PopOrWait(u, u.pool.free);
    if (packet == nullptr) return nullptr;
    ++u.pool.inUse[cls];
    packet->payload = nullptr;
    packet->ownsPayload = 0;
    packet->request = nullptr;
    packet->header = wire::WithLength(0, size);
    if (size > 0) {
        packet->payload = static_cast<uint8_t*>(u.environment->alloc(u.environment->userData, size));
        if (packet->payload == nullptr) {
            ReleasePacket(u, packet, cls);
            if (allocFailed != nullptr) *allocFailed = true;
            return nullptr;
        }
        packet->ownsPayload = 1;
    }
    return packet;
}

void ReleasePacket(_Uartlink& u, BcspPacket* packet, PoolClass cls) {
    Signal(u, u.pool.classWait[cls]);
    --u.pool.inUse[cls];
    if (packet->ownsPayload) u.environment->free(u.environment->userData, packet->payload);
    packet->payload = nullptr;
    packet->ownsPayload = 0;
    packet->request = nullptr;
    Append(u, u.pool.free, packet);
}

void ReturnPacket(_Uartlink& u, BcspPacket* packet, PoolClass cls) {
    if (packet == &u.ackPacket) return;
    for (int i = 0; i < 2; ++i) {
        if (packet == &u.linkReplies[i]) {
            u.linkReplyQueued[i] = 0;
            return;
        }
    }
    ReleasePacket(u, packet, cls);
}

}  // namespace bcsp

void BcspAddPacket(_Uartlink* engine, BcspPacket* packet) {
    packet->payload = nullptr;
    packet->ownsPayload = 0;
    packet->request = nullptr;
    bcsp::Append(*engine, engine->pool.free, packet);
    ++engine->pool.total;
}
