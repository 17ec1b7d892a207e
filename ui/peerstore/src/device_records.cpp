// Device records: one registry key per known device, and the RFCOMM
// channels its service cache records.
#include "peerstore.h"

#include "device_records.h"
#include "key_paths.h"
#include "record_values.h"
#include "reg_key.h"

namespace peerstore {
namespace {

// The cache's instance that names the device's primary service.
constexpr WCHAR kPrimaryInstance[] = TEXT("P1");
constexpr WCHAR kChannelValue[] = TEXT("RFCOMM Channel");
constexpr DWORD kSubkeyNameChars = 256;

int ReadRecordFrom(const KeyPath& path, DeviceRecord* record) {
    if (record == nullptr || !path.usable()) return 0;
    RegKey key = RegKey::Open(path.get());
    if (!key) return 0;
    ReadRecordValues(key.get(), *record);
    return 1;
}

enum class InstanceLookup { kChannel, kNoChannel, kNoKey };

// The channel of one instance of a service class.
InstanceLookup InstanceChannel(const KeyPath& classPath, LPCWSTR instance, DWORD* channel) {
    KeyPath path = classPath;
    path.Append(TEXT("\\")).Append(instance);
    if (!path.usable()) return InstanceLookup::kNoKey;
    RegKey key = RegKey::Open(path.get());
    if (!key) return InstanceLookup::kNoKey;
    DWORD size = sizeof *channel;
    const LONG result =
        RegQueryValueExW(key.get(), kChannelValue, nullptr, nullptr, reinterpret_cast<BYTE*>(channel), &size);
    return result == ERROR_SUCCESS ? InstanceLookup::kChannel : InstanceLookup::kNoChannel;
}

}  // namespace

bool ReadKnownDevice(LPCWSTR address, DeviceRecord& record) {
    record = DeviceRecord{};
    if (!IsAddressText(address)) return false;
    wcscpy_s(record.Address, PEERSTORE_ADDRESS_CHARS, address);
    return ReadDeviceRecord(&record) != 0;
}

}  // namespace peerstore

using namespace peerstore;

PEERSTORE_API void WriteDeviceRecord(const DeviceRecord* record) {
    if (record == nullptr) return;
    KeyPath path = DeviceKeyPath(record->Address);
    if (!path.usable()) return;
    RegKey key = RegKey::Create(path.get());
    if (key) WriteRecordValues(key.get(), *record);
}

PEERSTORE_API int ReadDeviceRecord(DeviceRecord* record) {
    return record == nullptr ? 0 : ReadRecordFrom(DeviceKeyPath(record->Address), record);
}

PEERSTORE_API int ReadDeviceRecordFromCache(DeviceRecord* record) {
    return record == nullptr ? 0 : ReadRecordFrom(CacheKeyPath(record->Address), record);
}

PEERSTORE_API int DeleteDeviceRecord(LPCWSTR address) {
    // Checked first: an empty name would otherwise name every device at once.
    if (!IsAddressText(address)) return 0;
    RegKey devices = RegKey::Open(kDevicesKey);
    if (!devices) return 0;
    return RegDeleteKeyW(devices.get(), address) == ERROR_SUCCESS ? 1 : 0;
}

PEERSTORE_API int GetServiceRfcomm(LPCWSTR address, DWORD serviceClass) {
    KeyPath classPath = ServiceClassKeyPath(address, static_cast<WORD>(serviceClass));
    if (!classPath.usable()) return -1;
    RegKey classKey = RegKey::Open(classPath.get());
    if (!classKey) return -1;
    int result = -1;
    for (DWORD index = 0;; ++index) {
        WCHAR instance[kSubkeyNameChars];
        DWORD chars = kSubkeyNameChars;
        if (RegEnumKeyExW(classKey.get(), index, instance, &chars, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        DWORD channel = 0;
        const InstanceLookup lookup = InstanceChannel(classPath, instance, &channel);
        if (lookup == InstanceLookup::kNoKey) break;  // the cache changed under us: keep what was found
        if (lookup == InstanceLookup::kNoChannel) continue;
        // The primary instance wins over any other; otherwise the first found.
        if (result == -1 || wcscmp(instance, kPrimaryInstance) == 0) result = static_cast<int>(channel);
    }
    return result;
}
