// Bytes for a test to send across the air: each place differs from its
// neighbours, so a byte lost, doubled or moved shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host_testing {

// `size` bytes of a sequence that `seed` picks.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed = 1);

}  // namespace host_testing
