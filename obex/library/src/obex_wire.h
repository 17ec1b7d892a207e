// OBEX wire definitions (IrOBEX 1.2): packet prefixes, header forms and the
// big-endian store and load helpers. No logic beyond the encodings.
#pragma once

#include <parcelink.h>

namespace obex {

// Every packet starts with its code byte and a 16-bit length counting the
// whole packet (IrOBEX 3.1).
constexpr WORD kPacketPrefix = 3;
// CONNECT adds version, flags and the maximum packet length (IrOBEX 3.3.1).
constexpr WORD kConnectPrefix = 7;
constexpr WORD kConnectFields = 4;
// A SETPATH request adds its flags and a constants byte (IrOBEX 3.3.6).
constexpr WORD kSetPathPrefix = 5;
constexpr WORD kSetPathFields = 2;
constexpr BYTE kObexVersion = 0x10;  // version 1.0

// The smallest maximum packet length a peer may announce (IrOBEX 3.3.1.4).
constexpr WORD kMinMaxPacket = 255;
// Header room before the peer's maximum is known: the minimum packet less
// its prefix.
constexpr WORD kDefaultHeaderRoom = kMinMaxPacket - kPacketPrefix;

// Header forms by the identifier's top two bits (IrOBEX 2.1).
constexpr BYTE kHeaderFormMask = 0xC0;
constexpr BYTE kFormUnicode = 0x00;  // 16-bit length, null-terminated UTF-16BE text
constexpr BYTE kFormBytes = 0x40;    // 16-bit length, byte sequence
constexpr BYTE kForm1Byte = 0x80;    // one value byte
constexpr BYTE kForm4Byte = 0xC0;    // four value bytes, big-endian
// A length-prefixed header's length field counts its three prefix bytes.
constexpr WORD kHeaderPrefix = 3;

constexpr BYTE HeaderForm(BYTE id) { return static_cast<BYTE>(id & kHeaderFormMask); }
constexpr bool IsLengthPrefixed(BYTE id) { return HeaderForm(id) == kFormUnicode || HeaderForm(id) == kFormBytes; }

// Bytes that follow the header id before any value: the length field for
// length-prefixed headers, else the whole value.
constexpr BYTE HeaderLengthClass(BYTE id) {
    switch (HeaderForm(id)) {
        case kForm1Byte:
            return 1;
        case kForm4Byte:
            return 4;
        default:
            return 2;
    }
}

constexpr BYTE WithoutFinal(BYTE code) { return static_cast<BYTE>(code & ~OBOP_FINAL); }
constexpr bool HasFinal(BYTE code) { return (code & OBOP_FINAL) != 0; }

inline void StoreBe16(BYTE* p, WORD v) {
    p[0] = static_cast<BYTE>(v >> 8);
    p[1] = static_cast<BYTE>(v);
}
inline void StoreBe32(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v >> 24);
    p[1] = static_cast<BYTE>(v >> 16);
    p[2] = static_cast<BYTE>(v >> 8);
    p[3] = static_cast<BYTE>(v);
}
inline WORD LoadBe16(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }
inline DWORD LoadBe32(const BYTE* p) {
    return (static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) | (static_cast<DWORD>(p[2]) << 8) | p[3];
}

}  // namespace obex
