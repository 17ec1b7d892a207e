/*
 * Turns a peer's address text into a Bluetooth target from the registry. The text is checked
 * first, then its services key is opened and the subkeys are walked until one yields a channel.
 * The target is written only after all of that succeeds, so a failed lookup leaves it as it was.
 */
#include "push_target.h"

#include "obapp_pick.h"

namespace {

constexpr WCHAR kServiceKey[] = u"Software\\Norvane Labs\\Peerview\\1.0\\Devices\\%s\\Services\\1105";

// The "RFCOMM Channel" of the first service record under `services` that has one.
BOOL FirstChannel(HKEY services, DWORD* channel) {
    // Only a failed enumeration, such as the end of the subkeys, gives FALSE; a subkey that does
    // not open is passed over.
    for (DWORD index = 0;; ++index) {
        WCHAR name[260];
        DWORD units = 260;
        if (RegEnumKeyExW(services, index, name, &units, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return FALSE;
        HKEY record = nullptr;
        if (RegOpenKeyExW(services, name, 0, 0, &record) != ERROR_SUCCESS) continue;
        DWORD type = 0, value = 0, size = sizeof(value);
        const LONG read =
            RegQueryValueExW(record, u"RFCOMM Channel", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(record);
        // A value of another type or size counts as absent.
        if (read == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value)) {
            *channel = value;
            return TRUE;
        }
    }
}

}  // namespace

DWORD LookupPushTarget(const WCHAR* address, ObexTpTarget* target) {
    // The address becomes part of a key path: only a well-formed address
    // text is looked up.
    ObexBdAddress parsed{};
    if (address == nullptr || !ParseBdAddress(address, &parsed)) return kTargetBadAddress;
    WCHAR path[160];
    wsprintfW(path, kServiceKey, address);
    HKEY services = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, 0, &services) != ERROR_SUCCESS) return kTargetNotCached;
    DWORD channel = 0;
    const BOOL found = FirstChannel(services, &channel);
    RegCloseKey(services);
    if (!found) return kTargetNoChannel;
    target->kind = OBTRANSPORT_BLUETOOTH;
    target->lap = parsed.lap;
    target->uap = parsed.uap;
    target->nap = parsed.nap;
    // Keeps the low byte: 0x109 gives channel 9.
    target->channel = static_cast<BYTE>(channel & 0xFF);
    return kTargetFound;
}
