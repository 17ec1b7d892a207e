// Fuzz target for Cfwire's receive path: arbitrary bytes from the card's
// UART, in chunks as interrupts would bring them, into the frame parser and
// its packet rings (small enough to wrap and fill), with reads in between.
// Every read must return a whole payload of a stored frame, never more than
// a frame holds, and the parser must never write outside its rings.
#include <cstdlib>
#include <cstring>

#include "cf_card_state.h"
#include "cf_uart.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

struct Rig {
    CfCardState card = {};
    CfCardContext context = {};
    Rig() {
        card.context = &context;
        CfByteRingInit(&card.receive);
        CfPacketRingCreate(&context.events, 1200);
        CfPacketRingCreate(&context.acl, 900);
        CfPacketRingCreate(&context.control, CF_CONTROL_RING_SIZE);
    }
    ~Rig() {
        CfPacketRingFree(&context.events);
        CfPacketRingFree(&context.acl);
        CfPacketRingFree(&context.control);
        CfByteRingDelete(&card.receive);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    Rig rig;
    // The first byte sets the chunk size, the second the read size.
    size_t chunk = 1 + data[0] % 64;
    DWORD read_size = 1 + data[1] * 2u;
    BYTE out[CF_FRAME_MAX_PAYLOAD * 8];
    for (size_t at = 2; at < size; at += chunk) {
        size_t n = size - at < chunk ? size - at : chunk;
        for (size_t i = 0; i < n; ++i) {
            rig.card.receive.data[rig.card.receive.write] = data[at + i];
            rig.card.receive.write = (rig.card.receive.write + 1) % CF_BYTE_RING_SIZE;
        }
        CfReceiveParser(&rig.card, FALSE);
        if (data[at] & 1) {
            DWORD got = CfReadPackets(&rig.context.events, data[at] & 2, out, read_size);
            Check(got <= read_size);
            if (!(data[at] & 2)) Check(got <= CF_FRAME_MAX_PAYLOAD);
        }
        if (data[at] & 4) Check(CfReadPackets(&rig.context.acl, FALSE, out, sizeof out) <= CF_FRAME_MAX_PAYLOAD);
        if (data[at] == 0xFF) CfReceiveParser(&rig.card, TRUE);  // an overrun
    }
    // Everything stored reads out (entries may be empty).
    for (CfPacketRing* ring : {&rig.context.events, &rig.context.acl}) {
        for (int n = 0; ring->read != ring->write; ++n) {
            Check(n < 1000);
            CfReadPackets(ring, FALSE, out, sizeof out);
        }
    }
    return 0;
}
