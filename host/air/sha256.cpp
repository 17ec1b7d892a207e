// SHA-256, HMAC and HKDF from the machine's libcrypto.
#include "air/sha256.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <memory>

namespace host::air {

// One call hashes the whole buffer. SHA-256 yields 32 bytes, exactly what Digest holds.
Digest Sha256(const uint8_t* data, size_t size) {
    Digest digest{};
    unsigned int length = 0;
    EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

// The key comes first and the message second. Both are byte vectors, so swapping them still
// compiles but gives another code.
Digest HmacSha256(const std::vector<uint8_t>& key, const std::vector<uint8_t>& message) {
    Digest digest{};
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), message.data(), message.size(), digest.data(),
         &length);
    return digest;
}

bool HkdfSha256(const std::vector<uint8_t>& key, const std::vector<uint8_t>& salt, const std::vector<uint8_t>& info,
                uint8_t* out, size_t size) {
    // Both handles free themselves on each return path, the context before the algorithm it was
    // made from.
    std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), EVP_KDF_free);
    if (!kdf) return false;
    std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> context(EVP_KDF_CTX_new(kdf.get()), EVP_KDF_CTX_free);
    if (!context) return false;
    // A writable array, because the parameter builder takes a char*. The size 0 passed with it
    // makes libcrypto measure the string itself.
    char digest[] = "SHA256";
    // OSSL_PARAM wants non-const pointers; libcrypto only reads them.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<uint8_t*>(key.data()), key.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<uint8_t*>(salt.data()), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<uint8_t*>(info.data()), info.size()),
        OSSL_PARAM_construct_end(),
    };
    // With no mode given, HKDF runs extract and then expand. Expand yields at most 255 * 32 = 8160
    // bytes, so a larger size returns false.
    return EVP_KDF_derive(context.get(), out, size, params) == 1;
}

}  // namespace host::air
