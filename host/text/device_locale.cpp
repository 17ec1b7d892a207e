/*
 * Keeps two locale ids in the registry and turns an LCID argument into its locale data. Reads and
 * writes both check the id with FindLocale, so an unknown id is neither stored nor returned from
 * the registry. Nothing is cached: each lookup of a default reads the registry again.
 */
#include "text/device_locale.h"

namespace hosttext {
namespace {

constexpr LCID kDefaultLocale = 0x0409;
constexpr const WCHAR* kKey = u"nls";

LCID ReadLocale(const WCHAR* value, LCID fallback) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, 0, &key) != ERROR_SUCCESS) return fallback;
    DWORD id = 0, type = 0, size = sizeof(id);
    const LONG rc = RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&id), &size);
    RegCloseKey(key);
    // A value of another type or size, or an id without locale data, counts as if it were not set.
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(id) || FindLocale(id) == nullptr) return fallback;
    return id;
}

bool StoreLocale(const WCHAR* value, LCID id) {
    if (FindLocale(id) == nullptr) return false;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD data = id;
    const LONG rc = RegSetValueExW(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

}  // namespace

LCID UserLocale() { return ReadLocale(u"DefaultLCID", kDefaultLocale); }
// An unset system locale follows the user's, and that in turn falls back to kDefaultLocale.
LCID SystemLocale() { return ReadLocale(u"SystemLCID", UserLocale()); }
bool StoreUserLocale(LCID id) { return StoreLocale(u"DefaultLCID", id); }
bool StoreSystemLocale(LCID id) { return StoreLocale(u"SystemLCID", id); }

const LocaleData* ResolveLocale(LCID id) {
    const LANGID language = LANGIDFROMLCID(id);
    if (language == LANG_USER_DEFAULT || language == LANG_NEUTRAL) return FindLocale(UserLocale());
    if (language == LANG_SYSTEM_DEFAULT) return FindLocale(SystemLocale());
    if (id == LOCALE_INVARIANT) return FindLocale(kDefaultLocale);
    // Only the language part is looked up, so 0x00010407 finds the same data as 0x0407.
    return FindLocale(language);
}

}  // namespace hosttext
