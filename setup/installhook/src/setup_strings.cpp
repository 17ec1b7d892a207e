/*
 * Keeps separate handles for the library's code and its resources, both set by StartSetupLibrary,
 * which has to run before the getters are of use.
 */
#include "setup_strings.h"

#include <nrvnapp.h>

namespace {

HINSTANCE g_hInstance = nullptr;
HINSTANCE g_hResInstance = nullptr;

}  // namespace

void StartSetupLibrary(HINSTANCE hInstance) {
    g_hInstance = hInstance;
    // A starting value; Nrvn_InitApp receives its address and can replace it.
    g_hResInstance = hInstance;
    if (!Nrvn_InitApp(hInstance, &g_hResInstance, nullptr, 0))
        MessageBoxW(nullptr, TEXT("Nrvn_InitApp failed."), TEXT("Status"), MB_OK | MB_TOPMOST);
}

void EndSetupLibrary() { Nrvn_ExitApp(); }

HINSTANCE SetupInstance() { return g_hInstance; }

HINSTANCE SetupResInstance() { return g_hResInstance; }

LPCWSTR SetupStr(UINT uID) {
    LPCWSTR pszText = ResStr(uID);
    return pszText != nullptr ? pszText : TEXT("");
}
