// Modules: every deliverable is a real shared library, loaded by its device
// name ("Stackgate.dll", "\Windows\Peerview.exe"), as on the device.
#pragma once

#include "winbase.h"

// As "void (*)(void)", so casting it to the real signature is warning-free.
typedef void(WINAPI* FARPROC)(void);

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// The entry point a module may export: BOOL WINAPI DllMain(HANDLE, DWORD, LPVOID).
typedef BOOL(WINAPI* PDLLMAIN)(HANDLE hinstDLL, DWORD dwReason, LPVOID lpvReserved);

HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
#define LoadLibrary LoadLibraryW
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
#define LoadLibraryEx LoadLibraryExW
BOOL FreeLibrary(HMODULE hLibModule);
// Windows CE names exports in 16-bit text; the 8-bit form is also accepted.
FARPROC GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName);
FARPROC GetProcAddressA(HMODULE hModule, LPCSTR lpProcName);
inline FARPROC GetProcAddress(HMODULE hModule, LPCWSTR lpProcName) { return GetProcAddressW(hModule, lpProcName); }
inline FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) { return GetProcAddressA(hModule, lpProcName); }
// The device path of a module ("\Windows\Stackgate.dll"); NULL: the
// calling process's program.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
#define GetModuleFileName GetModuleFileNameW
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
#define GetModuleHandle GetModuleHandleW

// ---- Processes -------------------------------------------------------------
typedef struct _PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;
typedef struct _STARTUPINFOW {
    DWORD cb;
} STARTUPINFOW, *LPSTARTUPINFOW;
// Starts a program ("\Windows\Peerview.exe" or "Peerview.exe"): its WinMain
// runs on a new thread in a new process with the command line.
BOOL CreateProcessW(LPCWSTR pszImageName, LPCWSTR pszCmdLine, LPSECURITY_ATTRIBUTES psaProcess,
                    LPSECURITY_ATTRIBUTES psaThread, BOOL fInheritHandles, DWORD fdwCreate, LPVOID pvEnvironment,
                    LPCWSTR pszCurDir, LPSTARTUPINFOW psiStartInfo, LPPROCESS_INFORMATION pProcInfo);
#define CreateProcess CreateProcessW
__attribute__((noreturn)) void ExitProcess(UINT uExitCode);
