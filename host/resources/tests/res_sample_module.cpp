// A module with code and resources, for the resource tests.
#include <windows.h>

static int g_attached = 0;

extern "C" __declspec(dllexport) BOOL WINAPI DllMain(HANDLE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) ++g_attached;
    return TRUE;
}

// How many times DllMain saw the module attach (a data-file load never runs it).
extern "C" __declspec(dllexport) int ResSampleAttachCount() { return g_attached; }
