// The library's texts from its own string table, where the application
// framework is not part of the build (and the setup wizard with it).
#include "setup_strings.h"

namespace {

HINSTANCE g_hInstance = nullptr;

}  // namespace

void StartSetupLibrary(HINSTANCE hInstance) { g_hInstance = hInstance; }

void EndSetupLibrary() {}

HINSTANCE SetupInstance() { return g_hInstance; }

HINSTANCE SetupResInstance() { return g_hInstance; }

LPCWSTR SetupStr(UINT uID) {
    // With no room given, LoadString hands out a pointer to the table's own
    // text, which is stored terminated.
    LPCWSTR pszText = nullptr;
    if (LoadStringW(g_hInstance, uID, reinterpret_cast<LPWSTR>(&pszText), 0) <= 0 || pszText == nullptr)
        return TEXT("");
    return pszText;
}
