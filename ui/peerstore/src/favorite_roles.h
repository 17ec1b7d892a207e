// The eight favourite roles: each role's bit, its settings value in the
// device window's key, its port key and the service class whose channel its
// port connects to.
#pragma once

#include <windows.h>

namespace peerstore {

struct FavoriteRole {
    DWORD bit;
    LPCWSTR settingsValue;
    LPCWSTR portKey;  // under "\Software\Norvane Labs\Bluetooth"
    WORD serviceClass;
};

// The role of exactly this bit; null for 0, a combination or any other value.
const FavoriteRole* FindFavoriteRole(DWORD role);

}  // namespace peerstore
