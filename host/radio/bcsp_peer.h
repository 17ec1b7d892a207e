// The radio's end of a BCSP line, written from the published protocol on its
// own (it shares no code with the system's engine, so each checks the
// other): SLIP framing, packet header and checksum, optional CRC, link
// establishment, a reliable channel with a window and go-back-N resend, and
// unreliable channels. Single-threaded: the radio model drives it with the
// bytes it reads and the time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace radio {

using Bytes = std::vector<uint8_t>;

namespace bcsp_wire {
// CRC-CCITT, least significant bit first (0x8408), initial 0xFFFF, over the
// header and payload; sent bit-reversed, most significant byte first.
uint16_t Crc(const uint8_t* data, size_t size, uint16_t crc = 0xFFFF);
uint16_t BitReverse16(uint16_t value);
// One packet as it goes on the line: C0, escaped header, payload and CRC, C0.
Bytes Frame(bool reliable, uint8_t seq, uint8_t ack, uint8_t channel, const Bytes& payload, bool crc);
}  // namespace bcsp_wire

class BcspPeer {
public:
    struct Config {
        uint32_t resend_ms = 250;
        uint32_t link_ms = 300;  // SYNC / CONF period
        uint8_t window = 4;
        bool send_crc = false;
    };
    struct Stats {
        uint64_t frames_in = 0, frames_out = 0;
        uint64_t bad_frames = 0;  // escape, checksum, length or CRC errors
        uint64_t resends = 0;
        uint64_t link_resets = 0;  // the host started over (SYNC while up)
        uint64_t dropped_in = 0, dropped_out = 0;
    };

    explicit BcspPeer(Config config);

    // Bytes from the line.
    void OnBytes(const uint8_t* data, size_t size, uint64_t now);
    // Runs the timers and sends what may go; returns when to call again.
    uint64_t Poll(uint64_t now);
    // The bytes to put on the line.
    Bytes TakeOutput();

    void SendReliable(uint8_t channel, Bytes payload);
    void SendUnreliable(uint8_t channel, Bytes payload);
    bool LinkUp() const { return state_ == kGarrulous; }
    const Stats& stats() const { return stats_; }

    // A packet for the application (channels 2 to 15), in order.
    std::function<void(uint8_t channel, Bytes payload)> on_packet;
    // Frame loss for tests: return true to lose this frame.
    std::function<bool()> lose_incoming;
    std::function<bool()> lose_outgoing;

private:
    enum State { kShy, kCurious, kGarrulous };
    struct Outgoing {
        uint8_t seq;
        uint8_t channel;
        Bytes payload;
    };

    void OnFrame(const Bytes& frame, uint64_t now);
    void OnLinkMessage(const Bytes& payload, uint64_t now);
    void Acknowledge(uint8_t ack, uint64_t now);
    void Emit(bool reliable, uint8_t seq, uint8_t channel, const Bytes& payload);
    void Restart();

    const Config config_;
    Stats stats_;
    State state_ = kShy;
    uint64_t link_deadline_ = 0;
    // Receiving.
    Bytes frame_;
    bool in_frame_ = false;
    bool escape_ = false;
    uint8_t rx_expected_ = 0;
    bool ack_needed_ = false;
    // Sending.
    uint8_t tx_seq_ = 0;
    std::deque<Outgoing> queued_;
    std::deque<Outgoing> unacked_;
    uint64_t resend_deadline_ = 0;
    Bytes output_;
};

}  // namespace radio
