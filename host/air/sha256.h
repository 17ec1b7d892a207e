// SHA-256, HMAC-SHA-256 and HKDF-SHA-256 (FIPS 180-4, RFC 2104, RFC 5869,
// from libcrypto), for the simulated pairing's proofs and link keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host::air {

using Digest = std::array<uint8_t, 32>;

Digest Sha256(const uint8_t* data, size_t size);
Digest HmacSha256(const std::vector<uint8_t>& key, const std::vector<uint8_t>& message);
// Fills out[0..size) from the input key material; false when libcrypto fails.
bool HkdfSha256(const std::vector<uint8_t>& key, const std::vector<uint8_t>& salt, const std::vector<uint8_t>& info,
                uint8_t* out, size_t size);

}  // namespace host::air
