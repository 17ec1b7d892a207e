// What other programs send the device window (class "ListviewWClass",
// title "Bluetooth Devices") and what it sends the device manager.
//
// WM_COPYDATA codes (COPYDATASTRUCT dwData):
//   PEERVIEW_CD_FAVORITE  a FavoriteChangedData (cbData at least 80), after
//                         SetFavoriteDevice stored the role's new favourite;
//   PEERVIEW_CD_REFRESH   one address text: the device's record changed;
//   PEERVIEW_CD_ADD       one address text: a device record was added.
// An address text is "xx.xx.xx.xx.xx.xx" (hexadecimal pairs); texts of any
// other shape are refused as unknown devices.
#pragma once

#include <windows.h>

#include <stddef.h>

#define PEERVIEW_ADDRESS_CHARS 20

#define PEERVIEW_CD_FAVORITE 0
#define PEERVIEW_CD_REFRESH 1
#define PEERVIEW_CD_ADD 2

#define WM_PEERVIEW_REFRESH (WM_USER + 9)          // re-read the selected device
#define WM_PEERVIEW_NEWDEVICES (WM_USER + 12)      // run the new-device wizard
#define WM_PEERVIEW_PAIR (WM_USER + 14)            // ask the device manager to pair the selected device
#define WM_PEERVIEW_HEADSET_AUDIO (WM_USER + 114)  // wParam 1: headset audio available, 0: not

// To the device manager ("Device Manager").
#define NODEWARD_CD_PAIR 0
#define WM_NODEWARD_REQUEST (WM_USER + 22)  // lParam: the requesting window

// Senders clear all 80 bytes before filling them.
struct FavoriteChangedData {
    WCHAR NewAddress[PEERVIEW_ADDRESS_CHARS];       // the role's new favourite
    WCHAR PreviousAddress[PEERVIEW_ADDRESS_CHARS];  // empty when the role had none
};
static_assert(sizeof(FavoriteChangedData) == 80, "FavoriteChangedData crosses processes: 80 bytes");

struct PairRequestData {
    WCHAR Address[PEERVIEW_ADDRESS_CHARS];
    DWORD Flags;  // always 0
};
static_assert(sizeof(PairRequestData) == 44, "PairRequestData crosses processes: 44 bytes");
static_assert(offsetof(PairRequestData, Flags) == 40);
