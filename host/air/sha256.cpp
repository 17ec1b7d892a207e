// SHA-256 and HMAC-SHA-256 from the machine's libcrypto.
#include "air/sha256.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace host::air {

Digest Sha256(const uint8_t* data, size_t size) {
    Digest digest{};
    unsigned int length = 0;
    EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

Digest HmacSha256(const std::vector<uint8_t>& key, const std::vector<uint8_t>& message) {
    Digest digest{};
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), message.data(), message.size(), digest.data(),
         &length);
    return digest;
}

}  // namespace host::air
