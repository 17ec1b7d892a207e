// ACL throughput through the whole driver: the stack's stand-in, Uartlink's
// queues, the BCSP engine, the host COM port, the line, the radio model
// (which loops every ACL packet back) and the same way home.
//
// Lines: the in-process pipe unpaced (the CPU is the limit), and the pipe
// and a pseudo-terminal with both transmitters kept to 115200 and 921600
// baud (8N1). Reported per direction:
//   goodput       ACL data bytes per second that came back
//   framing_limit what the line carries at best for these frames: SLIP
//                 delimiters, BCSP header, the HCI header and the escapes of
//                 the actual bytes (no CRC: the engine's default), at
//                 baud / 10 characters a second
//   of_limit      goodput / framing_limit
//   cpu_ns_per_B  CPU time of the whole process (driver, host port and
//                 radio model) per ACL data byte moved, both directions
#include <benchmark/benchmark.h>
#include <time.h>
#include <windows.h>

#include <algorithm>
#include <chrono>

#include "host_testing/transport_caller.h"
#include "uartlink_rig.h"

namespace {

using host_testing::Bytes;

constexpr size_t kData = 500;  // ACL data per packet (Uartlink's ACL slots hold 512)
constexpr int kInFlight = 12;

double CpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

Bytes Packet(int n) {
    Bytes p = {0x2A, 0x20, static_cast<BYTE>(kData & 0xFF), static_cast<BYTE>(kData >> 8)};
    for (size_t i = 0; i < kData; ++i) p.push_back(static_cast<BYTE>((n * 131 + i * 7) & 0xFF));
    return p;
}

double FramingLimit(double baud, const Bytes& packet) {
    double escapes =
        static_cast<double>(std::count_if(packet.begin(), packet.end(), [](BYTE b) { return b == 0xC0 || b == 0xDB; }));
    // Header bytes escape at the average rate of 2 in 256.
    double frame = 2.0 + 4.0 + 4.0 * 2.0 / 256.0 + static_cast<double>(packet.size()) + escapes;
    return baud / 10.0 * kData / frame;
}

void Throughput(benchmark::State& state, const char16_t* backend, int baud, int packets) {
    uartlink_test::RigOptions options;
    options.backend = backend;
    options.pace = baud > 0;
    std::string speed = std::to_string(baud > 0 ? baud : 921600);
    options.settings = std::u16string(speed.begin(), speed.end()) + u" 8 N 1 1 1 0";
    uartlink_test::UartlinkRig rig(options);
    std::string why;
    if (!rig.Start(&why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    host_testing::TransportCaller caller;
    if (!caller.OpenLink()) {
        state.SkipWithError("the link did not come up");
        return;
    }
    double seconds = 0, cpu = 0;
    size_t returned_bytes = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        double cpu_start = CpuSeconds();
        int sent = 0, received = 0;
        while (received < packets) {
            while (sent < packets && sent - received < kInFlight) caller.SendAcl(Packet(sent++));
            auto back = caller.ReadAcl(10000);
            if (!back) {
                state.SkipWithError("a packet did not come back");
                return;
            }
            returned_bytes += back->size() - 4;
            ++received;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += CpuSeconds() - cpu_start;
    }
    double goodput = static_cast<double>(returned_bytes) / seconds;
    state.counters["goodput_Bps"] = goodput;
    state.counters["cpu_ns_per_B"] = cpu * 1e9 / (2.0 * static_cast<double>(returned_bytes));
    if (baud > 0) {
        double limit = FramingLimit(baud, Packet(0));
        state.counters["framing_limit_Bps"] = limit;
        state.counters["of_limit"] = goodput / limit;
    }
}

void BM_PipeUnpaced(benchmark::State& s) { Throughput(s, u"pipe", 0, 4000); }
void BM_Pipe115200(benchmark::State& s) { Throughput(s, u"pipe", 115200, 60); }
void BM_Pipe921600(benchmark::State& s) { Throughput(s, u"pipe", 921600, 400); }
void BM_Pty115200(benchmark::State& s) { Throughput(s, u"pty", 115200, 60); }
void BM_Pty921600(benchmark::State& s) { Throughput(s, u"pty", 921600, 400); }

BENCHMARK(BM_PipeUnpaced)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pipe115200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pipe921600)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pty115200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pty921600)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
