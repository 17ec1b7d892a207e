// BCSP link establishment on channel 1: SYNC while shy, CONF while curious,
// each answered by its response; the CONF RESPONSE opens the link.
#include <cstring>

#include "engine.h"
#include "wire.h"

namespace bcsp {

namespace {

constexpr uint8_t kLinkChannel = 1;
constexpr uint16_t kMessageLength = 4;

// Link-establishment payloads of the BlueCore Serial Protocol.
constexpr uint8_t kSync[kMessageLength] = {0xDA, 0xDC, 0xED, 0xED};
constexpr uint8_t kSyncResp[kMessageLength] = {0xAC, 0xAF, 0xEF, 0xEE};
constexpr uint8_t kConf[kMessageLength] = {0xAD, 0xEF, 0xAC, 0xED};
constexpr uint8_t kConfResp[kMessageLength] = {0xDE, 0xAD, 0xD0, 0xD0};

enum LinkState : uint8_t { kShy = 0, kCurious = 1, kGarrulous = 2 };

// The payload points at the constant; it is never copied or freed.
void QueueMessage(_Uartlink& u, BcspPacket* packet, const uint8_t* message) {
    packet->payload = const_cast<uint8_t*>(message);
    packet->request = nullptr;
    packet->header = wire::WithChannel(wire::WithLength(0, kMessageLength), kLinkChannel);
    Append(u, u.unreliableTx, packet);
}

enum LinkReply : int { kSyncReply = 0, kConfReply = 1 };

// Replies go out in the engine's own two packets. While one is still queued a
// second copy is not needed: the peer repeats its message until answered.
void Reply(_Uartlink& u, LinkReply which) {
    if (u.linkReplyQueued[which]) return;
    u.linkReplyQueued[which] = 1;
    QueueMessage(u, &u.linkReplies[which], which == kSyncReply ? kSyncResp : kConfResp);
}

bool Is(const BcspPacket* packet, const uint8_t* message) {
    return std::memcmp(packet->payload, message, kMessageLength) == 0;
}

}  // namespace

void LinkEstablishmentSender(_Uartlink& u) {
    if (LinkUp(u)) {
        Suspend(u);
        return;
    }
    BcspPacket* packet = TakePacket(u, kTransmit, 0);
    if (packet == nullptr) return;
    QueueMessage(u, packet, u.linkState == kShy ? kSync : kConf);
    ArmAndWait(u, u.linkTimer, u.linkState == kShy ? u.config->tShy : u.config->tConf);
}

void LinkEstablishmentReceive(_Uartlink& u) {
    BcspPacket* packet = PopOrWait(u, u.linkReceived);
    if (packet == nullptr) return;
    const bool sized = wire::Length(packet->header) == kMessageLength;
    if (sized && Is(packet, kSync)) Reply(u, kSyncReply);
    if (sized && Is(packet, kConf) && u.linkState != kShy) Reply(u, kConfReply);
    if (sized && Is(packet, kSyncResp) && u.linkState == kShy) u.linkState = kCurious;
    if (sized && Is(packet, kConfResp) && u.linkState == kCurious) {
        u.linkState = kGarrulous;
        StoreShared(u.linkEstablished, 1);
        Signal(u, u.linkEstablishedWait);
    }
    ReleasePacket(u, packet, kReceive);
}

}  // namespace bcsp
