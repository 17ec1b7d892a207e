// Bulk transfer through the virtual port against the same bytes moved
// through the stand-in stack's Btv interface directly. The ratio of the two
// is the cost of the serial layer, the device manager and Stackgate.
//   Write: the application writes 64 KB; done when the remote received it.
//   Read:  the remote sends 32 KB in 4 KB messages; done when it was read.
// The direct runs send the same 2876-byte messages that the port sends, and
// take messages with IBtv::Wait and IBtv::Receive as the port's reader does.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <corvex.h>

#include <thread>
#include <vector>

#include "btv_message.h"
#include "host_testing/device_rig.h"
#include "host_testing/stack_script.h"

namespace {

// These three numbers and the "Remote Address" string in Setup must name the same device: 00.02 is
// kNap, 5b is kUap and 01.23.45 is kLap. Changing one without the other leaves the port dialling a
// remote that the script never added.
constexpr DWORD kLap = 0x012345;
constexpr BYTE kUap = 0x5B;
constexpr WORD kNap = 0x0002;
constexpr BYTE kChannel = 3;
constexpr const char16_t* kPortKey = u"Software\\Norvane Labs\\Bluetooth\\Norvane BT COM Port";
constexpr size_t kWriteBytes = 65536;
constexpr size_t kReadBytes = 32768;
constexpr size_t kRemoteMessage = 4096;
// At this size a 64 KB write takes 23 messages: 22 full ones make 63272 bytes and the last carries
// 2264.
constexpr DWORD kChunk = 2876;

struct Setup {
    host_testing::StackScript stack;
    std::u16string activeKey;
    bool ok = false;

    // The registry keys and the far device are in place before the drivers are activated, because
    // a driver reads its settings from its key as it loads. An early return leaves ok false, which
    // each benchmark tests before it does anything else.
    Setup() {
        host_testing::StartDeviceManager();
        const std::u16string sg = u"Drivers\\BuiltIn\\Stackgate";
        host_testing::WriteDriverKey({sg, u"Stackgate.dll", u"HGW", 1});
        host_testing::WriteDriverKey({kPortKey, u"Portweave.dll", u"COM", 5});
        host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, kPortKey, u"Mode", u"client");
        host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, kPortKey, u"Remote Address", u"00.02.5b.01.23.45");
        host_testing::SetRegistryDword(HKEY_LOCAL_MACHINE, kPortKey, u"PORTWEAVE Channel", kChannel);
        // An explicit 0 is needed: when the value is missing, ReadServiceSettings falls back to
        // 400 ms.
        host_testing::SetRegistryDword(HKEY_LOCAL_MACHINE, kPortKey, u"PurgeDelay", 0);
        stack.AddDevice(kLap, kUap, kNap, u"Far end", 0x1F00, {kChannel});
        // Stackgate goes first, since the port reaches the stack through its "HGW1:" device; if it
        // fails, the port is not activated at all.
        if (ActivateDevice(sg.c_str(), 0) == nullptr || ActivateDevice(kPortKey, 0) == nullptr) return;
        // The active key is known only after activation, so it is looked up by device name.
        // DirectUser sends it as the payload of its connect message.
        for (auto& device : host_testing::ListActiveDevices())
            if (device.name == u"COM5:") activeKey = device.active_key;
        ok = !activeKey.empty();
    }

    bool ChannelOpen() {
        // Polls once per millisecond at best, so a channel that stays closed is given up after
        // 10000 tries, about ten seconds or more.
        for (int i = 0; i < 10000; ++i) {
            if (stack->RemoteChannelOpen(kLap, kUap, kNap, kChannel)) return true;
            Sleep(1);
        }
        return false;
    }

    // Spins until the remote has received `count` bytes.
    void DrainRemote(size_t count) {
        // There is no time limit here, so count must not exceed what has been sent to the remote;
        // a count of 0 returns at once.
        size_t got = 0;
        while (got < count) {
            got += stack->TakeRemoteReceived(kLap, kUap, kNap, kChannel).size();
            if (got < count) std::this_thread::yield();
        }
    }

    void RemoteSendAll(const std::vector<BYTE>& bytes) {
        // 32768 bytes go out as eight messages of 4096. The min keeps the last piece inside the
        // vector when the size is not a multiple of kRemoteMessage.
        for (size_t first = 0; first < bytes.size(); first += kRemoteMessage) {
            std::vector<BYTE> piece(bytes.begin() + first,
                                    bytes.begin() + std::min(bytes.size(), first + kRemoteMessage));
            stack->RemoteSend(kLap, kUap, kNap, kChannel, piece);
        }
    }
};

Setup& TheSetup() {
    // Built on first use, shared by the benchmarks and never deleted, so no teardown of the stack
    // runs at process exit while driver threads may still be using it.
    static Setup* setup = new Setup;
    return *setup;
}

// Returns a handle only once the remote sees the channel open, which keeps connection time out of
// the measured loops. The caller closes the handle.
HANDLE OpenPort(Setup& s) {
    HANDLE h = CreateFileW(u"COM5:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return h;
    // All-zero time-outs mean no time limit in the serial API, so one ReadFile in BM_PortRead can
    // wait for the full 32 KB instead of returning with the first message.
    COMMTIMEOUTS to{0, 0, 0, 0, 0};
    SetCommTimeouts(h, &to);
    if (!s.ChannelOpen()) {
        CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

void BM_PortWrite(benchmark::State& state) {
    Setup& s = TheSetup();
    if (!s.ok) return state.SkipWithError("the drivers did not load");
    HANDLE h = OpenPort(s);
    if (h == INVALID_HANDLE_VALUE) return state.SkipWithError("the port did not open");
    std::vector<BYTE> data(kWriteBytes, 0x55);
    for (auto _ : state) {
        DWORD written = 0;
        WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
        // Waits for the count that the port reported, so the iteration ends when the remote holds
        // those bytes and not when WriteFile returns.
        s.DrainRemote(written);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWriteBytes));
    CloseHandle(h);
}
// Wall-clock time is used because much of the work happens on other threads, which the CPU time of
// this thread would not show.
BENCHMARK(BM_PortWrite)->UseRealTime();

void BM_PortRead(benchmark::State& state) {
    Setup& s = TheSetup();
    if (!s.ok) return state.SkipWithError("the drivers did not load");
    HANDLE h = OpenPort(s);
    if (h == INVALID_HANDLE_VALUE) return state.SkipWithError("the port did not open");
    std::vector<BYTE> data(kReadBytes, 0x55), in(kReadBytes);
    for (auto _ : state) {
        s.RemoteSendAll(data);
        DWORD read = 0;
        ReadFile(h, in.data(), static_cast<DWORD>(in.size()), &read, nullptr);
        if (read != kReadBytes) state.SkipWithError("a read came back short");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kReadBytes));
    CloseHandle(h);
}
BENCHMARK(BM_PortRead)->UseRealTime();

// A Btv user of the stand-in stack, connected to the port's remote.
struct DirectUser {
    IBtv* btv = nullptr;
    DWORD handle = 0;
    // The order matters: the interface, then a handle, then the connect message on that handle,
    // then the wait for the remote. The destructor undoes the steps in reverse.
    bool Connect(Setup& s) {
        if (GetBtvInterface(&btv, 0) != 0 || btv->Open(&handle) != 0) return false;
        BtvMessage connect;
        std::u16string key = s.activeKey;
        // The size is in bytes and includes the terminating zero: a key of 10 characters gives (10
        // + 1) * 2 = 22.
        connect.SetPayload(reinterpret_cast<const BYTE*>(key.c_str()), static_cast<DWORD>((key.size() + 1) * 2));
        connect.m_dwType = BTV_CONNECT;
        return btv->Send(handle, &connect) == 0 && s.ChannelOpen();
    }
    ~DirectUser() {
        if (btv == nullptr) return;
        BtvMessage disconnect;
        disconnect.m_dwType = BTV_DISCONNECT;
        btv->Send(handle, &disconnect);
        btv->Close(handle);
        ReleaseBtvInterface(btv);
    }
};

void BM_DirectWrite(benchmark::State& state) {
    Setup& s = TheSetup();
    if (!s.ok) return state.SkipWithError("the drivers did not load");
    DirectUser user;
    if (!user.Connect(s)) return state.SkipWithError("the direct link did not connect");
    std::vector<BYTE> data(kWriteBytes, 0x55);
    for (auto _ : state) {
        for (size_t first = 0; first < data.size(); first += kChunk) {
            BtvMessage message;
            // The min shortens the last message to the 2264 bytes that remain. A fresh message is
            // built each time and stays owned here, since Send does not take it over.
            message.SetPayload(data.data() + first, static_cast<DWORD>(std::min<size_t>(kChunk, data.size() - first)));
            user.btv->Send(user.handle, &message);
        }
        s.DrainRemote(kWriteBytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWriteBytes));
}
BENCHMARK(BM_DirectWrite)->UseRealTime();

void BM_DirectRead(benchmark::State& state) {
    Setup& s = TheSetup();
    if (!s.ok) return state.SkipWithError("the drivers did not load");
    DirectUser user;
    if (!user.Connect(s)) return state.SkipWithError("the direct link did not connect");
    // Nothing sets this event, so with INFINITE the Wait below returns 0 for a message or nonzero
    // for a failure, which ends the loop.
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<BYTE> data(kReadBytes, 0x55), in(kReadBytes);
    for (auto _ : state) {
        s.RemoteSendAll(data);
        size_t got = 0;
        while (got < kReadBytes && user.btv->Wait(user.handle, never, INFINITE) == 0) {
            DWORD type = 0;
            BtvMessage* message = nullptr;
            user.btv->Receive(user.handle, &type, &message);
            // Wait can succeed and Receive still hand out nothing; there is then no message to
            // free and the loop waits again.
            if (message == nullptr) continue;
            if (type == BTV_DATA && message->m_pbPayload != nullptr) {
                // The copy is clamped to the room left in the buffer, while got advances by the
                // whole message, so an oversized last message still ends the loop without writing
                // past the end.
                memcpy(in.data() + got, message->m_pbPayload, std::min<size_t>(message->m_cbPayload, kReadBytes - got));
                got += message->m_cbPayload;
            }
            // Receive passes ownership to the caller, so messages that are not data are deleted
            // here as well.
            delete message;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kReadBytes));
    CloseHandle(never);
}
BENCHMARK(BM_DirectRead)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
