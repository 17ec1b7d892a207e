// Fuzz target: arbitrary requests on every control code of "HGW1:", through
// the device manager, against the running stand-in stack. Each input is a
// series of requests; each request is
//   selector (code = kCodes[selector % 8]), flags, u16 input length,
//   u16 output length, then the input bytes.
// Flags: 1 one buffer as input and output, 2 no output buffer, 4 no input
// buffer, 8 write the stack's newest handle of the channel at bytes 12 and
// 20 (so that requests reach registered handles).
// Buffers are allocated at exactly the lengths passed, so that any access
// beyond them is caught; every reported size must lie inside them.
#include <windows.h>

#include <corvex.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "btv_message.h"
#include "hgw_protocol.h"
#include "stack_control.h"
#include "stackgate_loader.h"

namespace {

constexpr DWORD kCodes[] = {IOCTL_HGW_BTV,        IOCTL_HGW_RFC,        IOCTL_HGW_L2C,     IOCTL_HGW_HCI,
                            IOCTL_HGW_SDP_CLIENT, IOCTL_HGW_SDP_SERVER, IOCTL_HGW_SCO_PCM, 0x8000E01C};
constexpr DWORD kMaxIn = 3300, kMaxOut = 6000;

void Require(bool condition) {
    if (!condition) abort();
}

stack_control::IStackControl* g_stack = nullptr;

bool Setup() {
    g_stack = sgtest::StackControl();
    if (sgtest::LoadStackgate() == nullptr || g_stack == nullptr) return false;
    g_stack->Reset();
    return true;
}

// Requests that wait for the stack or for the caller's event: with the
// stack stopped they return at once.
bool MayWait(DWORD code, const std::vector<BYTE>& in) {
    if (in.size() < 4) return false;
    DWORD message = HgwLoad32(in.data());
    switch (code) {
        case IOCTL_HGW_BTV:
            return in.size() >= 5 && HgwLoad32(in.data() + 1) == BTV_WAIT;
        case IOCTL_HGW_L2C:
            return message == HGW_L2C_WAIT_EVENT;
        case IOCTL_HGW_SCO_PCM:
            return message == HGW_SCO_WAIT;
        case IOCTL_HGW_RFC:
            return message == HGW_RFC_OP5;
        case IOCTL_HGW_SDP_CLIENT:
            return message == HGW_SDPC_OP4;
        default:
            return false;
    }
}

DWORD InterfaceOf(DWORD code) {
    for (DWORD i = 0; i < 7; ++i)
        if (kCodes[i] == code) return i + 1;
    return 0;
}

DWORD NewestHandle(DWORD type) {
    std::vector<DWORD> handles = g_stack->Handles(type);
    return handles.empty() ? 0 : *std::max_element(handles.begin(), handles.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    Require(ready);
    HANDLE h = sgtest::OpenStackgate();
    Require(h != INVALID_HANDLE_VALUE);
    size_t pos = 0;
    for (int request = 0; request < 16 && pos + 6 <= size; ++request) {
        DWORD code = kCodes[data[pos] % 8];
        BYTE flags = data[pos + 1];
        DWORD cbIn = HgwLoad16(data + pos + 2) % (kMaxIn + 1);
        DWORD cbOut = HgwLoad16(data + pos + 4) % (kMaxOut + 1);
        pos += 6;
        std::vector<BYTE> in(cbIn, 0);
        size_t take = std::min<size_t>(cbIn, size - pos);
        std::copy(data + pos, data + pos + take, in.begin());
        pos += take;
        if ((flags & 8) != 0 && cbIn >= 24) {
            DWORD handle = NewestHandle(InterfaceOf(code));
            HgwStore32(in.data() + 12, handle);
            HgwStore32(in.data() + 20, handle);
        }
        // One buffer for both, as framed callers pass it; else two.
        bool alias = (flags & 1) != 0;
        std::vector<BYTE> out(alias ? 0 : cbOut, 0xA5);
        if (alias && cbOut > cbIn) cbOut = cbIn;
        BYTE* pIn = (flags & 4) != 0 || cbIn == 0 ? nullptr : in.data();
        BYTE* pOut = (flags & 2) != 0 ? nullptr : alias ? pIn : (cbOut == 0 ? nullptr : out.data());
        if (pIn == nullptr) cbIn = 0;
        if (pOut == nullptr) cbOut = 0;

        bool wait = MayWait(code, in);
        if (wait) g_stack->Stop();
        DWORD returned = 0xEEEEEEEE;
        BOOL ok = DeviceIoControl(h, code, pIn, cbIn, pOut, cbOut, &returned, nullptr);
        if (wait) g_stack->Start();
        Require(returned != 0xEEEEEEEE);  // always set
        if (ok)
            Require(returned <= std::max(cbIn, cbOut));
        else
            Require(returned == 0);
    }
    CloseHandle(h);
    // Everything the input made (registrations, the call record, a changed
    // local name) goes now, so each input leaves nothing behind and the
    // fuzzer's leak check stays on.
    g_stack->Reset();
    return 0;
}
