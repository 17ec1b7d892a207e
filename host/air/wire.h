// The air's wire format between handhelds: length-prefixed frames on the
// control connection of a link and on the short SDP and pairing exchanges.
// Channel data never travels in frames: each RFCOMM channel has its own TCP
// connection whose bytes are exactly the channel's payload.
//
// A frame is: type u8, body length u32 little-endian, body. Bodies:
//   Hello        magic u32 'HAIR', version u8, purpose u8, sender address (6 bytes, HCI order)
//   Primitive    service type u8, primitive u8, the primitive's fields (Parlex layout)
//   OpenChannel  server channel u8, the TCP source port u16 of the channel's connection
//   SdpRequest   a Parlex CSdpService
//   SdpAnswer    result u32, error code u16, count u16, then count x (length u32, CSdpService)
//   Pair*        see pairing.h
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "parlex.h"
#include "corvex_air.h"

namespace host::air {

using Bytes = std::vector<uint8_t>;

enum class FrameType : uint8_t {
    kHello = 1,
    kPrimitive = 2,
    kOpenChannel = 3,
    kSdpRequest = 4,
    kSdpAnswer = 5,
    kPairStart = 6,
    kPairProof = 7,
    kPairConfirm = 8,
    kPairResult = 9,
    kPairChallenge = 10,
};
constexpr uint8_t kLastFrameType = 10;
constexpr size_t kFrameHeaderSize = 5;
// Large enough for a Test primitive's 64 KiB pattern and a few big SDP records.
constexpr uint32_t kMaxFrameBody = 128 * 1024;

struct Frame {
    FrameType type = FrameType::kHello;
    Bytes body;
};

Bytes EncodeFrame(FrameType type, const Bytes& body);

// Cuts a byte stream into frames. Any split of the stream gives the same
// frames; an unknown type or an oversized length fails the stream for good.
class FrameReader {
public:
    // False once the stream is known to be invalid.
    bool Feed(const uint8_t* data, size_t size);
    // Takes the next complete frame; false when none is complete.
    bool Next(Frame* frame);
    bool Failed() const { return failed_; }

private:
    Bytes buffer_;
    size_t start_ = 0;
    bool failed_ = false;
};

enum class Purpose : uint8_t { kLink = 1, kSdp = 2, kPair = 3 };
constexpr uint32_t kHelloMagic = 0x52494148;  // "HAIR"
constexpr uint8_t kWireVersion = 2;           // 2: the requester proves the PIN first

struct Hello {
    Purpose purpose = Purpose::kLink;
    CBdAddress from;
};
Bytes EncodeHello(const Hello& hello);
bool DecodeHello(const Bytes& body, Hello* hello);

// Only requests and responses that a stack hands to its link travel, and
// never Data (it has its own connection) or an establishment request (it
// travels as OpenChannel). Null for anything else or malformed fields.
Bytes EncodePrimitive(const CRfcCommand& primitive);
std::unique_ptr<CRfcCommand> DecodePrimitive(const Bytes& body);
// Whether a primitive of this service and kind may travel on a control connection.
bool TravelsOnControl(DWORD serviceType, DWORD primitive);

struct OpenChannel {
    BYTE channel = 0;
    uint16_t sourcePort = 0;
};
Bytes EncodeOpenChannel(const OpenChannel& open);
bool DecodeOpenChannel(const Bytes& body, OpenChannel* open);

Bytes EncodeSdpRequest(const CSdpService& request);
std::unique_ptr<CSdpService> DecodeSdpRequest(const Bytes& body);
Bytes EncodeSdpAnswer(const corvex::SdpAnswer& answer);
bool DecodeSdpAnswer(const Bytes& body, corvex::SdpAnswer* answer);

// Little-endian helpers shared by the codecs.
void PutU16(Bytes* out, uint16_t v);
void PutU32(Bytes* out, uint32_t v);
uint16_t GetU16(const uint8_t* p);
uint32_t GetU32(const uint8_t* p);

}  // namespace host::air
