#include "setup_strings.h"

namespace {

HINSTANCE g_hInstance = nullptr;

}  // namespace

void SetSetupInstance(HINSTANCE hInstance) { g_hInstance = hInstance; }

HINSTANCE SetupInstance() { return g_hInstance; }

LPCWSTR SetupStr(UINT uID) {
    // With no room given, LoadString hands out a pointer to the table's own
    // text, which is stored terminated.
    LPCWSTR pszText = nullptr;
    if (LoadStringW(g_hInstance, uID, reinterpret_cast<LPWSTR>(&pszText), 0) <= 0 || pszText == nullptr)
        return TEXT("");
    return pszText;
}
