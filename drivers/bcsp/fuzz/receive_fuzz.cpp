// Fuzz target for the receive path: arbitrary bytes from the line into an
// engine whose link is up, with receive buffers posted as a host keeps them.
// The engine must neither crash nor lose track of a descriptor or a payload.
#include <cstdlib>
#include <cstring>

#include "bcsp_harness.h"

using namespace bcsp::testing;

namespace {

// SYNC RESPONSE and CONF RESPONSE as a radio sends them (no CRC).
constexpr uint8_t kSyncResp[] = {0xC0, 0x00, 0x41, 0x00, 0xBE, 0xAC, 0xAF, 0xEF, 0xEE, 0xC0};
constexpr uint8_t kConfResp[] = {0xC0, 0x00, 0x41, 0x00, 0xBE, 0xDE, 0xAD, 0xD0, 0xD0, 0xC0};

void Check(bool ok) {
    if (!ok) std::abort();
}

void Drain(TestEngine& e) {
    uint8_t sink[bcsp::kRingSize];
    BcspTakeTxBytes(e.get(), sink, BcspTxBytesAvailable(e.get()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Traffic traffic;
    EngineOptions options;
    options.config.sendCrc = data[0] & 1;
    TestEngine engine(options);
    // Channels as Uartlink opens them; buffers of the sizes its rings use.
    const struct {
        uint8_t channel;
        bool reliable;
        uint16_t size;
    } kChannels[] = {{2, true, 250}, {5, true, 340}, {6, true, 512}, {7, false, 2044}};
    for (const auto& c : kChannels) traffic.Post(engine.Open(c.channel, c.reliable), c.size, (data[0] & 2) == 0);
    uint32_t now = 0;
    BcspStep(engine.get(), now);
    BcspGiveRxBytes(engine.get(), kSyncResp, sizeof kSyncResp);
    BcspStep(engine.get(), now += 300);
    BcspGiveRxBytes(engine.get(), kConfResp, sizeof kConfResp);
    BcspStep(engine.get(), now);
    Check(BcspLinkEstablished(engine.get()));

    const size_t chunk = 1 + (data[0] >> 2);
    for (size_t at = 1; at < size;) {
        Drain(engine);
        const size_t n = std::min({chunk, size - at, size_t{BcspRxRoom(engine.get())}});
        if (n == 0) break;  // a full ring behind buffers nobody posts again: nothing can move
        BcspGiveRxBytes(engine.get(), data + at, static_cast<uint32_t>(n));
        at += n;
        BcspStep(engine.get(), now += 7);
        BcspStep(engine.get(), now);  // picks up buffers re-posted by completions
    }
    Drain(engine);
    engine.Shutdown();
    Check(engine.AllPacketsFreedOnce());
    Check(engine.env().liveAllocations() == 0);
    Check(traffic.EveryRequestCompletedOnce());
    return 0;
}
