// The friendly-name cache: names of remote devices that are not (yet) known
// devices, one key per address, kept until the whole cache is destroyed.
#include "peerstore.h"

#include "device_records.h"
#include "key_paths.h"
#include "reg_key.h"

namespace {

// A cached name needing more bytes than this is not returned by a lookup;
// the output's last characters then always have room for the terminator.
constexpr DWORD kLookupBytes = 500;

}  // namespace

using namespace peerstore;

PEERSTORE_API int AddFriendlyNameToCache(LPCWSTR address, LPCWSTR name, DWORD clockOffset, DWORD majorClass) {
    KeyPath path = CacheKeyPath(address);
    if (!path.usable()) return 1;
    RegKey key = RegKey::Create(path.get());
    if (!key) return 1;
    // A name from the air is kept to what a record's name field holds.
    WCHAR stored[PEERSTORE_NAME_CHARS] = {};
    if (name != nullptr) wcsncpy_s(stored, PEERSTORE_NAME_CHARS, name, _TRUNCATE);
    key.SetText(TEXT("DeviceName"), stored);
    key.SetDword(TEXT("ClockOffset"), clockOffset);
    key.SetDword(TEXT("MajorCoD"), majorClass);
    return 0;
}

PEERSTORE_API int FriendlyNameLookup(LPCWSTR address, LPWSTR name) {
    if (name == nullptr) return 0;
    name[0] = 0;
    // A known device answers from its record, even with no name in it.
    DeviceRecord record;
    if (ReadKnownDevice(address, record)) {
        wcscpy_s(name, PEERSTORE_NAME_CHARS, record.DeviceName);
        return 1;
    }
    KeyPath path = CacheKeyPath(address);
    if (!path.usable()) return 0;
    RegKey key = RegKey::Open(path.get());
    if (!key) return 0;
    DWORD size = kLookupBytes;
    if (RegQueryValueExW(key.get(), TEXT("DeviceName"), nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size) !=
        ERROR_SUCCESS) {
        name[0] = 0;
        return 0;
    }
    // A stored name need not carry its terminator.
    name[size / sizeof(WCHAR)] = 0;
    return 1;
}

PEERSTORE_API void DestroyFriendlyNameCache(void) {
    RegKey bluetooth = RegKey::Open(kBluetoothKey);
    if (bluetooth) RegDeleteKeyW(bluetooth.get(), kFriendlyNameCacheName);
}
