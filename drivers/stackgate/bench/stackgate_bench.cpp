// Round-trip cost of a request through the device manager and Stackgate,
// against the same call made directly on the stand-in stack's interface:
//   Btv: a BTV_DATA request of 16 bytes (IBtv::Send directly);
//   HCI: a 206 request carrying an HCI_Reset command (IHci::Send directly).
// The stack answers each command with an event; both sides drain those
// outside the timed region.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <corvex.h>

#include <vector>

#include "btv_message.h"
#include "hgw_protocol.h"
#include "stackgate_loader.h"

namespace {

// Number of sends between two drains of the event queue in the HCI benchmarks. Since 1024 divides
// 2^32, the "++sent % kDrainEvery" test keeps its rhythm even if the DWORD counter wraps.
constexpr DWORD kDrainEvery = 1024;

// Loads Stackgate once, as the device manager does at boot, on a fresh stack.
bool LoadDriver() {
    // The static runs the load once per process, and a failed load is remembered rather than
    // retried. The Reset below runs on each call, so every entry into a benchmark function starts
    // from a reset stack.
    static const bool loaded = sgtest::LoadStackgate() != nullptr && sgtest::StackControl() != nullptr;
    if (loaded) sgtest::StackControl()->Reset();
    return loaded;
}

// Serializes a message into a buffer sized by its own RecordSize, giving the flat bytes that the
// device call takes as input.
std::vector<BYTE> Record(BtvMessage& m) {
    std::vector<BYTE> bytes(m.RecordSize());
    DWORD size = 0;
    m.Serialize(BTV_STORE, bytes.data(), static_cast<DWORD>(bytes.size()), &size);
    return bytes;
}

// Exactly 16 characters with no terminating null, so sizeof gives the payload length directly.
const BYTE kData[16] = {'s', 'e', 'r', 'i', 'a', 'l', ' ', 'p', 'o', 'r', 't', ' ', 'd', 'a', 't', 'a'};

void BM_BtvDataThroughDevice(benchmark::State& state) {
    if (!LoadDriver()) return state.SkipWithError("Stackgate did not load");
    HANDLE h = sgtest::OpenStackgate();
    static const char16_t kKey[] = u"Drivers\\Active\\99";
    BtvMessage connect;
    // sizeof counts bytes and includes the terminating null: 18 char16_t units, so 36 bytes.
    connect.SetPayload(reinterpret_cast<const BYTE*>(kKey), sizeof kKey);
    connect.m_dwType = BTV_CONNECT;
    std::vector<BYTE> in = Record(connect), out(100);
    DWORD returned = 0;
    DeviceIoControl(h, IOCTL_HGW_BTV, in.data(), static_cast<DWORD>(in.size()), out.data(), 100, &returned, nullptr);
    // The type is not set here, so the record carries the one a new BtvMessage starts with. It is
    // serialized once, before the loop, which keeps that cost out of the timing.
    BtvMessage data;
    data.SetPayload(kData, sizeof kData);
    in = Record(data);
    for (auto _ : state) {
        BOOL ok = DeviceIoControl(h, IOCTL_HGW_BTV, in.data(), static_cast<DWORD>(in.size()), out.data(), 100,
                                  &returned, nullptr);
        benchmark::DoNotOptimize(ok);
    }
    // Each call overwrites out, so this status word at offset 81 belongs to the last send only.
    if (HgwLoad32(&out[81]) != 0) state.SkipWithError("the send failed");
    CloseHandle(h);
}
BENCHMARK(BM_BtvDataThroughDevice);

void BM_BtvDataDirect(benchmark::State& state) {
    if (!LoadDriver()) return state.SkipWithError("the stack did not load");
    IBtv* btv = nullptr;
    GetBtvInterface(&btv, 0);
    DWORD handle = 0;
    btv->Open(&handle);
    BtvMessage data;
    data.SetPayload(kData, sizeof kData);
    DWORD result = 0;
    for (auto _ : state) {
        // The same message object is passed on every pass, so nothing is built or serialized
        // inside the timed loop.
        result = btv->Send(handle, &data);
        benchmark::DoNotOptimize(result);
    }
    if (result != 0) state.SkipWithError("the send failed");
    // The handle came from this interface, so it is closed before the interface is released.
    btv->Close(handle);
    ReleaseBtvInterface(btv);
}
BENCHMARK(BM_BtvDataDirect);

// Builds a zero-filled frame: message at offset 0, handle at 12, payload length at 16, payload
// from 20. The capacity must be at least 20 plus the payload size, as the copy is not
// bounds-checked.
std::vector<BYTE> HciFrame(DWORD message, DWORD handle, const std::vector<BYTE>& payload, DWORD capacity) {
    std::vector<BYTE> f(capacity, 0);
    HgwStore32(&f[0], message);
    HgwStore32(&f[12], handle);
    HgwStore32(&f[16], static_cast<DWORD>(payload.size()));
    std::copy(payload.begin(), payload.end(), f.begin() + 20);
    return f;
}

void BM_HciCommandThroughDevice(benchmark::State& state) {
    if (!LoadDriver()) return state.SkipWithError("Stackgate did not load");
    HANDLE h = sgtest::OpenStackgate();
    std::vector<BYTE> reg = HciFrame(HGW_HCI_REGISTER, 0, {0, 0, 0, 0}, 64);
    DWORD returned = 0;
    // One buffer serves as request and reply, so the handle read from offset 12 afterwards is the
    // one the driver wrote over the 0 sent.
    DeviceIoControl(h, IOCTL_HGW_HCI, reg.data(), 64, reg.data(), 64, &returned, nullptr);
    DWORD handle = HgwLoad32(&reg[12]);
    // Kind 0, HCI_Reset: opcode 0x0C03, no parameters.
    const std::vector<BYTE> send = HciFrame(HGW_HCI_SEND, handle, {0, 0, 0, 0, 0x03, 0x0C, 0x00}, 64);
    std::vector<BYTE> out(64), read(3100);
    DWORD sent = 0;
    for (auto _ : state) {
        // The input length is the 20-byte header plus the 7-byte payload, 27, not the 64-byte
        // capacity. The reply goes to a separate buffer, so the request can be reused unchanged.
        DeviceIoControl(h, IOCTL_HGW_HCI, const_cast<BYTE*>(send.data()), 27, out.data(), 64, &returned, nullptr);
        if (++sent % kDrainEvery == 0) {
            state.PauseTiming();
            do {
                // The reply overwrites the request in this shared buffer, so the frame is rebuilt
                // before each read. A nonzero status at offset 8 ends the drain.
                read = HciFrame(HGW_HCI_READ_EVENT, handle, {}, 3100);
                DeviceIoControl(h, IOCTL_HGW_HCI, read.data(), 3100, read.data(), 3100, &returned, nullptr);
            } while (HgwLoad32(&read[8]) == 0);
            state.ResumeTiming();
        }
    }
    if (HgwLoad32(&out[8]) != 0) state.SkipWithError("the send failed");
    CloseHandle(h);
}
BENCHMARK(BM_HciCommandThroughDevice);

void BM_HciCommandDirect(benchmark::State& state) {
    if (!LoadDriver()) return state.SkipWithError("the stack did not load");
    IHci* hci = nullptr;
    GetHciInterface(&hci, 0);
    DWORD handle = 0;
    hci->Register(0, &handle);
    // One command on the stack serves every send, so ownership stays with this function.
    CHciResetCommand reset;
    DWORD result = 0, sent = 0;
    for (auto _ : state) {
        result = hci->Send(handle, &reset);
        if (++sent % kDrainEvery == 0) {
            state.PauseTiming();
            DWORD word = 0;
            // Each successful ReadEvent hands over an event that the caller must delete; a nonzero
            // result ends the drain.
            CHciEvent* event = nullptr;
            while (hci->ReadEvent(handle, &word, &event) == 0) delete event;
            state.ResumeTiming();
        }
    }
    if (result != 0) state.SkipWithError("the send failed");
    hci->Unregister(handle);
    ReleaseHciInterface(hci);
}
BENCHMARK(BM_HciCommandDirect);

}  // namespace

BENCHMARK_MAIN();
