// BCSP engine benchmarks.
//
// Goodput: two engines over simulated serial lines (10 bits per byte) with a
// driven clock carry reliable 1021-byte payloads (ACL-sized, zero-copy, CRC
// on) from a to b. Reported as a fraction of the line's raw byte rate, next
// to the best that the framing allows (delimiters, header, CRC and escapes of
// the actual bytes; the window of 4 never limits here, as acknowledgements
// return within a frame time) and their ratio.
//
// With abandoned frames: the same stream, the sender abandoning a share of
// its frames part-way and starting them again (see BM_GoodputAbandoned).
//
// CPU: the same stream with the line not a limit (rings copied directly),
// reported as nanoseconds per payload byte for both engines together, and
// for each side alone: the sender (its submits, steps, and the bytes taken
// from it and given back to it) and the receiver.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "bcsp_harness.h"

using namespace bcsp::testing;

namespace {

constexpr uint16_t kPayload = 1021;
constexpr uint8_t kAclChannel = 6;

EngineOptions Options(bool adaptive = false) {
    EngineOptions options;
    options.config.sendCrc = 1;
    options.config.adaptiveResend = adaptive;
    return options;
}

// Wire bytes of one frame of `payload`: delimiters, header, CRC, escapes.
double FrameBytes(const std::vector<uint8_t>& payload) {
    const auto escapes =
        std::count_if(payload.begin(), payload.end(), [](uint8_t b) { return b == 0xC0 || b == 0xDB; });
    // Header and CRC bytes vary with sequence numbers: 6 bytes at the average escape rate.
    return 2.0 + 4.0 + 2.0 + static_cast<double>(payload.size() + escapes) + 6.0 * 2.0 / 256.0;
}

// Keeps `inFlight` sends queued on a until `total` have been submitted.
struct Stream {
    Stream(EnginePair& pair, BcspChannel channel, uint32_t total, uint32_t inFlight)
        : pair(pair), channel(channel), total(total) {
        pair.trafficA().onSendComplete = [this](Tracked&) { Next(); };
        for (uint32_t i = 0; i < inFlight; ++i) Next();
    }
    void Next() {
        if (submitted < total) pair.trafficA().Send(channel, Payload(submitted++, kPayload));
    }
    EnginePair& pair;
    BcspChannel channel;
    uint32_t total;
    uint32_t submitted = 0;
};

struct GoodputResult {
    double goodput = 0;  // payload bytes per line byte time
    double limit = 0;    // the framing's best
    double lineBytesPerPacket = 0;
    double abandonedShare = 0;  // of the frames from a to b
};

// Streams `packets` from a to b over lines with `faults` and measures what b delivers.
GoodputResult MeasureGoodput(benchmark::State& state, uint32_t baud, Faults faults, uint32_t packets, bool adaptive) {
    GoodputResult result;
    EnginePair pair(Options(adaptive), Options(adaptive), baud, faults, 42);
    const BcspChannel a = pair.a().Open(kAclChannel, true);
    const BcspChannel b = pair.b().Open(kAclChannel, true);
    pair.trafficB().keepReceived = false;
    for (int i = 0; i < 4; ++i) pair.trafficB().Post(b, kPayload, true);
    if (!pair.RunUntil([&] { return pair.LinkUp(); }, 60000)) state.SkipWithError("no link");
    const uint64_t start = pair.elapsedNanos();
    const uint64_t carriedBefore = pair.lineAB().bytesCarried;
    const uint64_t framesBefore = pair.lineAB().framesCarried;
    const uint64_t abandonedBefore = pair.lineAB().framesAbandoned;
    Stream stream(pair, a, packets, 8);
    const uint64_t goal = uint64_t{packets} * kPayload;
    if (!pair.RunUntil([&] { return pair.trafficB().bytesReceived >= goal; }, 3'600'000))
        state.SkipWithError("stalled");
    const double seconds = static_cast<double>(pair.elapsedNanos() - start) * 1e-9;
    const double lineBytesPerSecond = baud / 10.0;
    result.goodput = static_cast<double>(pair.trafficB().bytesReceived) / seconds / lineBytesPerSecond;
    double frameBytes = 0;
    for (uint32_t i = 0; i < packets; ++i) frameBytes += FrameBytes(Payload(i, kPayload));
    result.limit = kPayload / (frameBytes / packets);
    result.lineBytesPerPacket = static_cast<double>(pair.lineAB().bytesCarried - carriedBefore) / packets;
    const uint64_t frames = pair.lineAB().framesCarried - framesBefore;
    result.abandonedShare =
        frames == 0 ? 0 : static_cast<double>(pair.lineAB().framesAbandoned - abandonedBefore) / frames;
    return result;
}

void Report(benchmark::State& state, const GoodputResult& r) {
    state.counters["goodput"] = r.goodput;
    state.counters["framing_limit"] = r.limit;
    state.counters["of_limit"] = r.goodput / r.limit;
    state.counters["line_bytes_per_packet"] = r.lineBytesPerPacket;
}

void BM_Goodput(benchmark::State& state) {
    const uint32_t baud = static_cast<uint32_t>(state.range(0));
    const double errorRate = static_cast<double>(state.range(1)) * 1e-5;  // per byte, each direction
    const uint32_t packets = static_cast<uint32_t>(state.range(2));
    const bool adaptive = state.range(3) != 0;
    GoodputResult result;
    for (auto _ : state) result = MeasureGoodput(state, baud, Faults{.flipBit = errorRate}, packets, adaptive);
    Report(state, result);
}

// Rates 115200, 921600, 3000000 baud; errors 0 or 10 x 1e-5 = 1 in 10^4
// bytes; resends on the timer alone (the default) or adaptive.
void GoodputArgs(benchmark::internal::Benchmark* b) {
    for (int adaptive : {0, 1}) {
        b->Args({115200, 0, 300, adaptive})->Args({921600, 0, 1000, adaptive})->Args({3000000, 0, 2000, adaptive});
        b->Args({115200, 10, 1000, adaptive})->Args({921600, 10, 3000, adaptive})->Args({3000000, 10, 5000, adaptive});
    }
}
BENCHMARK(BM_Goodput)
    ->ArgNames({"baud", "err_e5", "packets", "adaptive"})
    ->Apply(GoodputArgs)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A sender that abandons frames: some frames go out part-way, then whole
// after a C0, as a radio does when something more urgent comes first. The
// receiving engine must take each frame that follows an abandoned one;
// of_limit stays near 1 less the abandoned bytes (half a frame each, on
// average). Abandoning applies in both directions, so acknowledgements are
// abandoned too.
void BM_GoodputAbandoned(benchmark::State& state) {
    const uint32_t baud = static_cast<uint32_t>(state.range(0));
    const double share = static_cast<double>(state.range(1)) * 1e-2;  // of frames, each direction
    const uint32_t packets = static_cast<uint32_t>(state.range(2));
    GoodputResult result;
    for (auto _ : state) result = MeasureGoodput(state, baud, Faults{.abandonFrame = share}, packets, false);
    Report(state, result);
    state.counters["abandoned_share"] = result.abandonedShare;
}
BENCHMARK(BM_GoodputAbandoned)
    ->ArgNames({"baud", "abandon_pct", "packets"})
    ->Args({115200, 2, 300})
    ->Args({921600, 2, 5000})
    ->Args({921600, 5, 2000})
    ->Args({3000000, 2, 4000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Both engines, rings copied directly: what a host pays per payload byte.
void BM_CpuPerPayloadByte(benchmark::State& state) {
    Traffic trafficA, trafficB;
    TestEngine a(Options()), b(Options());
    const BcspChannel ca = a.Open(kAclChannel, true);
    const BcspChannel cb = b.Open(kAclChannel, true);
    trafficB.keepReceived = false;
    for (int i = 0; i < 4; ++i) trafficB.Post(cb, kPayload, true);
    const std::vector<uint8_t> payload = Payload(0, kPayload);
    // Re-submits one request object per slot: no allocation on the host side.
    std::vector<BcspRequest> requests(8);
    uint64_t completed = 0;
    auto onSent = [](BcspRequest* r, uint32_t, void* context) {
        ++*static_cast<uint64_t*>(context);
        (void)r;
    };
    uint8_t buffer[bcsp::kRingSize];
    uint32_t now = 0;
    using Clock = std::chrono::steady_clock;
    Clock::duration sending{}, receiving{};
    // Runs `work` and adds its time to `total`.
    auto timed = [](Clock::duration& total, auto work) {
        const auto started = Clock::now();
        work();
        total += Clock::now() - started;
    };
    auto pump = [&] {
        for (int i = 0; i < 4; ++i) {
            uint32_t n = 0;
            timed(sending, [&] {
                BcspStep(a.get(), now);
                n = BcspTxBytesAvailable(a.get());
            });
            timed(receiving, [&] {
                BcspStep(b.get(), now);
                n = std::min(n, BcspRxRoom(b.get()));
            });
            timed(sending, [&] { BcspTakeTxBytes(a.get(), buffer, n); });
            uint32_t m = 0;
            timed(receiving, [&] {
                BcspGiveRxBytes(b.get(), buffer, n);
                m = BcspTxBytesAvailable(b.get());
            });
            timed(sending, [&] { m = std::min(m, BcspRxRoom(a.get())); });
            timed(receiving, [&] { BcspTakeTxBytes(b.get(), buffer, m); });
            timed(sending, [&] { BcspGiveRxBytes(a.get(), buffer, m); });
        }
    };
    while (!BcspLinkEstablished(a.get()) || !BcspLinkEstablished(b.get())) {
        pump();
        now += 100;
    }
    uint64_t submitted = 0;
    sending = receiving = {};
    const uint64_t receivedBefore = trafficB.bytesReceived;
    const auto started = Clock::now();
    for (auto _ : state) {
        // Keep eight sends in the engine; each pass moves what the window allows.
        timed(sending, [&] {
            while (submitted - completed < requests.size()) {
                BcspRequest& r = requests[submitted % requests.size()];
                BcspInitRequest(&r, const_cast<uint8_t*>(payload.data()), kPayload, onSent, &completed);
                BcspSubmitSend(&ca, &r);
                ++submitted;
            }
        });
        pump();
        ++now;
    }
    const double received = static_cast<double>(trafficB.bytesReceived - receivedBefore);
    state.SetBytesProcessed(static_cast<int64_t>(received));
    auto perByte = [&](Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count() / received; };
    state.counters["ns_per_payload_byte"] = perByte(Clock::now() - started);
    state.counters["send_ns_per_payload_byte"] = perByte(sending);
    state.counters["receive_ns_per_payload_byte"] = perByte(receiving);
    a.Shutdown();
    b.Shutdown();
}
BENCHMARK(BM_CpuPerPayloadByte);

}  // namespace

BENCHMARK_MAIN();
