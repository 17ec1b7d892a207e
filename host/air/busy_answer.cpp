/*
 * Gathers a client's first request across any number of reads and signals once when the length in
 * its header is reached; the body is counted, not kept.
 */
#include "air/busy_answer.h"

namespace host::air {

namespace {

constexpr size_t kHeaderSize = 3;              // opcode, packet length (big-endian)
constexpr uint8_t kServiceUnavailable = 0xD3;  // 0x53 with the final bit

}  // namespace

BusyAnswer::Step BusyAnswer::Take(const uint8_t* bytes, size_t size) {
    if (answered_) return Step::kMore;
    for (; size > 0 && seen_ < kHeaderSize; ++bytes, --size) header_[seen_++] = *bytes;
    if (seen_ < kHeaderSize) return Step::kMore;
    const size_t length = static_cast<size_t>(header_[1]) << 8 | header_[2];
    if (length < kHeaderSize) return Step::kGiveUp;
    // The loop above already counted the header bytes, so size is now the remainder.
    seen_ += size;
    if (seen_ < length) return Step::kMore;
    answered_ = true;
    return Step::kAnswer;
}

Bytes BusyAnswer::Answer() { return Bytes{kServiceUnavailable, 0x00, kHeaderSize}; }

}  // namespace host::air
