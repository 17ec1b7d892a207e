// SLIP framing: SlipSender encodes one packet at a time into the transmit
// ring, SLIPReceiver decodes the receive ring into pool packets. Both keep
// their position in the encoder and decoder state, so a wait for ring room or
// bytes resumes where it stopped.
#include <algorithm>
#include <bit>
#include <cstring>

#include "engine.h"
#include "wire.h"

namespace bcsp {

namespace {

constexpr uint32_t kIndexMask = kRingSize - 1;

void WriteRaw(_Uartlink& u, uint8_t byte) { RingWrite(u, u.tx, &byte, 1); }

bool IsSpecial(uint8_t b) { return b == wire::kSlipEnd || b == wire::kSlipEsc; }

// The top bit of each byte of `x` that is C0 or DB, exact up to and including
// the lowest such byte (a byte equal to the pattern's is a zero byte of their
// XOR; the borrow of the subtraction only marks bytes above it).
uint64_t SpecialBytes(uint64_t x) {
    constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    auto zeroBytes = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    return zeroBytes(x ^ (kOnes * wire::kSlipEnd)) | zeroBytes(x ^ (kOnes * wire::kSlipEsc));
}

// How many of the first `n` bytes at `src` come before a C0 or DB, looking
// at eight bytes at a time.
uint32_t PlainRun(const uint8_t* src, uint32_t n) {
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, src + i, sizeof x);
        if (const uint64_t special = SpecialBytes(x)) return i + static_cast<uint32_t>(std::countr_zero(special)) / 8;
    }
    while (i < n && !IsSpecial(src[i])) ++i;
    return i;
}

// Copies `n` bytes into the ring at `w`; short runs byte by byte, as a call
// costs more than they do.
void CopyIntoRing(ByteRing& ring, uint32_t w, const uint8_t* src, uint32_t n) {
    if (n < 16) {
        for (uint32_t i = 0; i < n; ++i) ring.data[(w + i) & kIndexMask] = src[i];
        return;
    }
    const uint32_t first = std::min(n, kRingSize - w);
    std::memcpy(ring.data + w, src, first);
    std::memcpy(ring.data, src + first, n - first);
}

// Escapes the encoder's source into the transmit ring; false when it had to
// wait for room. Each source byte is taken while two bytes are free (an
// escape takes two), so a plain byte goes in while more than one is free:
// runs of plain bytes are copied whole, the CRC taken over them at once.
bool EncodeSource(_Uartlink& u, bool updateCrc) {
    Encoder& e = u.encoder;
    ByteRing& ring = u.tx;
    uint32_t w = ring.write;
    uint32_t count = ring.count;
    const uint8_t* src = e.source;
    uint32_t left = e.left;
    uint16_t crc = e.crc;
    while (left > 0 && kRingSize - count >= 2) {
        const uint32_t run = PlainRun(src, std::min(left, kRingSize - count - 1));
        if (run > 0) {
            if (updateCrc) crc = wire::CrcUpdateBlock(crc, src, run);
            CopyIntoRing(ring, w, src, run);
            w = (w + run) & kIndexMask;
            count += run;
            src += run;
            left -= run;
            // The run ended at a C0 or DB, or where the room did.
            if (left == 0 || kRingSize - count < 2 || !IsSpecial(*src)) continue;
        }
        const uint8_t b = *src++;
        --left;
        if (updateCrc) crc = wire::CrcUpdate(crc, b);
        ring.data[w] = wire::kSlipEsc;
        ring.data[(w + 1) & kIndexMask] = b == wire::kSlipEnd ? wire::kSlipEscEnd : wire::kSlipEscEsc;
        w = (w + 2) & kIndexMask;
        count += 2;
    }
    ring.write = w;
    ring.count = count;
    e.source = src;
    e.left = static_cast<uint16_t>(left);
    e.crc = crc;
    return left == 0 || WaitTxRoom(u, 2);
}

// Completes and releases an encoded packet that does not wait for an
// acknowledgement; reliable packets stay in the window.
void FinishEncoded(_Uartlink& u, BcspPacket* packet) {
    if (wire::IsReliable(packet->header)) {
        u.windowFrameEnd = u.txTaken + u.tx.count + 1;  // with the closing C0 still to come
        return;
    }
    if (packet->request != nullptr) {
        BcspRequest* request = packet->request;
        packet->request = nullptr;
        Complete(u, request, kBcspDone);
    }
    ReturnPacket(u, packet, kTransmit);
}

}  // namespace

void CutEncoding(_Uartlink& u) {
    u.encoding = nullptr;
    if (u.encoder.step == 0) {
        Signal(u, u.encoderFree);  // nothing written yet: no frame to close
    } else {
        u.encoder.step = 5;  // close the frame now; the peer discards it
    }
}

void SlipSender(_Uartlink& u) {
    if (!EncoderBusy(u)) {
        Wait(u, u.packetReady);
        return;
    }
    Encoder& e = u.encoder;
    for (;;) {
        if (!WaitTxRoom(u, 1)) return;
        switch (e.step) {
            case 0:
                WriteRaw(u, wire::kSlipEnd);
                wire::ToBytes(u.encoding->header, e.header);
                e.source = e.header;
                e.left = 4;
                e.crc = wire::kCrcInit;
                e.step = 1;
                break;
            case 1:
                if (!EncodeSource(u, true)) return;
                e.source = u.encoding->payload;
                e.left = wire::Length(u.encoding->header);
                e.step = 2;
                break;
            case 2:
                if (!EncodeSource(u, wire::HasCrc(u.encoding->header))) return;
                if (wire::HasCrc(u.encoding->header)) {
                    const uint16_t crc = wire::BitReverse16(e.crc);
                    e.crcBytes[0] = static_cast<uint8_t>(crc >> 8);
                    e.crcBytes[1] = static_cast<uint8_t>(crc);
                    e.source = e.crcBytes;
                    e.left = 2;
                    e.step = 3;
                } else {
                    e.step = 4;
                }
                break;
            case 3:
                if (!EncodeSource(u, false)) return;
                e.step = 4;
                break;
            case 4: {
                // The frame's bytes are written; only its closing C0 is left.
                BcspPacket* packet = u.encoding;
                u.encoding = nullptr;
                e.step = 5;
                FinishEncoded(u, packet);
                break;
            }
            default:
                WriteRaw(u, wire::kSlipEnd);
                e.step = 0;
                Signal(u, u.encoderFree);
                return;
        }
    }
}

namespace {

// kRestart: a C0 ended the packet early. Senders abandon a frame by starting
// the next one, so that C0 opens a frame rather than being hunted past.
enum class ReadResult { kDone, kWait, kBroken, kRestart };

// Reads the decoder's remaining `left` bytes, unescaping, into its
// destination. A byte is consumed only when it is complete, so a wait resumes
// cleanly; a bad escape breaks the packet, a C0 (bare or right after the
// escape byte) restarts it.
ReadResult ReadUnescaped(_Uartlink& u, bool updateCrc) {
    Decoder& d = u.decoder;
    ByteRing& ring = u.rx;
    uint32_t r = (ring.write - ring.count) & kIndexMask;
    uint32_t count = ring.count;
    uint8_t* dst = d.destination;
    uint16_t left = d.left;
    uint16_t crc = d.crc;
    ReadResult result = ReadResult::kDone;
    while (left > 0) {
        if (count == 0) {
            result = ReadResult::kWait;
            break;
        }
        uint8_t b = ring.data[r];
        if (b == wire::kSlipEnd) {
            r = (r + 1) & kIndexMask;
            --count;
            result = ReadResult::kRestart;
            break;
        }
        if (b == wire::kSlipEsc) {
            if (count < 2) {
                result = ReadResult::kWait;
                break;
            }
            const uint8_t n = ring.data[(r + 1) & kIndexMask];
            r = (r + 2) & kIndexMask;
            count -= 2;
            if (n == wire::kSlipEscEnd) {
                b = wire::kSlipEnd;
            } else if (n == wire::kSlipEscEsc) {
                b = wire::kSlipEsc;
            } else {
                result = n == wire::kSlipEnd ? ReadResult::kRestart : ReadResult::kBroken;
                break;
            }
        } else {
            r = (r + 1) & kIndexMask;
            --count;
        }
        *dst++ = b;
        --left;
        if (updateCrc) crc = wire::CrcUpdate(crc, b);
    }
    const uint32_t consumed = ring.count - count;
    RingRead(u, ring, nullptr, consumed);
    d.destination = dst;
    d.left = left;
    d.crc = crc;
    if (result == ReadResult::kWait) WaitRxBytes(u, count + 1);
    return result;
}

void DropPacket(_Uartlink& u) {
    Decoder& d = u.decoder;
    if (d.packet != nullptr) {
        ReleasePacket(u, d.packet, kReceive);
        d.packet = nullptr;
    }
}

void Discard(_Uartlink& u) {
    DropPacket(u);
    u.decoder.step = 0;
}

// Step 1 from its first byte: a frame's C0 has just been taken.
void BeginFrame(Decoder& d) {
    d.destination = d.header;
    d.left = 4;
    d.crc = wire::kCrcInit;
    d.step = 1;
}

// A C0 ended the current frame before its end: drop what was read and read
// the bytes after that C0 as the next frame (an empty frame costs nothing).
void Restart(_Uartlink& u) {
    DropPacket(u);
    BeginFrame(u.decoder);
}

// Acts on a read that stopped early: a broken packet is discarded, a
// restarted one begins again. Returns the read's result.
ReadResult Settle(_Uartlink& u, ReadResult r) {
    if (r == ReadResult::kBroken) Discard(u);
    if (r == ReadResult::kRestart) Restart(u);
    return r;
}

// Step 0: drops bytes up to a C0 (a doubled C0 counts as one start).
bool Hunt(_Uartlink& u) {
    while (WaitRxBytes(u, 2)) {
        const uint8_t b = RingPeek(u.rx, 0);
        const uint8_t next = RingPeek(u.rx, 1);
        if (b != wire::kSlipEnd) {
            RingRead(u, u.rx, nullptr, 1);
            continue;
        }
        RingRead(u, u.rx, nullptr, next == wire::kSlipEnd ? 2 : 1);
        BeginFrame(u.decoder);
        return true;
    }
    return false;
}

}  // namespace

void SlipReceiver(_Uartlink& u) {
    Decoder& d = u.decoder;
    for (;;) {
        switch (d.step) {
            case 0:
                if (!Hunt(u)) return;
                break;
            case 1: {
                const ReadResult r = Settle(u, ReadUnescaped(u, true));
                if (r == ReadResult::kRestart) break;
                if (r != ReadResult::kDone) return;
                const uint32_t header = wire::FromBytes(d.header);
                if (!wire::ChecksumOk(header)) return Discard(u);
                bool allocFailed = false;
                BcspPacket* packet = TakePacket(u, kReceive, wire::Length(header), &allocFailed);
                if (packet == nullptr) {
                    if (allocFailed) Discard(u);  // as a line error: reliable data is sent again
                    return;
                }
                packet->header = header;
                d.packet = packet;
                d.destination = packet->payload;
                d.left = wire::Length(header);
                d.step = 2;
                break;
            }
            case 2: {
                const ReadResult r = Settle(u, ReadUnescaped(u, true));
                if (r == ReadResult::kRestart) break;
                if (r != ReadResult::kDone) return;
                if (wire::HasCrc(d.packet->header)) {
                    d.destination = d.crcBytes;
                    d.left = 2;
                    d.step = 3;
                } else {
                    d.step = 4;
                }
                break;
            }
            case 3: {
                const ReadResult r = Settle(u, ReadUnescaped(u, false));
                if (r == ReadResult::kRestart) break;
                if (r != ReadResult::kDone) return;
                const uint16_t crc = wire::BitReverse16(d.crc);
                if (d.crcBytes[0] != (crc >> 8) || d.crcBytes[1] != (crc & 0xFF)) return Discard(u);
                d.step = 4;
                break;
            }
            case 4: {
                if (!WaitRxBytes(u, 1)) return;
                const uint8_t b = RingPeek(u.rx, 0);
                RingRead(u, u.rx, nullptr, 1);
                if (b != wire::kSlipEnd) return Discard(u);
                d.step = 5;
                break;
            }
            default:
                // The closing C0 also opens the next frame, for senders that
                // share one C0 between frames or leave a frame without its end.
                Append(u, u.received, d.packet);
                d.packet = nullptr;
                BeginFrame(d);
                break;
        }
    }
}

}  // namespace bcsp
