// Channel multiplexing: RequestRouter turns the host's send requests into
// packets, MUXSender picks the next packet for the encoder and stamps the
// acknowledgement number, PacketDeliverer fills the host's receive buffers in
// arrival order.
#include <cstring>

#include "engine.h"
#include "wire.h"

namespace bcsp {

namespace {

// A failed payload allocation is tried again this long after.
constexpr uint32_t kAllocRetryDelay = 10;

}  // namespace

uint8_t ChannelFlags(const _Uartlink& u, uint8_t channel) { return LoadShared(u.channelFlags[channel & 0xF]); }

void RequestRouter(_Uartlink& u) {
    if (!LinkUp(u)) {
        Wait(u, u.linkEstablishedWait);
        return;
    }
    BcspRequest* request = PeekOrWait(u, u.sendList);
    if (request == nullptr) return;
    const uint8_t flags = ChannelFlags(u, request->channel);
    const bool copy = (flags & kChannelCopy) != 0;
    BcspPacket* packet;
    if (copy) {
        bool allocFailed = false;
        packet = TakePacket(u, kTransmit, request->length, &allocFailed);
        if (packet == nullptr) {
            if (allocFailed) {
                Wait(u, u.stepStart);
                LowerNextTimer(u, (u.now + kAllocRetryDelay) & TimeMask(u));
            }
            return;
        }
        if (request->length != 0) std::memcpy(packet->payload, request->data, request->length);
    } else {
        packet = TakePacket(u, kTransmit, 0);
        if (packet == nullptr) return;
        packet->payload = request->data;
        packet->header = wire::WithLength(0, request->length);
        packet->request = request;
    }
    // Only now leaves the list: a run that waited for a packet finds it again.
    Pop(u.sendList);
    if (copy) Complete(u, request, kBcspDone);
    const bool reliable = (flags & kChannelReliable) != 0;
    packet->header = wire::WithChannel(packet->header, request->channel) | (reliable ? wire::kReliableBit : 0);
    Append(u, reliable ? u.reliableTx : u.unreliableTx, packet);
}

void MuxSender(_Uartlink& u) {
    for (;;) {
        if (EncoderBusy(u)) {
            Wait(u, u.encoderFree);
            return;
        }
        // Priority: unreliable packets, then the window, then a bare
        // acknowledgement. Each empty source registers the task on it.
        BcspPacket* packet = PopOrWait(u, u.unreliableTx);
        if (packet == nullptr) packet = NextToSend(u);
        if (packet == nullptr) {
            if (!u.ackNeeded) {
                Wait(u, u.ackNeededWait);
                return;
            }
            u.ackNeeded = 0;
            packet = &u.ackPacket;
            packet->header = 0;
            packet->payload = nullptr;
            packet->request = nullptr;
        }
        uint32_t header = wire::WithAck(packet->header, u.rxSeq);
        if (u.config->sendCrc != 0) header |= wire::kCrcBit;
        packet->header = wire::WithChecksum(header);
        u.encoding = packet;
        Signal(u, u.packetReady);
    }
}

void PacketDeliverer(_Uartlink& u) {
    BcspPacket* packet = PeekOrWait(u, u.delivery);
    if (packet == nullptr) return;
    BcspRequest* buffer = PopOrWait(u, u.receiveLists[wire::Channel(packet->header)]);
    if (buffer == nullptr) return;
    const uint16_t length = wire::Length(packet->header);
    const uint16_t copied = buffer->length < length ? buffer->length : length;
    if (copied != 0) std::memcpy(buffer->data, packet->payload, copied);
    Pop(u.delivery);
    buffer->length = copied;
    Complete(u, buffer, copied < length ? kBcspTruncated : kBcspDone);
    ReleasePacket(u, packet, kReceive);
}

}  // namespace bcsp
