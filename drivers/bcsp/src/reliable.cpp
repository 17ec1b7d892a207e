// The reliable sequenced channel: go-back-N with 3-bit sequence numbers and a
// window of (at most) four unacknowledged packets. SequenceSender fills the
// window, Receiver handles every received packet and the acknowledgement it
// carries, Resender sends the whole window again when the resend timer runs out.
#include "engine.h"
#include "wire.h"

namespace bcsp {

namespace {

uint8_t NextSlot(const Window& w, uint8_t slot) { return slot + 1 == w.size ? 0 : slot + 1; }

bool HasRoom(const Window& w) { return w.inWindow != w.size && w.toSend != w.size; }

void Insert(_Uartlink& u, BcspPacket* packet) {
    Window& w = u.window;
    w.slots[w.insert] = packet;
    w.insert = NextSlot(w, w.insert);
    ++w.toSend;
    ++w.inWindow;
    Signal(u, w.toSendWait);
}

void Rewind(_Uartlink& u) {
    Window& w = u.window;
    w.nextToSend = w.head;
    w.toSend = w.inWindow;
    if (w.toSend != 0) Signal(u, w.toSendWait);
}

// Releases the packets that `ack` (the next sequence number the peer expects)
// acknowledges. An acknowledgement outside the window (from head's sequence
// number up to the next one to send) names nothing this engine sent and is
// ignored: releasing on it would report unsent data as delivered.
bool ProcessAck(_Uartlink& u, uint8_t ack) {
    Window& w = u.window;
    const uint8_t headSeq = (u.txSeq - w.inWindow) & 7;
    if (((ack - headSeq) & 7) > w.inWindow) return false;
    u.lastAckRx = ack;
    while (w.inWindow > 0 && wire::Seq(w.slots[w.head]->header) != ack) {
        BcspPacket* packet = w.slots[w.head];
        w.slots[w.head] = nullptr;
        w.head = NextSlot(w, w.head);
        --w.inWindow;
        if (packet == u.encoding) CutEncoding(u);
        BcspRequest* request = packet->request;
        packet->request = nullptr;
        if (request != nullptr) Complete(u, request, kBcspDone);
        ReleasePacket(u, packet, kTransmit);
    }
    if (w.inWindow < w.toSend) {
        w.nextToSend = w.head;
        w.toSend = w.inWindow;
        Signal(u, w.roomWait);
    }
    Arm(u, u.resendTimer, u.config->resendTimeout);
    u.retries = 0;
    Signal(u, w.roomWait);
    return true;
}

// A bare acknowledgement is sent for every reliable packet received; one that
// repeats the number means the peer received a later packet than the oldest
// outstanding one, which was lost. Piggybacked acknowledgements are not
// trusted for this: a peer may follow one with a bare copy of the same number.
// After a resend, each later packet already sent still brings one repeat;
// only a repeat beyond those means the resent packet was lost too.
void MaybeResendAtOnce(_Uartlink& u) {
    Window& w = u.window;
    const uint8_t sent = w.inWindow - w.toSend;  // since the last rewind, oldest first
    if (!u.config->adaptiveResend || !u.lastAdvanceBare || sent == 0) return;
    if (u.repeatsExpected > 0) {
        --u.repeatsExpected;
        return;
    }
    // This repeat came from one of the sent packets after the oldest.
    u.repeatsExpected = sent >= 2 ? sent - 2 : 0;
    Rewind(u);
    Arm(u, u.resendTimer, u.config->resendTimeout);
}

bool IsPureAck(uint32_t h) { return wire::Seq(h) == 0 && wire::Channel(h) == 0 && wire::Length(h) == 0; }

}  // namespace

BcspPacket* NextToSend(_Uartlink& u) {
    Window& w = u.window;
    if (w.toSend == 0) {
        Wait(u, w.toSendWait);
        return nullptr;
    }
    BcspPacket* packet = w.slots[w.nextToSend];
    w.nextToSend = NextSlot(w, w.nextToSend);
    --w.toSend;
    Signal(u, w.roomWait);
    return packet;
}

void SequenceSender(_Uartlink& u) {
    Window& w = u.window;
    if (!HasRoom(w)) {
        Wait(u, w.roomWait);
        return;
    }
    BcspPacket* packet = PopOrWait(u, u.reliableTx);
    if (packet == nullptr) return;
    if (w.inWindow == 0) Arm(u, u.resendTimer, u.config->resendTimeout);
    packet->header = wire::WithSeq(packet->header, u.txSeq);
    u.txSeq = (u.txSeq + 1) & 7;
    Insert(u, packet);
}

void Receiver(_Uartlink& u) {
    BcspPacket* packet = PopOrWait(u, u.received);
    if (packet == nullptr) return;
    const uint32_t h = packet->header;
    if (wire::Ack(h) != u.lastAckRx) {
        if (ProcessAck(u, wire::Ack(h))) {
            u.repeatsExpected = 0;
            u.lastAdvanceBare = IsPureAck(h);
        }
    } else if (IsPureAck(h) && u.window.inWindow != 0) {
        MaybeResendAtOnce(u);
    }
    const uint8_t channel = wire::Channel(h);
    if (IsPureAck(h) || (!LinkUp(u) && channel != 1)) return ReleasePacket(u, packet, kReceive);
    // Packets for a channel nobody opened would wait for a buffer for ever and
    // hold up every later packet; they are sequenced and acknowledged, then dropped.
    const bool open = (ChannelFlags(u, channel) & kChannelOpen) != 0;
    if (!wire::IsReliable(h)) {
        if (channel == 1) return Append(u, u.linkReceived, packet);
        if (open) return Append(u, u.delivery, packet);
        return ReleasePacket(u, packet, kReceive);
    }
    const bool inSequence = wire::Seq(h) == u.rxSeq;
    if (inSequence) u.rxSeq = (u.rxSeq + 1) & 7;
    u.ackNeeded = 1;
    Signal(u, u.ackNeededWait);
    if (inSequence && open) return Append(u, u.delivery, packet);
    ReleasePacket(u, packet, kReceive);
}

// The newest window frame has not been taken from the transmit ring yet.
bool WindowStillQueued(const _Uartlink& u) {
    return u.config->adaptiveResend && static_cast<int32_t>(u.windowFrameEnd - u.txTaken) > 0;
}

void Resender(_Uartlink& u) {
    for (;;) {
        if (u.window.inWindow != 0) {
            if (!WindowStillQueued(u)) Rewind(u);
            ++u.retries;
            const uint32_t limit = u.config->retryLimit;
            if (limit != 0 && u.retries >= limit) {
                u.retries = 0;
                u.environment->linkFailure(u.environment->userData);
            }
        }
        if (ArmAndWait(u, u.resendTimer, u.config->resendTimeout)) return;
    }
}

}  // namespace bcsp
