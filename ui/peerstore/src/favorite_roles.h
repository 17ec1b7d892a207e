// The eight favourite roles: each role's bit, its settings value in the
// device window's key, its port key and the service class whose channel its
// port connects to.
#pragma once

#include <windows.h>

namespace peerstore {

// Service classes (Bluetooth assigned numbers) the roles connect to.
inline constexpr WORD kSerialPort = 0x1101;
inline constexpr WORD kLanAccess = 0x1102;
inline constexpr WORD kDialupNetworking = 0x1103;
inline constexpr WORD kHeadset = 0x1108;
inline constexpr WORD kFax = 0x1111;

struct FavoriteRole {
    DWORD bit;
    LPCWSTR settingsValue;
    LPCWSTR portKey;  // under "\Software\Norvane Labs\Bluetooth"
    WORD serviceClass;
};

// The role of exactly this bit; null for 0, a combination or any other value.
const FavoriteRole* FindFavoriteRole(DWORD role);

}  // namespace peerstore
