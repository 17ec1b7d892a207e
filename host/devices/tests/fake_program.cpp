// A program for the loader's tests: exits with the length of its command
// line (or through ExitThread(0x42) when it starts with '!'), after recording
// its process id and module name.
#include <windows.h>

extern "C" {
__declspec(dllexport) DWORD g_fake_program_pid = 0;
__declspec(dllexport) WCHAR g_fake_program_module[MAX_PATH] = {};
}

extern "C" __declspec(dllexport) int WINAPI WinMain(HINSTANCE, HINSTANCE, LPWSTR command_line, int) {
    g_fake_program_pid = GetCurrentProcessId();
    GetModuleFileNameW(nullptr, g_fake_program_module, MAX_PATH);
    int n = 0;
    while (command_line[n]) ++n;
    if (n > 0 && command_line[0] == u'!') ExitThread(0x42);  // leaves without returning
    return n;
}
