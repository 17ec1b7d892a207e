// A library that programs link directly (not through LoadLibrary), for the
// loader's tests: counts its attaches and detaches and keeps its instance.
#include <windows.h>

namespace {
HINSTANCE g_instance = nullptr;
}

extern "C" {
__declspec(dllexport) LONG g_fake_linked_attaches = 0;
__declspec(dllexport) LONG g_fake_linked_detaches = 0;

__declspec(dllexport) HINSTANCE FakeLinked_Instance() { return g_instance; }

__declspec(dllexport) BOOL WINAPI DllMain(HANDLE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = static_cast<HINSTANCE>(instance);
        ++g_fake_linked_attaches;
    } else if (reason == DLL_PROCESS_DETACH) {
        g_instance = nullptr;
        ++g_fake_linked_detaches;
    }
    return TRUE;
}
}
