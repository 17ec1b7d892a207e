// BCSP wire format: the 4-byte packet header kept as one little-endian word,
// its checksum, the CRC and the SLIP bytes (BlueCore Serial Protocol).
//
//   byte 0: bits 0-2 sequence, 3-5 acknowledgement, 6 CRC present, 7 reliable
//   byte 1: bits 0-3 channel, 4-7 payload length bits 0-3
//   byte 2: payload length bits 4-11
//   byte 3: checksum, NOT(byte 0 + byte 1 + byte 2) modulo 256
#pragma once

#include <cstdint>

namespace bcsp::wire {

constexpr uint8_t kSlipEnd = 0xC0;
constexpr uint8_t kSlipEsc = 0xDB;
constexpr uint8_t kSlipEscEnd = 0xDC;  // DB DC stands for C0
constexpr uint8_t kSlipEscEsc = 0xDD;  // DB DD stands for DB

constexpr uint32_t kCrcBit = 1u << 6;
constexpr uint32_t kReliableBit = 1u << 7;

constexpr uint8_t Seq(uint32_t h) { return h & 7; }
constexpr uint8_t Ack(uint32_t h) { return (h >> 3) & 7; }
constexpr bool HasCrc(uint32_t h) { return (h & kCrcBit) != 0; }
constexpr bool IsReliable(uint32_t h) { return (h & kReliableBit) != 0; }
constexpr uint8_t Channel(uint32_t h) { return (h >> 8) & 0xF; }
constexpr uint16_t Length(uint32_t h) { return (h >> 12) & 0xFFF; }  // bits 12-23 are contiguous

constexpr uint32_t WithSeq(uint32_t h, uint8_t v) { return (h & ~7u) | (v & 7u); }
constexpr uint32_t WithAck(uint32_t h, uint8_t v) { return (h & ~(7u << 3)) | ((v & 7u) << 3); }
constexpr uint32_t WithChannel(uint32_t h, uint8_t v) { return (h & ~(0xFu << 8)) | ((v & 0xFu) << 8); }
constexpr uint32_t WithLength(uint32_t h, uint16_t v) { return (h & ~(0xFFFu << 12)) | ((v & 0xFFFu) << 12); }

constexpr uint8_t ChecksumOf(uint32_t h) {
    return static_cast<uint8_t>(~((h & 0xFF) + ((h >> 8) & 0xFF) + ((h >> 16) & 0xFF)));
}
constexpr uint32_t WithChecksum(uint32_t h) { return (h & 0x00FFFFFFu) | (uint32_t{ChecksumOf(h)} << 24); }
constexpr bool ChecksumOk(uint32_t h) { return (h >> 24) == ChecksumOf(h); }

constexpr uint32_t FromBytes(const uint8_t b[4]) {
    return b[0] | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}
inline void ToBytes(uint32_t h, uint8_t b[4]) {
    b[0] = static_cast<uint8_t>(h);
    b[1] = static_cast<uint8_t>(h >> 8);
    b[2] = static_cast<uint8_t>(h >> 16);
    b[3] = static_cast<uint8_t>(h >> 24);
}

static_assert(WithChecksum(0x0000A591u) == 0xC900A591u, "seq 1, ack 2, reliable, channel 5, length 10");

// CRC-CCITT in its least-significant-bit-first form (polynomial 0x8408),
// initial value 0xFFFF, no final inversion, updated a nibble at a time.
constexpr uint16_t kCrcInit = 0xFFFF;

// Entry k is k * 0x1081: the CRC of the nibble k.
inline constexpr uint16_t kCrcNibbles[16] = {
    0x0000, 0x1081, 0x2102, 0x3183, 0x4204, 0x5285, 0x6306, 0x7387,
    0x8408, 0x9489, 0xA50A, 0xB58B, 0xC60C, 0xD68D, 0xE70E, 0xF78F,
};

constexpr uint16_t CrcUpdate(uint16_t crc, uint8_t byte) {
    const uint16_t c = kCrcNibbles[(crc ^ byte) & 0xF] ^ (crc >> 4);
    return kCrcNibbles[((byte >> 4) ^ c) & 0xF] ^ (c >> 4);
}

// The same CRC four bytes at a time ("slicing by four"): kCrcSlices[k][v] is
// what the byte v contributes when k more bytes follow it. The register is
// 16 bits wide, so after the first two bytes of a slice it is shifted out.
struct CrcSliceTables {
    uint16_t t[4][256];
};

constexpr CrcSliceTables MakeCrcSlices() {
    CrcSliceTables s{};
    for (unsigned v = 0; v < 256; ++v) s.t[0][v] = CrcUpdate(static_cast<uint16_t>(v), 0);
    for (int k = 1; k < 4; ++k)
        for (unsigned v = 0; v < 256; ++v) {
            const uint16_t prev = s.t[k - 1][v];
            s.t[k][v] = static_cast<uint16_t>((prev >> 8) ^ s.t[0][prev & 0xFF]);
        }
    return s;
}

inline constexpr CrcSliceTables kCrcSlices = MakeCrcSlices();

constexpr uint16_t CrcUpdateBlock(uint16_t crc, const uint8_t* data, uint32_t n) {
    const auto& t = kCrcSlices.t;
    for (; n >= 4; n -= 4, data += 4)
        crc = t[3][(crc ^ data[0]) & 0xFF] ^ t[2][((crc >> 8) ^ data[1]) & 0xFF] ^ t[1][data[2]] ^ t[0][data[3]];
    for (; n > 0; --n) crc = static_cast<uint16_t>((crc >> 8) ^ t[0][(crc ^ *data++) & 0xFF]);
    return crc;
}

// On the wire the CRC is bit-reversed and sent most significant byte first.
constexpr uint16_t BitReverse16(uint16_t v) {
    v = static_cast<uint16_t>(((v >> 1) & 0x5555) | ((v & 0x5555) << 1));
    v = static_cast<uint16_t>(((v >> 2) & 0x3333) | ((v & 0x3333) << 2));
    v = static_cast<uint16_t>(((v >> 4) & 0x0F0F) | ((v & 0x0F0F) << 4));
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}

constexpr uint16_t CrcOf(const char* text) {
    uint16_t crc = kCrcInit;
    while (*text != 0) crc = CrcUpdate(crc, static_cast<uint8_t>(*text++));
    return crc;
}
static_assert(CrcOf("123456789") == 0x6F91 && BitReverse16(0x6F91) == 0x89F6, "sent as 89 F6");

constexpr uint16_t CrcBlockOf(const char* text, uint32_t n) {
    uint8_t bytes[16] = {};
    for (uint32_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(text[i]);
    return CrcUpdateBlock(kCrcInit, bytes, n);
}
static_assert(CrcBlockOf("123456789", 9) == 0x6F91, "four at a time agrees with a nibble at a time");

}  // namespace bcsp::wire
