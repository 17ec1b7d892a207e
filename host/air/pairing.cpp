/*
 * Computes the proofs and the link key of a PIN pairing and packs its messages into frame bodies.
 * Both results depend on the PIN, the two addresses and the two nonces, so two sides that hold the
 * same values reach the same proof and key without sending the PIN. The functions keep no state
 * between calls; the PairExchange passed in carries it all.
 */
#include "air/pairing.h"

#include <algorithm>
#include <cstring>

#include "posix/random_bytes.h"

namespace host::air {
namespace {

// Initiator first, then responder, on both sides; filling the exchange as "mine" and "theirs"
// instead would give each side different bytes.
Bytes Addresses(const PairExchange& exchange) {
    Bytes both;
    BYTE ab[BD_ADDR_BYTES];
    exchange.initiator.GetBytes(ab);
    both.insert(both.end(), ab, ab + BD_ADDR_BYTES);
    exchange.responder.GetBytes(ab);
    both.insert(both.end(), ab, ab + BD_ADDR_BYTES);
    return both;
}

Bytes Nonces(const PairExchange& exchange) {
    Bytes both(exchange.nonceI.begin(), exchange.nonceI.end());
    both.insert(both.end(), exchange.nonceR.begin(), exchange.nonceR.end());
    return both;
}

// The role byte in front makes the proofs of the two roles differ, so one side's proof does not
// pass as the other's.
Bytes Transcript(char role, const PairExchange& exchange) {
    Bytes message{static_cast<uint8_t>(role)};
    Bytes addresses = Addresses(exchange), nonces = Nonces(exchange);
    message.insert(message.end(), addresses.begin(), addresses.end());
    message.insert(message.end(), nonces.begin(), nonces.end());
    return message;
}

Bytes PinBytes(const std::string& pin) { return Bytes(pin.begin(), pin.end()); }

struct StatusText {
    PairStatus status;
    bool answered;  // a responder may send it
    const char* text;
};
// Serves both as the texts for the user and as the filter for what DecodePairResult accepts, so a
// new status needs a row here to be shown or received.
constexpr StatusText kStatuses[] = {
    {PairStatus::kRefused, true, "the other handheld is not ready to pair (no PIN given there)"},
    {PairStatus::kOk, false, "bonded"},  // a responder answers with its proof instead
    {PairStatus::kMismatch, true, "the PINs differ"},
    {PairStatus::kUnreachable, false, "the device cannot be reached"},
    {PairStatus::kProtocol, false, "the other side broke off the pairing"},
    {PairStatus::kTooMany, true, "the other handheld answers no pairing requests for now (too many wrong PINs)"},
    {PairStatus::kAlreadyBonded, true,
     "the other handheld is already bonded with this one (its owner unpairs it first, or pairs from its PIN prompt)"},
};

// Gives null for a value without a row, which can happen because DecodePairResult casts a raw byte
// to the enum.
const StatusText* Find(PairStatus status) {
    auto it = std::find_if(std::begin(kStatuses), std::end(kStatuses),
                           [&](const StatusText& s) { return s.status == status; });
    return it == std::end(kStatuses) ? nullptr : it;
}

}  // namespace

const char* PairStatusText(PairStatus status) {
    const StatusText* found = Find(status);
    return found ? found->text : "?";
}

Nonce RandomNonce() {
    Nonce nonce{};
    posix::RandomBytes(nonce.data(), nonce.size());
    return nonce;
}

Digest PairProof(char role, const std::string& pin, const PairExchange& exchange) {
    return HmacSha256(PinBytes(pin), Transcript(role, exchange));
}

std::optional<LinkKey> DeriveLinkKey(const std::string& pin, const PairExchange& exchange) {
    Bytes info{'K'};
    Bytes addresses = Addresses(exchange);
    info.insert(info.end(), addresses.begin(), addresses.end());
    LinkKey key{};
    if (!HkdfSha256(PinBytes(pin), Nonces(exchange), info, key.data(), key.size())) return std::nullopt;
    return key;
}

bool SameDigest(const Digest& a, const Digest& b) {
    uint8_t diff = 0;
    // Differences are gathered with no early exit, so the time taken does not show where two
    // digests part. A single 0x41 against 0x40 leaves bit 0x01 set to the end.
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<uint8_t>(a[i] ^ b[i]);
    return diff == 0;
}

Bytes EncodeNonce(const Nonce& nonce) { return Bytes(nonce.begin(), nonce.end()); }

bool DecodeNonce(const Bytes& body, Nonce* nonce) {
    if (body.size() != nonce->size()) return false;
    std::memcpy(nonce->data(), body.data(), nonce->size());
    return true;
}

Bytes EncodeProof(const Digest& proof) { return Bytes(proof.begin(), proof.end()); }

bool DecodeProof(const Bytes& body, Digest* proof) {
    // The length must match exactly before the copy; on failure the caller's digest stays as it
    // was.
    if (body.size() != proof->size()) return false;
    std::memcpy(proof->data(), body.data(), proof->size());
    return true;
}

Bytes EncodePairResult(PairStatus status) { return Bytes{static_cast<uint8_t>(status)}; }

bool DecodePairResult(const Bytes& body, PairStatus* status) {
    if (body.size() != 1) return false;
    const StatusText* found = Find(static_cast<PairStatus>(body[0]));
    // kOk is turned down here although it has a row, since success arrives as a proof and not as a
    // bare status byte.
    if (found == nullptr || !found->answered) return false;
    *status = found->status;
    return true;
}

}  // namespace host::air
