/*
 * Turns greetings, primitives, channel requests and SDP exchanges into bytes and back, with the
 * integers it writes itself stored low byte first. An encoded body is wrapped by EncodeFrame; on
 * the way in, bytes go to Feed, and Next is called until it returns false to get the complete
 * frames, whose bodies go to the decoders. FrameReader alone keeps state between calls. Decoders
 * report a malformed body by false or null.
 */
#include "air/wire.h"

#include <cstring>

#include "sarchive.h"

namespace host::air {
namespace {

constexpr size_t kHelloSize = 12;
constexpr size_t kOpenChannelSize = 3;
constexpr uint16_t kMaxSdpServices = 256;

// Serialises an object into bytes through a memory archive.
template <typename T>
bool Store(T& object, Bytes* out) {
    // One object can take at most kMaxFrameBody bytes here. The output grows only after Serialize
    // succeeds, so a failure leaves it as it was.
    Bytes buffer(kMaxFrameBody);
    SArchive ar(buffer.data(), ARC_MODE_STORE, static_cast<DWORD>(buffer.size()));
    if (object.Serialize(ar) != 0) return false;
    out->insert(out->end(), buffer.begin(), buffer.begin() + ar.GetLength());
    return true;
}

// Loads an object from exactly these bytes: trailing bytes are an error.
template <typename T>
bool Load(T& object, const uint8_t* data, size_t size) {
    SArchive ar(const_cast<uint8_t*>(data), ARC_MODE_LOAD, static_cast<DWORD>(size));
    return object.Serialize(ar) == 0 && ar.GetRemaining() == 0;
}

// Requests and responses that may cross a control connection, by service.
struct Travel {
    DWORD service;
    bool request;
    bool response;
};
// Each service appears once, so the first match decides. An establishment request is refused while
// its response passes, and data isn't listed at all.
constexpr Travel kTravels[] = {
    {RFC_SERVICE_CLOSE, true, false},
    {RFC_SERVICE_ESTABLISHMENT, false, true},
    {RFC_SERVICE_RELEASE, true, false},
    {RFC_SERVICE_SLEEP, true, false},
    {RFC_SERVICE_TEST, true, true},
    {RFC_SERVICE_PARAMETER_NEGOTIATION, true, true},
    {RFC_SERVICE_SERVICE_NEGOTIATION, true, true},
    {RFC_SERVICE_PORT_EMULATION, true, true},
    {RFC_SERVICE_FLOW, true, true},
    {RFC_SERVICE_CONTROL_PARAMETER, true, true},
    {RFC_SERVICE_LINE_STATUS, true, true},
};

}  // namespace

void PutU16(Bytes* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}
// Low half first, so 0x11223344 is stored as 44 33 22 11.
void PutU32(Bytes* out, uint32_t v) {
    PutU16(out, static_cast<uint16_t>(v));
    PutU16(out, static_cast<uint16_t>(v >> 16));
}
// Reads without a bounds check: the caller must know that two bytes are there.
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t GetU32(const uint8_t* p) { return GetU16(p) | (static_cast<uint32_t>(GetU16(p + 2)) << 16); }

Bytes EncodeFrame(FrameType type, const Bytes& body) {
    Bytes out;
    out.reserve(kFrameHeaderSize + body.size());
    out.push_back(static_cast<uint8_t>(type));
    PutU32(&out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Appends to what is left from earlier calls, since a frame may arrive in pieces. Once failed_ is
// set, neither Feed nor Next clears it: after a bad header the start of the next frame can't be
// found.
bool FrameReader::Feed(const uint8_t* data, size_t size) {
    if (failed_) return false;
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    buffer_.insert(buffer_.end(), data, data + size);
    // Check the header of the next frame as soon as it is in, so a flood of
    // garbage is refused before it is buffered.
    if (buffer_.size() - start_ >= kFrameHeaderSize) {
        uint8_t type = buffer_[start_];
        uint32_t length = GetU32(&buffer_[start_ + 1]);
        if (type == 0 || type > kLastFrameType || length > kMaxFrameBody) failed_ = true;
    }
    return !failed_;
}

bool FrameReader::Next(Frame* frame) {
    if (failed_) return false;
    size_t available = buffer_.size() - start_;
    if (available < kFrameHeaderSize) return false;
    uint8_t type = buffer_[start_];
    uint32_t length = GetU32(&buffer_[start_ + 1]);
    if (type == 0 || type > kLastFrameType || length > kMaxFrameBody) {
        failed_ = true;
        return false;
    }
    // An incomplete body isn't an error: with 10 bytes announced and 4 in, the bytes stay put and
    // a later call tries again.
    if (available < kFrameHeaderSize + length) return false;
    frame->type = static_cast<FrameType>(type);
    auto body = buffer_.begin() + static_cast<std::ptrdiff_t>(start_ + kFrameHeaderSize);
    frame->body.assign(body, body + length);
    start_ += kFrameHeaderSize + length;
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    } else if (start_ > 4096) {
        // Shifting the rest down only after more than 4096 consumed bytes spares a move for each
        // small frame, yet keeps bytes already read from piling up.
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    // The header of the frame after this one, if in, is checked at once too.
    if (buffer_.size() - start_ >= kFrameHeaderSize) {
        uint8_t nextType = buffer_[start_];
        uint32_t nextLength = GetU32(&buffer_[start_ + 1]);
        // The frame already copied out is still returned; the failure shows on the next call.
        if (nextType == 0 || nextType > kLastFrameType || nextLength > kMaxFrameBody) failed_ = true;
    }
    return true;
}

Bytes EncodeHello(const Hello& hello) {
    Bytes out;
    PutU32(&out, kHelloMagic);
    out.push_back(kWireVersion);
    out.push_back(static_cast<uint8_t>(hello.purpose));
    BYTE ab[BD_ADDR_BYTES];
    hello.from.GetBytes(ab);
    out.insert(out.end(), ab, ab + BD_ADDR_BYTES);
    return out;
}

bool DecodeHello(const Bytes& body, Hello* hello) {
    // The size test comes first, as the fixed offsets rely on it: magic 4, version 1, purpose 1
    // and address 6 make 12.
    if (body.size() != kHelloSize || GetU32(body.data()) != kHelloMagic || body[4] != kWireVersion) return false;
    uint8_t purpose = body[5];
    if (purpose < static_cast<uint8_t>(Purpose::kLink) || purpose > static_cast<uint8_t>(Purpose::kPair)) return false;
    hello->purpose = static_cast<Purpose>(purpose);
    hello->from.SetBytes(body.data() + 6);
    return true;
}

bool TravelsOnControl(DWORD serviceType, DWORD primitive) {
    for (const Travel& t : kTravels) {
        if (t.service != serviceType) continue;
        return (primitive == RFC_PRIMITIVE_REQUEST && t.request) || (primitive == RFC_PRIMITIVE_RESPONSE && t.response);
    }
    return false;
}

Bytes EncodePrimitive(const CRfcCommand& primitive) {
    // These two bytes go ahead of the serialised part because DecodePrimitive needs them to create
    // the right object before it can load it.
    Bytes out{static_cast<uint8_t>(primitive.GetServiceType()), static_cast<uint8_t>(primitive.GetPrimitive())};
    std::unique_ptr<CRfcCommand> copy(primitive.Clone());  // Serialize is not const
    if (!copy || !Store(*copy, &out)) return {};
    return out;
}

std::unique_ptr<CRfcCommand> DecodePrimitive(const Bytes& body) {
    // The table is checked before Create, so a service that may not cross is turned away without
    // building an object. The empty result of a failed encode is refused here too.
    if (body.size() < 2 || !TravelsOnControl(body[0], body[1])) return nullptr;
    std::unique_ptr<CRfcCommand> primitive(CRfcCommand::Create(body[0], body[1]));
    if (!primitive || !Load(*primitive, body.data() + 2, body.size() - 2)) return nullptr;
    return primitive;
}

Bytes EncodeOpenChannel(const OpenChannel& open) {
    Bytes out{open.channel};
    PutU16(&out, open.sourcePort);
    return out;
}

bool DecodeOpenChannel(const Bytes& body, OpenChannel* open) {
    if (body.size() != kOpenChannelSize) return false;
    open->channel = body[0];
    open->sourcePort = GetU16(body.data() + 1);
    // RFCOMM server channels run from 1 to 30. The fields are set before this check, so they count
    // only when it returns true.
    return open->channel >= 1 && open->channel <= 30 && open->sourcePort != 0;
}

Bytes EncodeSdpRequest(const CSdpService& request) {
    Bytes out;
    std::unique_ptr<CSdpService> copy(request.Clone());
    if (!copy || !Store(*copy, &out)) return {};
    return out;
}

std::unique_ptr<CSdpService> DecodeSdpRequest(const Bytes& body) {
    auto request = std::make_unique<CSdpService>();
    if (body.empty() || !Load(*request, body.data(), body.size())) return nullptr;
    return request;
}

Bytes EncodeSdpAnswer(const corvex::SdpAnswer& answer) {
    Bytes out;
    PutU32(&out, answer.result);
    PutU16(&out, answer.errorCode);
    // The count isn't known until the loop ends, so its place is held with 0 and filled in below.
    size_t countAt = out.size();
    PutU16(&out, 0);
    uint16_t count = 0;
    for (const auto& service : answer.services) {
        if (!service || count == kMaxSdpServices) continue;
        Bytes one;
        std::unique_ptr<CSdpService> copy(service->Clone());
        // A service that can't be stored is skipped without being counted, so the count matches
        // the entries written.
        if (!copy || !Store(*copy, &one)) continue;
        if (out.size() + 4 + one.size() > kMaxFrameBody) break;  // what fits in one answer
        PutU32(&out, static_cast<uint32_t>(one.size()));
        out.insert(out.end(), one.begin(), one.end());
        ++count;
    }
    out[countAt] = static_cast<uint8_t>(count);
    out[countAt + 1] = static_cast<uint8_t>(count >> 8);
    return out;
}

bool DecodeSdpAnswer(const Bytes& body, corvex::SdpAnswer* answer) {
    if (body.size() < 8) return false;
    // Built apart from the caller's answer, which stays untouched if a later entry is bad.
    corvex::SdpAnswer parsed;
    parsed.result = GetU32(body.data());
    parsed.errorCode = GetU16(body.data() + 4);
    uint16_t count = GetU16(body.data() + 6);
    if (count > kMaxSdpServices) return false;
    size_t at = 8;
    for (uint16_t i = 0; i < count; ++i) {
        // The offset never passes the end of the body, so this subtraction can't wrap around.
        if (body.size() - at < 4) return false;
        uint32_t length = GetU32(body.data() + at);
        at += 4;
        if (length == 0 || length > body.size() - at) return false;
        auto service = std::make_unique<CSdpService>();
        if (!Load(*service, body.data() + at, length)) return false;
        at += length;
        parsed.services.push_back(std::move(service));
    }
    if (at != body.size()) return false;
    *answer = std::move(parsed);
    return true;
}

}  // namespace host::air
