// HCI packets as the card models carry them: bare bytes and what they are.
// Shared by the card models and the test hooks (host_testing/card_rig.h).
#pragma once

#include <cstdint>
#include <vector>

namespace host::cards {

using Bytes = std::vector<uint8_t>;

// The values of the serial HCI packet indicators; the SDIO Type-A service
// ids are the same numbers.
enum class HciType : uint8_t { kCommand = 1, kAcl = 2, kSco = 3, kEvent = 4 };

}  // namespace host::cards
