// Registry content that any process may have written, read through every
// Peerstore call that parses it: device keys with values of any name, type
// and length, device keys of any name, service-cache instances and cached
// names. Checks beyond the sanitizers: every text handed back is terminated
// inside its field, a read never touches the address, and a favourite's
// port never names a device that does not hold the role.
//
// Input: a series of entries, each a selector byte, a length byte and that
// many bytes of data (fewer at the end of the input).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <host_testing/device.h>

#include "peerstore.h"

namespace {

constexpr WCHAR kRoot[] = u"\\Software\\Norvane Labs";
constexpr WCHAR kSettingsKey[] = u"\\Software\\Norvane Labs\\Peerview\\1.0";
constexpr WCHAR kDevicesKey[] = u"\\Software\\Norvane Labs\\Peerview\\1.0\\Devices\\";
constexpr WCHAR kCacheKey[] = u"\\Software\\Norvane Labs\\Bluetooth\\Friendly Name Cache\\";
constexpr WCHAR kPhonePort[] = u"\\Software\\Norvane Labs\\Bluetooth\\Norvane BT Phone";
constexpr WCHAR kAddress[] = u"00.11.22.33.44.55";

const WCHAR* const kNames[] = {
    u"DeviceName",
    u"DeviceClass",
    u"Location",
    u"IconIndex",
    u"ClockOffset",
    u"ServiceClass",
    u"PageScanMode",
    u"PageScanRepetitionMode",
    u"PageScanPeriodMode",
    u"MajorCoD",
    u"MinorCoD",
    u"DefaultDev",
    u"Paired",
    u"LinkKey",
    u"RfcommChannel",
    u"devicename",
};

void Require(bool condition) {
    if (!condition) abort();
}

bool TerminatedWithin(const WCHAR* text, size_t chars) { return wcsnlen(text, chars) < chars; }

HKEY Create(const std::u16string& path) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr);
    return key;
}

void SetValue(const std::u16string& path, const WCHAR* name, DWORD type, const uint8_t* data, size_t size) {
    HKEY key = Create(path);
    if (key == nullptr) return;
    RegSetValueExW(key, name, 0, type, data, static_cast<DWORD>(size));
    RegCloseKey(key);
}

std::u16string TextOf(const uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<WCHAR>(data[i] | (data[i + 1] << 8));
    return text;
}

// Lays out one entry; the selector's low bits choose what it is.
void Lay(uint8_t selector, const uint8_t* data, size_t size) {
    const DWORD type = (selector >> 4) & 7;  // REG_NONE to REG_MULTI_SZ
    const std::u16string device = std::u16string(kDevicesKey) + kAddress;
    switch (selector & 0x3) {
        case 0:  // a value of the device's record
            SetValue(device, kNames[(selector >> 2) & 0xF], type, data, size);
            break;
        case 1:  // a value of the device's cache entry
            SetValue(std::u16string(kCacheKey) + kAddress, kNames[(selector >> 2) & 0xF], type, data, size);
            break;
        case 2: {  // a service instance of a class the favourites look up
            const WCHAR* classes[] = {u"1101", u"1103", u"1108", u"1126"};
            std::u16string instance = size > 1 ? TextOf(data, size) : u"P1";
            SetValue(device + u"\\Services\\" + classes[selector >> 6] + u"\\" + instance, u"RFCOMM Channel", type,
                     data, size);
            break;
        }
        default: {  // another device key, of any name, holding every role
            const uint8_t roles[4] = {0xFF, 0xFF, 0, 0};
            SetValue(std::u16string(kDevicesKey) + TextOf(data, size), u"DefaultDev", REG_DWORD, roles, 4);
            break;
        }
    }
}

void CheckReads() {
    DeviceRecord record;
    std::memset(&record, 0xFF, sizeof record);
    std::memcpy(record.Address, kAddress, sizeof kAddress);
    ReadDeviceRecord(&record);
    Require(std::memcmp(record.Address, kAddress, sizeof kAddress) == 0);
    Require(TerminatedWithin(record.DeviceName, PEERSTORE_NAME_CHARS) || record.DeviceName[0] == 0xFFFF);
    ReadDeviceRecordFromCache(&record);
    Require(std::memcmp(record.Address, kAddress, sizeof kAddress) == 0);

    WCHAR name[PEERSTORE_NAME_CHARS];
    std::memset(name, 0xFF, sizeof name);
    FriendlyNameLookup(kAddress, name);
    Require(TerminatedWithin(name, PEERSTORE_NAME_CHARS));
    GetServiceRfcomm(kAddress, 0x1101);
    TypeOfFavorite(&record);
}

void CheckFavourite() {
    WCHAR address[PEERSTORE_ADDRESS_CHARS];
    WCHAR name[PEERSTORE_NAME_CHARS];
    if (GetFavoriteDevice(FAVORITE_PHONE, address, name)) {
        Require(TerminatedWithin(address, PEERSTORE_ADDRESS_CHARS));
        Require(TerminatedWithin(name, PEERSTORE_NAME_CHARS));
    }
    SetFavoriteDevice(FAVORITE_PHONE, kAddress);
    // The port names the device that now holds the role, or searches.
    WCHAR port[64] = {};
    DWORD size = sizeof port - sizeof(WCHAR);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPhonePort, 0, 0, &key) != ERROR_SUCCESS) return;
    const LONG read = RegQueryValueExW(key, u"Remote Address", nullptr, nullptr, reinterpret_cast<BYTE*>(port), &size);
    RegCloseKey(key);
    Require(read == ERROR_SUCCESS);
    if (port[0] == 0) return;
    DeviceRecord holder{};
    std::memcpy(holder.Address, port, sizeof holder.Address - sizeof(WCHAR));
    Require(ReadDeviceRecord(&holder) == 1);
    Require((holder.DefaultDev & FAVORITE_PHONE) != 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::unique_ptr<host_testing::TempDeviceRoot> root = std::make_unique<host_testing::TempDeviceRoot>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kRoot);
    RegCloseKey(Create(kSettingsKey));
    for (size_t at = 0; at + 1 < size;) {
        const uint8_t selector = data[at];
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        Lay(selector, data + at + 2, length);
        at += 2 + length;
    }
    CheckReads();
    CheckFavourite();
    return 0;
}
