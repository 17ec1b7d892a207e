// Simulated pairing: both handhelds must be given the same PIN. Neither
// side sends the PIN; each proves it knows it, and both derive the same
// link key from it and the exchange.
//
//   initiator -> responder  Hello(pair), PairStart(nonce I, 16 bytes)
//   responder -> initiator  PairProof(nonce R, proof R)   or PairResult(refused)
//   initiator -> responder  PairConfirm(proof I)          or PairResult(mismatch)
//   responder -> initiator  PairResult(ok | mismatch)
// proof X = HMAC-SHA-256(PIN, X | initiator | responder | nonce I | nonce R),
// link key = the first 16 bytes of HMAC-SHA-256(PIN, "K" | the same).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "air/settings.h"
#include "air/sha256.h"
#include "air/wire.h"

namespace host::air {

using Nonce = std::array<uint8_t, 16>;

enum class PairStatus : uint8_t { kRefused = 0, kOk = 1, kMismatch = 2, kUnreachable = 3, kProtocol = 4 };
const char* PairStatusText(PairStatus status);

// Asks this handheld's user for the PIN of a pairing another device started
// (nullopt: refused), within the time the device waits for it.
constexpr auto kPinPromptTime = std::chrono::seconds(30);
using PinAsker = std::function<std::optional<std::string>(const CBdAddress& from)>;

struct PairExchange {
    CBdAddress initiator;
    CBdAddress responder;
    Nonce nonceI{};
    Nonce nonceR{};
};

Nonce RandomNonce();
Digest PairProof(char role, const std::string& pin, const PairExchange& exchange);
LinkKey DeriveLinkKey(const std::string& pin, const PairExchange& exchange);
// Compares without leaking where the first difference is.
bool SameDigest(const Digest& a, const Digest& b);

// Frame bodies.
Bytes EncodePairStart(const Nonce& nonceI);
bool DecodePairStart(const Bytes& body, Nonce* nonceI);
Bytes EncodePairProof(const Nonce& nonceR, const Digest& proof);
bool DecodePairProof(const Bytes& body, Nonce* nonceR, Digest* proof);
Bytes EncodePairConfirm(const Digest& proof);
bool DecodePairConfirm(const Bytes& body, Digest* proof);
Bytes EncodePairResult(PairStatus status);
bool DecodePairResult(const Bytes& body, PairStatus* status);

}  // namespace host::air
