/*
 * Generates repeatable pseudo-random bytes: the same size and seed give the same data, so a
 * receiver can recompute what was sent.
 */
#include "host_testing/air_bytes.h"

namespace host_testing {

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> data(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& byte : data) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the low bits of a generator like this repeat after short
        // periods.
        byte = static_cast<uint8_t>(x >> 16);
    }
    return data;
}

}  // namespace host_testing
