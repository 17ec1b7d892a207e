// A module with code and resources, for the resource tests.
#include <windows.h>

#include "sample_ids.h"

static int g_attached = 0;

extern "C" __declspec(dllexport) BOOL WINAPI DllMain(HANDLE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) ++g_attached;
    return TRUE;
}

// How many times DllMain saw the module attach (a data-file load never runs it).
extern "C" __declspec(dllexport) int ResSampleAttachCount() { return g_attached; }

// As a program ("ResSample.exe"): finds its own resources through NULL and
// through its instance; exits with the length of string 17 ("Seventeen").
extern "C" __declspec(dllexport) int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    if (FindResourceW(nullptr, MAKEINTRESOURCEW(IDD_ABOUT), RT_DIALOG) == nullptr) return -1;
    if (GetModuleHandleW(nullptr) != instance) return -2;
    WCHAR text[16];
    return static_cast<int>(LoadStringW(instance, IDS_SEVENTEEN, text, 16));
}
