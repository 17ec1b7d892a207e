#include "air/pairing.h"

#include <cstring>

#include "posix/random_bytes.h"

namespace host::air {
namespace {

Bytes Transcript(char role, const PairExchange& exchange) {
    Bytes message{static_cast<uint8_t>(role)};
    BYTE ab[BD_ADDR_BYTES];
    exchange.initiator.GetBytes(ab);
    message.insert(message.end(), ab, ab + BD_ADDR_BYTES);
    exchange.responder.GetBytes(ab);
    message.insert(message.end(), ab, ab + BD_ADDR_BYTES);
    message.insert(message.end(), exchange.nonceI.begin(), exchange.nonceI.end());
    message.insert(message.end(), exchange.nonceR.begin(), exchange.nonceR.end());
    return message;
}

Bytes PinBytes(const std::string& pin) { return Bytes(pin.begin(), pin.end()); }

}  // namespace

const char* PairStatusText(PairStatus status) {
    switch (status) {
        case PairStatus::kOk:
            return "bonded";
        case PairStatus::kRefused:
            return "the other handheld is not ready to pair (no PIN given there)";
        case PairStatus::kMismatch:
            return "the PINs differ";
        case PairStatus::kUnreachable:
            return "the device cannot be reached";
        case PairStatus::kProtocol:
            return "the other side broke off the pairing";
    }
    return "?";
}

Nonce RandomNonce() {
    Nonce nonce{};
    posix::RandomBytes(nonce.data(), nonce.size());
    return nonce;
}

Digest PairProof(char role, const std::string& pin, const PairExchange& exchange) {
    return HmacSha256(PinBytes(pin), Transcript(role, exchange));
}

LinkKey DeriveLinkKey(const std::string& pin, const PairExchange& exchange) {
    Digest digest = HmacSha256(PinBytes(pin), Transcript('K', exchange));
    LinkKey key;
    std::memcpy(key.data(), digest.data(), key.size());
    return key;
}

bool SameDigest(const Digest& a, const Digest& b) {
    uint8_t diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<uint8_t>(a[i] ^ b[i]);
    return diff == 0;
}

Bytes EncodePairStart(const Nonce& nonceI) { return Bytes(nonceI.begin(), nonceI.end()); }

bool DecodePairStart(const Bytes& body, Nonce* nonceI) {
    if (body.size() != nonceI->size()) return false;
    std::memcpy(nonceI->data(), body.data(), nonceI->size());
    return true;
}

Bytes EncodePairProof(const Nonce& nonceR, const Digest& proof) {
    Bytes body(nonceR.begin(), nonceR.end());
    body.insert(body.end(), proof.begin(), proof.end());
    return body;
}

bool DecodePairProof(const Bytes& body, Nonce* nonceR, Digest* proof) {
    if (body.size() != nonceR->size() + proof->size()) return false;
    std::memcpy(nonceR->data(), body.data(), nonceR->size());
    std::memcpy(proof->data(), body.data() + nonceR->size(), proof->size());
    return true;
}

Bytes EncodePairConfirm(const Digest& proof) { return Bytes(proof.begin(), proof.end()); }

bool DecodePairConfirm(const Bytes& body, Digest* proof) {
    if (body.size() != proof->size()) return false;
    std::memcpy(proof->data(), body.data(), proof->size());
    return true;
}

Bytes EncodePairResult(PairStatus status) { return Bytes{static_cast<uint8_t>(status)}; }

bool DecodePairResult(const Bytes& body, PairStatus* status) {
    if (body.size() != 1 || body[0] > static_cast<uint8_t>(PairStatus::kMismatch)) return false;
    *status = static_cast<PairStatus>(body[0]);
    return true;
}

}  // namespace host::air
