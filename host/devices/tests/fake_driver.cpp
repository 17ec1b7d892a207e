// A stream driver for the device manager's tests (prefix FKD). It records
// every entry point and checks that no call is running on an open when
// that open is closed.
#include <devload.h>
#include <pkfuncs.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>

#include "fake_driver.h"

namespace {

// One state for the whole module: the entry points update it and the tests read and steer it
// through FakeDriver_State.
FakeDriverState g_state;

// One open of the device, passed to the other entry points as its address. The event is
// manual-reset, so once set it releases every blocked call, including one that starts waiting
// later.
struct Open {
    std::atomic<int> in_flight{0};
    HANDLE wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

// Opens not yet closed: XXX_Deinit releases those the device manager no longer closes.
std::mutex g_opens_lock;
std::set<Open*> g_opens;

// The caller must take the open out of g_opens, or clear the set, or it would be freed twice.
void ReleaseOpen(Open* o) {
    CloseHandle(o->wake);
    delete o;
}

}  // namespace

extern "C" __declspec(dllexport) FakeDriverState* FakeDriver_State() { return &g_state; }

extern "C" __declspec(dllexport) BOOL WINAPI DllMain(HANDLE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) ++g_state.attach_count;
    if (reason == DLL_PROCESS_DETACH) ++g_state.detach_count;
    return g_state.fail_attach ? FALSE : TRUE;
}

// Records the path before the failure switch is looked at, so a test can find the key of a failed
// activation. live grows only on success.
extern "C" __declspec(dllexport) DWORD_PTR FKD_Init(LPCWSTR active_key, LPCVOID) {
    ++g_state.init_count;
    std::memset(g_state.active_key, 0, sizeof g_state.active_key);
    for (int i = 0; active_key && active_key[i] && i < 127; ++i) g_state.active_key[i] = active_key[i];
    if (g_state.fail_init) {
        SetLastError(ERROR_GEN_FAILURE);
        return 0;
    }
    ++g_state.live;
    // A fixed non-zero token, as 0 means failure; Deinit and Open count a violation if they get
    // anything else.
    return 0x1234;
}

extern "C" __declspec(dllexport) BOOL FKD_Deinit(DWORD_PTR context) {
    ++g_state.deinit_count;
    // All activations share g_opens, so opens are freed only when the last one goes: with six
    // live, the first five calls free nothing.
    if (--g_state.live == 0) {
        std::lock_guard<std::mutex> guard(g_opens_lock);
        for (Open* o : g_opens) ReleaseOpen(o);
        g_opens.clear();
    }
    if (context != 0x1234) g_state.violations++;
    return TRUE;
}

extern "C" __declspec(dllexport) DWORD_PTR FKD_Open(DWORD_PTR context, DWORD access, DWORD) {
    if (context != 0x1234) g_state.violations++;
    if (g_state.refuse_open) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    g_state.last_access = access;
    ++g_state.open_count;
    auto* o = new Open;
    std::lock_guard<std::mutex> guard(g_opens_lock);
    g_opens.insert(o);
    return reinterpret_cast<DWORD_PTR>(o);
}

// Wakes blocked calls but frees nothing, because they still use the open until they return.
extern "C" __declspec(dllexport) void FKD_PreClose(DWORD_PTR open) {
    ++g_state.preclose_count;
    if (g_state.live.load() <= 0) g_state.violations++;  // the device was already deinitialised
    SetEvent(reinterpret_cast<Open*>(open)->wake);
}

extern "C" __declspec(dllexport) BOOL FKD_Close(DWORD_PTR open) {
    auto* o = reinterpret_cast<Open*>(open);
    // Has to be read before the open is released. A non-zero count means a control call is still
    // running on it.
    if (o->in_flight.load() != 0) g_state.violations++;
    ++g_state.close_count;
    {
        std::lock_guard<std::mutex> guard(g_opens_lock);
        // Leaves the set before being freed, so a later Deinit cannot release it again.
        g_opens.erase(o);
    }
    ReleaseOpen(o);
    return TRUE;
}

extern "C" __declspec(dllexport) DWORD FKD_Read(DWORD_PTR, LPVOID buffer, DWORD count) {
    if (count == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<DWORD>(-1);
    }
    std::memset(buffer, 'r', count);
    return count;
}

extern "C" __declspec(dllexport) DWORD FKD_Write(DWORD_PTR, LPCVOID, DWORD count) { return count / 2; }

extern "C" __declspec(dllexport) DWORD FKD_Seek(DWORD_PTR, LONG amount, WORD) { return static_cast<DWORD>(amount); }

extern "C" __declspec(dllexport) BOOL
    FKD_IOControl(DWORD_PTR open, DWORD code, PBYTE in, DWORD in_size, PBYTE out, DWORD out_size, PDWORD returned) {
    // Every case leaves through break, never return, so that the count raised here is lowered
    // again at the end.
    auto* o = reinterpret_cast<Open*>(open);
    ++o->in_flight;
    BOOL ok = TRUE;
    switch (code) {
        case kFakeEcho:  // reverses the input into the output (which may be the same buffer)
            if (out_size < in_size) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                ok = FALSE;
                break;
            }
            // Swaps from both ends, saving in[i] before out[i] overwrites it, which is what
            // permits one shared buffer. For 1 2 3 4 5 two rounds give 5 4 3 2 1, with the middle
            // byte copied separately below.
            for (DWORD i = 0; i < in_size / 2; ++i) {
                BYTE t = in[i];
                out[i] = in[in_size - 1 - i];
                out[in_size - 1 - i] = t;
            }
            if (in_size % 2) out[in_size / 2] = in[in_size / 2];
            if (returned) *returned = in_size;
            break;
        case kFakeBlock:  // blocks until the open is closed
            // Counted before the wait, and not lowered afterwards, so tests wait for the earlier
            // value plus one.
            ++g_state.blocked;
            WaitForSingleObject(o->wake, INFINITE);
            Sleep(20);  // still inside the call after the wake
            break;
        case kFakeWhoCalls: {
            DWORD ids[2] = {GetCurrentProcessId(), GetProcessIdFromHandle(GetOwnerProcess())};
            std::memcpy(out, ids, sizeof ids);
            if (returned) *returned = sizeof ids;
            break;
        }
        default:
            SetLastError(ERROR_NOT_SUPPORTED);
            ok = FALSE;
    }
    --o->in_flight;
    return ok;
}
