// The library's entry point keeps the module instance at process attach.
#include "module_instance.h"

namespace {

HINSTANCE g_instance = nullptr;

}  // namespace

namespace peerstore {

HINSTANCE ModuleInstance() { return g_instance; }

}  // namespace peerstore

// The loader finds the entry point by its name, so it is visible like the exports.
extern "C" __declspec(dllexport) BOOL WINAPI DllMain(HANDLE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_instance = static_cast<HINSTANCE>(instance);
    return TRUE;
}
