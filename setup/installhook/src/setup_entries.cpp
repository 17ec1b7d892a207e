// The entries the platform's installer calls while it installs or removes
// the package, and the library's entry point.
#include <ce_setup.h>
#include <irda_switch.h>

#include "installhook_ids.h"
#include "package_settings.h"
#include "platform_keys.h"
#include "running_windows.h"
#include "setup_run.h"
#include "setup_strings.h"

namespace {

// The installer's window, which owns the setup wizard and its boxes.
HWND g_hwndParent = nullptr;

LONG RunInstallExit(HWND hwndParent) {
    g_hwndParent = hwndParent;
    SaveDesktopConnection();
    return RunSetup(g_hwndParent);
}

}  // namespace

extern "C" {

__declspec(dllexport) codeINSTALL_INIT
    Install_Init(HWND hwndParent, BOOL fFirstCall, BOOL fPreviouslyInstalled, LPCWSTR pszInstallDir) {
    CloseRunningWindows();
    BackUpPlatformKeys(fPreviouslyInstalled);
    return codeINSTALL_INIT_CONTINUE;
}

__declspec(dllexport) codeINSTALL_EXIT
    Install_Exit(HWND hwndParent, LPCWSTR pszInstallDir, WORD cFailedDirs, WORD cFailedFiles, WORD cFailedRegKeys,
                 WORD cFailedRegVals, WORD cFailedShortcuts) {
    RunInstallExit(hwndParent);
    return codeINSTALL_EXIT_DONE;
}

__declspec(dllexport) codeUNINSTALL_INIT Uninstall_Init(HWND hwndParent, LPCWSTR pszInstallDir) {
    CloseRunningWindows();
    if (IsNodewardRunning()) {
        MessageBoxW(nullptr, SetupStr(IDS_UNINSTALL_WARNING), SetupStr(IDS_UNINSTALL_PROBLEM), MB_OK);
        return codeUNINSTALL_INIT_CANCEL;
    }
    RestoreDesktopConnection();
    return codeUNINSTALL_INIT_CONTINUE;
}

__declspec(dllexport) codeUNINSTALL_EXIT Uninstall_Exit(HWND hwndParent) {
    RestorePlatformKeys();
    DeletePackageSettings();
    EnableIrda();
    return codeUNINSTALL_EXIT_DONE;
}

// Runs the installation's last step outside the installer, for trying the setup.
__declspec(dllexport) LONG TestDll(HWND hwndParent) { return RunInstallExit(hwndParent); }

// The loader finds the entry point by its name, so it is visible like the exports.
__declspec(dllexport) BOOL WINAPI DllMain(HANDLE hInstance, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) StartSetupLibrary(static_cast<HINSTANCE>(hInstance));
    if (dwReason == DLL_PROCESS_DETACH) EndSetupLibrary();
    return TRUE;
}

}  // extern "C"
