// The device's locale: the user's and the system's, kept in the device's
// registry (HKEY_LOCAL_MACHINE\nls, "DefaultLCID" and "SystemLCID") so
// each device root keeps its own. English (United States) until set.
#pragma once

#include <windows.h>

#include "text/locale_data.h"

namespace hosttext {

LCID UserLocale();
LCID SystemLocale();
// Stores a locale the device knows; false (nothing stored) otherwise.
bool StoreUserLocale(LCID id);
bool StoreSystemLocale(LCID id);

// The locale an LCID argument names: the defaults (LOCALE_USER_DEFAULT,
// LOCALE_SYSTEM_DEFAULT, LOCALE_NEUTRAL), LOCALE_INVARIANT (English) or a
// language the device knows (the sort id is ignored). Null otherwise.
const LocaleData* ResolveLocale(LCID id);

}  // namespace hosttext
