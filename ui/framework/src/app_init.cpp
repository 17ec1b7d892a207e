// Program initialisation: the framework's state, the resource library and
// the strings read from it.
#include "app_state.h"
#include "nrvnapp.h"
#include "resource_library_name.h"

namespace nrvn {
namespace {

// Holds the one AppState of this module and the calls that fill and use it. Nrvn_InitApp settles
// which instance resources come from, the separate library or the module itself, and ResStr and
// ResourceInstance read that choice afterwards. Nrvn_ExitApp points it back to the module.
// Nrvn_LoadModuleString and Nrvn_GetKvrRev touch none of this state, so they work before
// initialisation too.
AppState g_state;

constexpr WCHAR kHelpViewer[] = u"peghelp.exe";

}  // namespace

AppState& State() { return g_state; }

HINSTANCE ResourceInstance() { return g_state.initialised ? g_state.resource_instance : GetModuleHandleW(nullptr); }

}  // namespace nrvn

using nrvn::State;

int Nrvn_InitApp(HINSTANCE hInstance, HINSTANCE* phResInstance, LPCWSTR pszHelpFile, DWORD dwHelpTopics) {
    nrvn::AppState& state = State();
    nrvn::InitPlatformControls();
    wcsncpy_s(state.help_file, nrvn::kPathChars, pszHelpFile != nullptr ? pszHelpFile : u"", _TRUNCATE);
    wcsncpy_s(state.help_viewer, nrvn::kPathChars, nrvn::kHelpViewer, _TRUNCATE);
    state.help_topics = dwHelpTopics;
    state.module_instance = hInstance;
    // The module is the fallback, set first so that a missing name or a failed load below still
    // leaves a usable instance.
    state.resource_instance = hInstance;
    if (phResInstance != nullptr) {
        // A missing library is no error: the program's own resources serve.
        WCHAR library[nrvn::kPathChars];
        if (nrvn::ResourceLibraryNameOf(hInstance, library, nrvn::kPathChars)) {
            if (HINSTANCE loaded = LoadLibraryW(library)) state.resource_instance = loaded;
        }
        *phResInstance = state.resource_instance;
    }
    nrvn::ForgetScreenResolution();
    state.initialised = 1;
    return 1;
}

void Nrvn_ExitApp(void) {
    nrvn::AppState& state = State();
    // The comparison keeps the module from being freed as if it were the library, and makes a
    // second call do nothing. Strings obtained from ResStr point into the library and must not be
    // used after this.
    if (state.resource_instance != nullptr && state.resource_instance != state.module_instance) {
        FreeLibrary(state.resource_instance);
        // Later reads use the module's own resources, never the freed library.
        state.resource_instance = state.module_instance;
    }
}

LPCWSTR ResStr(UINT uID) {
    if (!State().initialised) {
        MessageBoxW(nullptr,
                    u"ResStr was called before calling Nrvn_InitApp() - this will not work and will lead to a crash.",
                    u"NrvnApp", MB_ICONSTOP | MB_TOPMOST);
        return nullptr;
    }
    // The pointer form: the string inside the loaded table, with its terminator.
    return reinterpret_cast<LPCWSTR>(LoadStringW(State().resource_instance, uID, nullptr, 0));
}

int Nrvn_LoadModuleString(HMODULE hModule, UINT uID, LPWSTR pszBuffer, int cchBuffer) {
    if (pszBuffer == nullptr || cchBuffer <= 0) return 0;
    // Emptied before the first step that can fail, so each later return of 0 leaves a valid empty
    // string.
    pszBuffer[0] = 0;
    WCHAR name[nrvn::kPathChars];
    if (!nrvn::ResourceLibraryNameOf(hModule, name, nrvn::kPathChars)) return 0;
    HINSTANCE library = LoadLibraryW(name);
    if (library == nullptr) return 0;
    int loaded = static_cast<int>(LoadStringW(library, uID, pszBuffer, cchBuffer));
    FreeLibrary(library);
    if (loaded <= 0) pszBuffer[0] = 0;
    return loaded > 0 ? 1 : 0;
}

DWORD Nrvn_GetKvrRev(void) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs\\KVR", 0, 0, &key) != ERROR_SUCCESS) return 0;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    // A value of another type or size counts as missing; one larger than four bytes makes the
    // query itself fail.
    LONG status = RegQueryValueExW(key, u"KVRRev", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value) ? value : 0;
}
