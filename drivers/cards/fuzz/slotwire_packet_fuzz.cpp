// Fuzz target for what Slotwire takes from the card: packets of any service
// and length with any head, checked against their own length fields and
// queued in small byte rings (wrapping and filling), read back single and
// gathering with any buffer size. Every read must return whole packets that
// were queued, in order, and agree with their heads.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "byte_ring.h"
#include "tagged_alloc.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

struct Kind {
    const PacketShape* shape;
    ByteRing ring;
    std::deque<std::vector<BYTE>> queued;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Kind kinds[2];
    kinds[0].shape = &kEventShape;
    kinds[1].shape = &kAclShape;
    kinds[0].ring.Create(97, kEventShape);
    kinds[1].ring.Create(301, kAclShape);
    BYTE out[600];
    size_t at = 0;
    while (at + 2 <= size) {
        BYTE op = data[at];
        DWORD length = data[at + 1];
        at += 2;
        Kind& k = kinds[op & 1];
        if (op & 2) {
            // A packet from the card; only one that agrees with its head queues.
            if (length > size - at) length = static_cast<DWORD>(size - at);
            const BYTE* packet = data + at;
            at += length;
            if (PacketLength(*k.shape, packet, length) != 0 && k.ring.Put(packet, length, FALSE))
                k.queued.emplace_back(packet, packet + length);
        } else {
            DWORD copied = 0;
            RingRead result = k.ring.Take(out, length, op & 4, &copied);
            Check(result == RING_READ_OK || copied == 0);
            DWORD used = 0;
            while (used < copied) {
                Check(!k.queued.empty());
                const std::vector<BYTE>& expected = k.queued.front();
                Check(used + expected.size() <= copied);
                Check(std::memcmp(out + used, expected.data(), expected.size()) == 0);
                used += static_cast<DWORD>(expected.size());
                k.queued.pop_front();
            }
            Check(result != RING_READ_EMPTY || k.queued.empty());
        }
    }
    return 0;
}
