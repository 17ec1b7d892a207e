/*
 * Runs one end of a BCSP link on bytes and times handed in by the caller. OnBytes unescapes the
 * line into frames, and OnFrame checks them, then passes them to link establishment or on_packet.
 * Poll sends link messages, resends and queued packets. Outgoing frames go through Emit into
 * output_, where they wait for TakeOutput. Receiving a reliable packet only sets ack_needed_, so
 * Poll has to run after OnBytes for the acknowledgement to leave when no other packet carries it.
 */
#include "radio/bcsp_peer.h"

#include <algorithm>
#include <array>

namespace radio {
namespace {

constexpr uint8_t kEnd = 0xC0;
constexpr uint8_t kEsc = 0xDB;
constexpr uint8_t kEscEnd = 0xDC;
constexpr uint8_t kEscEsc = 0xDD;
constexpr uint8_t kAckChannel = 0;
constexpr uint8_t kLinkChannel = 1;
constexpr size_t kMaxPayload = 4095;

// Link establishment messages (unreliable, channel 1).
constexpr std::array<uint8_t, 4> kSync = {0xDA, 0xDC, 0xED, 0xED};
constexpr std::array<uint8_t, 4> kSyncResp = {0xAC, 0xAF, 0xEF, 0xEE};
constexpr std::array<uint8_t, 4> kConf = {0xAD, 0xEF, 0xAC, 0xED};
constexpr std::array<uint8_t, 4> kConfResp = {0xDE, 0xAD, 0xD0, 0xD0};

Bytes Of(const std::array<uint8_t, 4>& m) { return Bytes(m.begin(), m.end()); }
bool Is(const Bytes& payload, const std::array<uint8_t, 4>& m) {
    return payload.size() == 4 && std::equal(m.begin(), m.end(), payload.begin());
}

// Keeps a raw C0 unique to frame boundaries: C0 goes out as DB DC, and DB as DB DD.
void PutEscaped(Bytes& out, uint8_t b) {
    if (b == kEnd) {
        out.push_back(kEsc);
        out.push_back(kEscEnd);
    } else if (b == kEsc) {
        out.push_back(kEsc);
        out.push_back(kEscEsc);
    } else {
        out.push_back(b);
    }
}

}  // namespace

namespace bcsp_wire {

// The `crc` argument lets a sum continue: Frame feeds the header's result into the payload's,
// which equals one pass over both.
uint16_t Crc(const uint8_t* data, size_t size, uint16_t crc) {
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
    }
    return crc;
}

uint16_t BitReverse16(uint16_t value) {
    uint16_t out = 0;
    for (int i = 0; i < 16; ++i)
        if (value & (1u << i)) out |= static_cast<uint16_t>(1u << (15 - i));
    return out;
}

Bytes Frame(bool reliable, uint8_t seq, uint8_t ack, uint8_t channel, const Bytes& payload, bool crc) {
    uint8_t h[4];
    // Sequence 3, acknowledgement 5, reliable and without CRC gives 0x03 | 0x28 | 0x80 = 0xAB.
    h[0] = static_cast<uint8_t>((seq & 7) | ((ack & 7) << 3) | (crc ? 0x40 : 0) | (reliable ? 0x80 : 0));
    // The length takes 12 bits, the low four here and the rest in h[2]: 300 (0x12C) puts C in this
    // high nibble and 0x12 in h[2].
    h[1] = static_cast<uint8_t>((channel & 0x0F) | ((payload.size() & 0x0F) << 4));
    h[2] = static_cast<uint8_t>(payload.size() >> 4);
    // Makes the four header bytes add up to 0xFF modulo 256, which OnFrame checks.
    h[3] = static_cast<uint8_t>(~(h[0] + h[1] + h[2]));
    Bytes out;
    out.reserve(payload.size() + 16);
    out.push_back(kEnd);
    for (uint8_t b : h) PutEscaped(out, b);
    for (uint8_t b : payload) PutEscaped(out, b);
    if (crc) {
        // The CRC covers the bytes before escaping, as the receiver checks them after unescaping.
        uint16_t c = Crc(h, 4);
        c = BitReverse16(Crc(payload.data(), payload.size(), c));
        PutEscaped(out, static_cast<uint8_t>(c >> 8));
        PutEscaped(out, static_cast<uint8_t>(c & 0xFF));
    }
    out.push_back(kEnd);
    return out;
}

}  // namespace bcsp_wire

BcspPeer::BcspPeer(Config config) : config_(config) {}

void BcspPeer::OnBytes(const uint8_t* data, size_t size, uint64_t now) {
    for (size_t i = 0; i < size; ++i) {
        uint8_t b = data[i];
        if (b == kEnd) {
            // Ends the frame being read (if any) and starts the next one.
            if (in_frame_ && !frame_.empty()) {
                // An escape with nothing after it means the frame was cut short.
                if (escape_) {
                    ++stats_.bad_frames;
                } else {
                    OnFrame(frame_, now);
                }
            }
            frame_.clear();
            in_frame_ = true;
            escape_ = false;
            continue;
        }
        // Bytes ahead of the first C0, or after a broken frame, belong to no frame.
        if (!in_frame_) continue;
        if (escape_) {
            escape_ = false;
            if (b == kEscEnd) {
                frame_.push_back(kEnd);
            } else if (b == kEscEsc) {
                frame_.push_back(kEsc);
            } else {
                ++stats_.bad_frames;  // broken escape: hunt for the next frame
                frame_.clear();
                in_frame_ = false;
            }
        } else if (b == kEsc) {
            escape_ = true;
        } else if (frame_.size() < kMaxPayload + 6) {
            // The limit is the largest frame: 4 header bytes, 4095 of payload and 2 of CRC.
            frame_.push_back(b);
        } else {
            ++stats_.bad_frames;
            frame_.clear();
            in_frame_ = false;
        }
    }
}

void BcspPeer::OnFrame(const Bytes& f, uint64_t now) {
    if (f.size() < 4 || static_cast<uint8_t>(~(f[0] + f[1] + f[2])) != f[3]) {
        ++stats_.bad_frames;
        return;
    }
    const bool crc = f[0] & 0x40;
    const size_t length = (f[1] >> 4) | (size_t{f[2]} << 4);
    if (f.size() != 4 + length + (crc ? 2 : 0)) {
        ++stats_.bad_frames;
        return;
    }
    if (crc) {
        uint16_t c = bcsp_wire::BitReverse16(bcsp_wire::Crc(f.data(), 4 + length));
        if (f[4 + length] != (c >> 8) || f[5 + length] != (c & 0xFF)) {
            ++stats_.bad_frames;
            return;
        }
    }
    // Simulated loss comes after the checks, so a lost frame counts in dropped_in and not in
    // bad_frames or frames_in.
    if (lose_incoming && lose_incoming()) {
        ++stats_.dropped_in;
        return;
    }
    ++stats_.frames_in;
    const bool reliable = f[0] & 0x80;
    const uint8_t seq = f[0] & 7;
    const uint8_t ack = (f[0] >> 3) & 7;
    const uint8_t channel = f[1] & 0x0F;
    Bytes payload(f.begin() + 4, f.begin() + 4 + static_cast<std::ptrdiff_t>(length));

    if (!reliable && channel == kLinkChannel) {
        OnLinkMessage(payload, now);
        return;
    }
    if (state_ != kGarrulous) return;  // nothing but link establishment before the link is up
    // The acknowledgement counts even if the packet itself is then dropped as out of order.
    Acknowledge(ack, now);
    if (reliable) {
        // Set before the sequence check: a repeat may mean our acknowledgement was lost, and
        // without a new one the peer would keep resending.
        ack_needed_ = true;
        if (seq != rx_expected_) return;  // repeated or out of order: the ack asks for the right one
        rx_expected_ = (rx_expected_ + 1) & 7;
    } else if (channel == kAckChannel) {
        return;
    }
    if (on_packet) on_packet(channel, std::move(payload));
}

void BcspPeer::OnLinkMessage(const Bytes& payload, uint64_t now) {
    if (Is(payload, kSync)) {
        // A SYNC while the link is up: the host started over, so do we.
        if (state_ == kGarrulous) Restart();
        Emit(false, 0, kLinkChannel, Of(kSyncResp));
    } else if (Is(payload, kSyncResp) && state_ == kShy) {
        state_ = kCurious;
        Emit(false, 0, kLinkChannel, Of(kConf));
        link_deadline_ = now + config_.link_ms;
    } else if (Is(payload, kConf) && state_ != kShy) {
        // Answered while the link is up too, since the peer repeats CONF if the earlier response
        // was lost.
        Emit(false, 0, kLinkChannel, Of(kConfResp));
    } else if (Is(payload, kConfResp) && state_ == kCurious) {
        state_ = kGarrulous;
    }
}

// Drops queued packets as well as unacknowledged ones, and numbering restarts at 0 on both sides.
// The zero deadline makes the next Poll send a SYNC at once.
void BcspPeer::Restart() {
    ++stats_.link_resets;
    state_ = kShy;
    rx_expected_ = 0;
    tx_seq_ = 0;
    ack_needed_ = false;
    queued_.clear();
    unacked_.clear();
    link_deadline_ = 0;
}

// `ack` names the next packet the peer expects, so the distance from the oldest one held is the
// number received. With 6, 7 and 0 held, ack 1 gives (1 - 6) & 7 = 3 and clears them all. Zero
// brings nothing new, and a distance beyond what is held is ignored.
void BcspPeer::Acknowledge(uint8_t ack, uint64_t now) {
    if (unacked_.empty()) return;
    size_t acknowledged = (ack - unacked_.front().seq) & 7;
    if (acknowledged == 0 || acknowledged > unacked_.size()) return;
    unacked_.erase(unacked_.begin(), unacked_.begin() + static_cast<std::ptrdiff_t>(acknowledged));
    resend_deadline_ = now + config_.resend_ms;
}

void BcspPeer::Emit(bool reliable, uint8_t seq, uint8_t channel, const Bytes& payload) {
    // Cleared even if the frame is then lost; the peer's resend sets it again.
    if (state_ == kGarrulous) ack_needed_ = false;  // every packet carries the acknowledgement
    if (lose_outgoing && lose_outgoing()) {
        ++stats_.dropped_out;
        return;
    }
    ++stats_.frames_out;
    // The acknowledgement is filled in at sending time, so a resent packet carries the current
    // one.
    Bytes frame = bcsp_wire::Frame(reliable, seq, rx_expected_, channel, payload, config_.send_crc);
    output_.insert(output_.end(), frame.begin(), frame.end());
}

uint64_t BcspPeer::Poll(uint64_t now) {
    // With no timer pending, the caller is asked back after 10000 time units.
    uint64_t next = now + 10000;
    if (state_ != kGarrulous) {
        if (now >= link_deadline_) {
            Emit(false, 0, kLinkChannel, Of(state_ == kShy ? kSync : kConf));
            link_deadline_ = now + config_.link_ms;
        }
        return std::min(next, link_deadline_);
    }
    // Resend the whole window from its oldest packet when the timer ran out.
    if (!unacked_.empty() && now >= resend_deadline_) {
        // The receiver drops whatever follows a gap, so the later packets must go again too, in
        // their original order.
        for (const Outgoing& o : unacked_) {
            Emit(true, o.seq, o.channel, o.payload);
            ++stats_.resends;
        }
        resend_deadline_ = now + config_.resend_ms;
    }
    // The window must not exceed 7: three-bit numbers cannot tell eight packets acknowledged from
    // none.
    while (!queued_.empty() && unacked_.size() < config_.window) {
        Outgoing o = std::move(queued_.front());
        queued_.pop_front();
        o.seq = tx_seq_;
        tx_seq_ = (tx_seq_ + 1) & 7;
        // The timer follows the oldest packet, so adding to a window already in use does not
        // postpone it.
        if (unacked_.empty()) resend_deadline_ = now + config_.resend_ms;
        Emit(true, o.seq, o.channel, o.payload);
        unacked_.push_back(std::move(o));
    }
    // Nothing else carried the acknowledgement: a bare one does.
    if (ack_needed_) Emit(false, 0, kAckChannel, {});
    if (!unacked_.empty()) next = std::min(next, resend_deadline_);
    return next;
}

Bytes BcspPeer::TakeOutput() {
    Bytes out;
    out.swap(output_);
    return out;
}

// Accepted before the link is up; the packet waits for Poll, which also replaces the placeholder
// sequence number 0. Oversized payloads are dropped silently.
void BcspPeer::SendReliable(uint8_t channel, Bytes payload) {
    if (payload.size() > kMaxPayload) return;
    queued_.push_back({0, channel, std::move(payload)});
}

// Goes to the output at once, so it can overtake queued reliable packets; while the link is down
// it is dropped.
void BcspPeer::SendUnreliable(uint8_t channel, Bytes payload) {
    if (payload.size() > kMaxPayload || state_ != kGarrulous) return;
    Emit(false, 0, channel, payload);
}

}  // namespace radio
