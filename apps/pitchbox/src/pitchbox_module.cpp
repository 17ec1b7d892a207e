// The library's entry point: the Pocket Outlook application object lives
// from process attach to detach, and the application layer reads its report
// texts from this library's string table.
#include <objbase.h>
#include <obapp_strings.h>

#include "send_state.h"

namespace pitchbox {

SendState& State() {
    static SendState state;
    return state;
}

void ResetRun(UINT count, HANDLE* items) {
    SendState& state = State();
    if (++state.session == 0) state.session = 1;  // 0 is no run's
    state.transportSession = 0;
    state.count = count;
    state.items = items;
    state.next = 0;
    state.dialog = nullptr;
    state.flow = kConnectSent;
    state.error = FALSE;
    state.ended = FALSE;
    state.busy = FALSE;
    state.cardPath[0] = 0;
}

bool OwnsTransport() {
    const SendState& state = State();
    return state.dialog != nullptr && state.transportSession == state.session;
}

}  // namespace pitchbox

namespace {

// COM stays initialised from a good attach to the detach.
BOOL g_comReady = FALSE;

void EndCom() {
    if (g_comReady) CoUninitialize();
    g_comReady = FALSE;
}

BOOL Attach(HINSTANCE instance) {
    pitchbox::SendState& state = pitchbox::State();
    state.instance = instance;
    OBAPP_SetStringModule(instance);
    g_comReady = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    IPOutlookApp* app = nullptr;
    if (FAILED(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                                reinterpret_cast<void**>(&app)))) {
        EndCom();
        return FALSE;
    }
    if (FAILED(app->Logon(nullptr))) {
        app->Release();
        EndCom();
        return FALSE;
    }
    state.app = app;
    return TRUE;
}

void Detach() {
    pitchbox::SendState& state = pitchbox::State();
    if (state.app != nullptr) {
        state.app->Logoff();
        state.app->Release();
        state.app = nullptr;
    }
    EndCom();
}

}  // namespace

// The loader finds the entry point by its name, so it is visible like the exports.
extern "C" __declspec(dllexport) BOOL WINAPI DllMain(HANDLE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) return Attach(static_cast<HINSTANCE>(instance));
    if (reason == DLL_PROCESS_DETACH) Detach();
    return TRUE;
}
