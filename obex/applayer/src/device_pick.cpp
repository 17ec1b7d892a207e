// The device pick: Quorl's picker for the service the client needs, the
// last pick preselected and remembered, the pick turned into a target.
#include <quorl.h>

#include "obapp_pick.h"

namespace {

constexpr WCHAR kObexKey[] = u"Software\\Norvane Labs\\Bluetooth\\OBEX";
constexpr WCHAR kLastPick[] = u"LastPick";
constexpr DWORD kObjectTransferDevices = 0x10000000;  // service class bit: object transfer
constexpr DWORD kObjectPushService = 0x1105;
constexpr DWORD kFileTransferService = 0x1106;
constexpr DWORD kPickerMode = 4;
constexpr DWORD kLastPickBytes = 60;

void ShowStatus(const WCHAR* text) { MessageBoxW(nullptr, text, u"Status", MB_TOPMOST); }

// The last pick, read into `text` (cleared first; empty when there is none).
// False when the OBEX key cannot be opened.
bool ReadLastPick(WCHAR (&text)[kLastPickBytes / sizeof(WCHAR)]) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kObexKey, 0, 0, &key) != ERROR_SUCCESS) return false;
    ZeroMemory(text, sizeof(text));
    // One WCHAR of the cleared buffer is held back, so the text ends in a NUL even when the stored
    // value has none: at most 58 of the 60 bytes are filled.
    ReadRegValue(key, kLastPick, reinterpret_cast<BYTE*>(text), sizeof(text) - sizeof(WCHAR));
    RegCloseKey(key);
    return true;
}

// Best effort: when the key cannot be opened the address is not remembered, and the pick still
// goes on.
void RememberPick(const WCHAR* address) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kObexKey, 0, 0, &key) != ERROR_SUCCESS) return;
    // The size counts the terminator, as REG_SZ data should: 17 characters make 36 bytes.
    RegSetValueExW(key, kLastPick, 0, REG_SZ, reinterpret_cast<const BYTE*>(address),
                   static_cast<DWORD>((wcslen(address) + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}

// The target is filled only once the address has parsed, so every result but OBAPP_PICK_DONE
// leaves it and deviceName unchanged.
BYTE Pick(HWND owner, BOOL fileTransfer, WCHAR* deviceName, DWORD deviceNameUnits, ObexTpTarget* target) {
    QrDeviceRequest request;
    ZeroMemory(&request, sizeof(request));
    request.hwndOwner = owner;
    request.dwClassFilter = kObjectTransferDevices;
    request.dwServiceClass = fileTransfer ? kFileTransferService : kObjectPushService;
    request.dwMode = kPickerMode;
    WCHAR lastPick[kLastPickBytes / sizeof(WCHAR)] = {};
    // The request keeps a pointer to lastPick, so the buffer has to outlive the QrGetDevice call.
    // When the key cannot be opened, pszPreselect stays null.
    if (ReadLastPick(lastPick)) request.pszPreselect = lastPick;

    QrDeviceInfo info;
    ZeroMemory(&info, sizeof(info));
    DWORD listed = 0;
    if (QrGetDevice(&request, &info, &listed) != 0) {
        ShowStatus(u"QrGetDevice() failed.");
        return OBAPP_PICK_PICKER_FAILED;
    }
    // The count comes back in the request itself. Anything but exactly one pick ends quietly, with
    // no message and nothing remembered.
    if (request.dwPicked != 1) return OBAPP_PICK_NOTHING_PICKED;
    info.szAddress[sizeof(info.szAddress) / sizeof(WCHAR) - 1] = 0;  // the library's text, bounded
    RememberPick(info.szAddress);

    ObexBdAddress address;
    if (!ParseBdAddress(info.szAddress, &address)) {
        ShowStatus(u"Unable to parse address.");
        return OBAPP_PICK_BAD_ADDRESS;
    }
    target->kind = OBTRANSPORT_BLUETOOTH;
    target->lap = address.lap;
    target->uap = address.uap;
    target->nap = address.nap;
    target->channel = info.bChannel;
    // The size check keeps the unsigned subtraction below from wrapping at 0. wcsncpy adds no
    // terminator when the name fills the space, so the last unit is set separately: with 8 units,
    // up to 7 characters are copied and index 7 becomes 0.
    if (deviceName != nullptr && deviceNameUnits > 0) {
        info.szName[sizeof(info.szName) / sizeof(WCHAR) - 1] = 0;
        wcsncpy(deviceName, info.szName, deviceNameUnits - 1);
        deviceName[deviceNameUnits - 1] = 0;
    }
    return OBAPP_PICK_DONE;
}

}  // namespace

BYTE OBAPP_PickDevice(HWND owner, BOOL fileTransfer, ObexTpTarget* target) {
    return Pick(owner, fileTransfer, nullptr, 0, target);
}

BYTE OBAPP_PickDevice(HWND owner, BOOL fileTransfer, WCHAR* deviceName, DWORD deviceNameUnits, ObexTpTarget* target) {
    return Pick(owner, fileTransfer, deviceName, deviceNameUnits, target);
}
