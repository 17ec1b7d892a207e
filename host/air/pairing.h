// Simulated pairing: both handhelds must be given the same PIN. Neither
// side sends the PIN, and neither sends anything that depends on it before
// the other has committed: the requester proves the PIN first, over a fresh
// nonce of the responder's, and the responder answers with its own proof
// only once that proof held. A requester without the PIN so learns nothing
// to test guesses against offline, and each guess costs it one of the
// attempts the responder answers (pairing_guard.h).
//
//   requester -> responder  Hello(pair), PairStart(nonce I, 16 bytes)
//   responder -> requester  PairChallenge(nonce R, 16 bytes)  or PairResult(refused | too many | bonded)
//   requester -> responder  PairConfirm(proof I)
//   responder -> requester  PairProof(proof R)                or PairResult(mismatch | too many)
// proof X  = HMAC-SHA-256(PIN, X | requester | responder | nonce I | nonce R)
// link key = HKDF-SHA-256(PIN, salt nonce I | nonce R, info "K" | requester | responder), 16 bytes.
// The responder keeps the key once the requester's proof held, the
// requester once the responder's did.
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

// kUnreachable and kProtocol are the requester's own findings; the others
// are what a responder answers.
enum class PairStatus : uint8_t {
    kRefused = 0,
    kOk = 1,
    kMismatch = 2,
    kUnreachable = 3,
    kProtocol = 4,
    kTooMany = 5,
    kAlreadyBonded = 6,
};
const char* PairStatusText(PairStatus status);

// Asks this handheld's user for the PIN of a pairing another device started
// (nullopt: refused), within the time the device waits for it.
constexpr auto kPinPromptTime = std::chrono::milliseconds(corvex::kPinPromptMs);
using PinAsker = std::function<std::optional<std::string>(const CBdAddress& from)>;

struct PairExchange {
    CBdAddress initiator;
    CBdAddress responder;
    Nonce nonceI{};
    Nonce nonceR{};
};

Nonce RandomNonce();
// Role 'I' for the requester's proof, 'R' for the responder's.
Digest PairProof(char role, const std::string& pin, const PairExchange& exchange);
// Nullopt when libcrypto cannot derive it.
std::optional<LinkKey> DeriveLinkKey(const std::string& pin, const PairExchange& exchange);
// Compares without leaking where the first difference is.
bool SameDigest(const Digest& a, const Digest& b);

// Frame bodies.
Bytes EncodeNonce(const Nonce& nonce);  // PairStart, PairChallenge
bool DecodeNonce(const Bytes& body, Nonce* nonce);
Bytes EncodeProof(const Digest& proof);  // PairConfirm, PairProof
bool DecodeProof(const Bytes& body, Digest* proof);
Bytes EncodePairResult(PairStatus status);
// Only the statuses a responder answers.
bool DecodePairResult(const Bytes& body, PairStatus* status);

}  // namespace host::air
