// What a wizard tells the device window when it changed a favourite: the
// payload of WM_COPYDATA code 0 to "ListviewWClass" / "Bluetooth Devices".
#pragma once

#include <windows.h>

#define PEERVIEW_CD_FAVORITE 0

struct FavoriteChangedData {
    WCHAR NewAddress[20];       // the new favourite's address text
    WCHAR PreviousAddress[20];  // the role's previous favourite, empty when it had none
};
static_assert(sizeof(FavoriteChangedData) == 80, "FavoriteChangedData travels between programs: 80 bytes");
