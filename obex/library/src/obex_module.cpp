// The deliverable's records run on the stack's RFCOMM link layer (the
// engine on its own, as its tests use it, has no link to offer).
#include <windows.h>

#include "obex_rfcomm_link.h"

namespace {

struct UseRfcommLink {
    UseRfcommLink() { obex::SetTransportProvider(&obex::RfcommProvider()); }
} g_useRfcommLink;

}  // namespace

// A program can end with a record it could not deinitialise (an operation
// still running, its link up) and its window gone with its thread: nothing
// would ever release that link. The unload lets go of the stack, as the end
// of a process closes the handles it held.
extern "C" __declspec(dllexport) BOOL WINAPI DllMain(HANDLE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH) obex::UnloadTransport();
    return TRUE;
}
