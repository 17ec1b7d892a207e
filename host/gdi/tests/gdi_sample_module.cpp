// A module that only carries images, for the image-loading tests.
#include <windows.h>

extern "C" __declspec(dllexport) BOOL WINAPI DllMain(HANDLE, DWORD, LPVOID) { return TRUE; }
