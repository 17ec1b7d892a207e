// Favourites: each role's favourite device is recorded in three places (the
// role bit in the device's record, the role's settings value and the role's
// port key), which these calls keep consistent.
#include "peerstore.h"

#include <functional>

#include "device_records.h"
#include "favorite_roles.h"
#include "key_paths.h"
#include "reg_key.h"

namespace peerstore {
namespace {

constexpr DWORD kSubkeyNameChars = 256;

// Device type numbers the device window gives computers that are not
// handhelds, and imaging devices.
constexpr DWORD kComputerDevice = 3;
constexpr DWORD kImagingDevice = 8;
constexpr DWORD kAnyDevice = 0xFFFFFFFF;
constexpr WORD kHardcopyPrinting = 0x1126;  // hardcopy cable replacement printing

struct RoleRule {
    WORD serviceClass;  // present in the device's service cache
    DWORD deviceClass;  // and the device of this type (kAnyDevice: any)
    DWORD roles;        // adds these roles
};

constexpr RoleRule kRoleRules[] = {
    {0x1103, kAnyDevice, FAVORITE_PHONE},
    {0x1102, kAnyDevice, FAVORITE_LAP},
    {0x1101, kComputerDevice, FAVORITE_DESKTOP},
    {0x1101, kImagingDevice, FAVORITE_PRINTER},
    {kHardcopyPrinting, kAnyDevice, FAVORITE_PRINTER},
    {0x1111, kAnyDevice, FAVORITE_FAX},
    {0x1101, kAnyDevice, FAVORITE_COM | FAVORITE_COM2},
    {0x1108, kAnyDevice, FAVORITE_HEADSET},
};

// Calls `visit` with the record of each known device, in the registry's
// order, until it returns false. False when the devices key cannot be
// opened. Keys whose names cannot be addresses are passed over.
bool ForEachKnownDevice(const std::function<bool(DeviceRecord&)>& visit) {
    RegKey devices = RegKey::Open(kDevicesKey);
    if (!devices) return false;
    for (DWORD index = 0;; ++index) {
        WCHAR name[kSubkeyNameChars];
        DWORD chars = kSubkeyNameChars;
        if (RegEnumKeyExW(devices.get(), index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        DeviceRecord record;
        if (!IsAddressText(name)) continue;
        ReadKnownDevice(name, record);
        if (!visit(record)) break;
    }
    return true;
}

// Takes the role from every device that holds it; its settings value goes
// to 0 when one did.
void ClearRoleHolders(const FavoriteRole& role, const RegKey& settings) {
    bool held = false;
    ForEachKnownDevice([&](DeviceRecord& record) {
        if ((record.DefaultDev & role.bit) == 0) return true;
        record.DefaultDev &= ~role.bit;
        WriteDeviceRecord(&record);
        held = true;
        return true;
    });
    if (held) settings.SetDword(role.settingsValue, 0);
}

// Writes the role's port key: client mode with the device's channel, or
// search mode without a record. 1 when written; 0 when the device offers
// no channel for the role or the key cannot be created.
int WritePortKey(const FavoriteRole& role, const DeviceRecord* record) {
    DWORD channel = 0;
    if (record != nullptr) {
        const int cached = GetServiceRfcomm(record->Address, role.serviceClass);
        channel = cached == -1 ? record->RfcommChannel : static_cast<DWORD>(cached);
        if (cached == -1 && channel == 0) return 0;
    }
    KeyPath path(kBluetoothKey);
    path.Append(TEXT("\\")).Append(role.portKey);
    RegKey key = RegKey::Create(path.get());
    if (!key) return 0;
    key.SetText(TEXT("Remote Address"), record != nullptr ? record->Address : TEXT(""));
    key.SetText(TEXT("Mode"), record != nullptr ? TEXT("client") : TEXT("search"));
    key.SetDword(TEXT("PORTWEAVE Channel"), channel);
    return 1;
}

// True when the device's service cache has a key for the class, with or
// without instances.
bool HasCachedServiceClass(LPCWSTR address, WORD serviceClass) {
    KeyPath path = ServiceClassKeyPath(address, serviceClass);
    return path.usable() && static_cast<bool>(RegKey::Open(path.get()));
}

}  // namespace
}  // namespace peerstore

using namespace peerstore;

PEERSTORE_API int GetFavoriteDevice(DWORD role, LPWSTR address, LPWSTR name) {
    const FavoriteRole* known = FindFavoriteRole(role);
    if (known == nullptr) return 0;
    DeviceRecord holder{};
    bool found = false;
    ForEachKnownDevice([&](DeviceRecord& record) {
        found = (record.DefaultDev & known->bit) != 0;
        if (found) holder = record;
        return !found;
    });
    if (!found) return 0;
    if (address != nullptr) wcscpy_s(address, PEERSTORE_ADDRESS_CHARS, holder.Address);
    if (name != nullptr) wcscpy_s(name, PEERSTORE_NAME_CHARS, holder.DeviceName);
    return 1;
}

PEERSTORE_API int SetFavoriteDevice(DWORD role, LPCWSTR address) {
    const FavoriteRole* known = FindFavoriteRole(role);
    if (known == nullptr) return 0;
    if (address != nullptr && !IsAddressText(address)) return 0;
    RegKey settings = RegKey::Open(kSettingsKey);
    if (!settings) return 0;
    // A device without a record cannot take the role: refused before the
    // role is taken from anyone, so the three places stay as they were.
    DeviceRecord chosen;
    if (address != nullptr && !ReadKnownDevice(address, chosen)) return 0;

    ClearRoleHolders(*known, settings);
    if (address == nullptr) return WritePortKey(*known, nullptr);

    if (!ReadKnownDevice(address, chosen)) return 0;  // deleted meanwhile
    chosen.DefaultDev |= known->bit;
    WriteDeviceRecord(&chosen);
    settings.SetDword(known->settingsValue, 1);
    if (WritePortKey(*known, &chosen)) return 1;
    // No channel for the role: the port searches rather than keep naming a
    // device that no longer holds the role.
    WritePortKey(*known, nullptr);
    return 0;
}

PEERSTORE_API DWORD TypeOfFavorite(const DeviceRecord* record) {
    if (record == nullptr) return 0;
    DWORD roles = 0;
    for (const RoleRule& rule : kRoleRules) {
        if (rule.deviceClass != kAnyDevice && rule.deviceClass != record->DeviceClass) continue;
        if (HasCachedServiceClass(record->Address, rule.serviceClass)) roles |= rule.roles;
    }
    return roles;
}
