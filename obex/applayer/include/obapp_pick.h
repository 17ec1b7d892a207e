// Picking the peer of an OBEX client: Quorl's device picker for the Object
// Push or File Transfer service, the last pick remembered ("LastPick" under
// HKLM "Software\Norvane Labs\Bluetooth\OBEX") and preselected next time,
// and the pick turned into the ObexTpTarget that OBAPP_TpConnect needs.
// Programs that pick link Quorl.
#pragma once

#include <windows.h>

#include "parcelink.h"

// OBAPP_PickDevice's answers.
#define OBAPP_PICK_DONE 0
#define OBAPP_PICK_BAD_ADDRESS 2     // the picker's address text did not parse
#define OBAPP_PICK_PICKER_FAILED 4   // the picker could not run
#define OBAPP_PICK_NOTHING_PICKED 5  // the user cancelled

// A device address in its parts.
typedef struct ObexBdAddress {
    DWORD lap;  // lower address part (24 bits)
    BYTE uap;   // upper address part
    WORD nap;   // non-significant address part
} ObexBdAddress;

// Runs the picker (a message box tells of a failure) and fills `target`.
BYTE OBAPP_PickDevice(HWND owner, BOOL fileTransfer, ObexTpTarget* target);
// The remote folder browser's form: also copies the device's name into
// `deviceName` (`deviceNameUnits` characters with the terminator; cut to fit).
BYTE OBAPP_PickDevice(HWND owner, BOOL fileTransfer, WCHAR* deviceName, DWORD deviceNameUnits, ObexTpTarget* target);

// "NN.NN.UU.LL.LL.LL": six two-digit hexadecimal groups (either case)
// separated by dots, most significant first. 1 when `text` is one.
extern "C" BOOL ParseBdAddress(const WCHAR* text, ObexBdAddress* address);
// Reads one value of an open key into `buffer` (`bufferSize` bytes); 1 when
// the read succeeded.
extern "C" BOOL ReadRegValue(HKEY key, const WCHAR* valueName, BYTE* buffer, DWORD bufferSize);
