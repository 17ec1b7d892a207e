/*
 * Keeps the device records in a packed array, filled from the registry and searched by address.
 * Storing a record hands it to the list, which deletes it on removal or in the final cleanup.
 * Indexes are valid only until a removal, which moves later records down.
 */
#include "known_devices.h"

#include <string.h>

namespace {

constexpr LPCWSTR kDevicesKey = u"\\Software\\Norvane Labs\\Peerview\\1.0\\Devices";
constexpr DWORD kKeyNameChars = 256;

}  // namespace

KnownDeviceList& KnownDevices() {
    static KnownDeviceList list;
    return list;
}

DeviceRecord*& SelectedDevice() {
    static DeviceRecord* selected = nullptr;
    return selected;
}

DeviceRecord* NewDeviceRecord(LPCWSTR address) {
    auto* record = new DeviceRecord{};
    // wcsncpy adds no terminator when it cuts a long address, so the last character is set to 0
    // explicitly.
    wcsncpy(record->Address, address, PEERSTORE_ADDRESS_CHARS - 1);
    record->Address[PEERSTORE_ADDRESS_CHARS - 1] = 0;
    return record;
}

void FreeDeviceRecord(DeviceRecord* record) { delete record; }

bool StoreKnownDevice(DeviceRecord* record) {
    KnownDeviceList& list = KnownDevices();
    if (list.count >= kKnownDeviceLimit) return false;
    list.slots[list.count++] = record;
    return true;
}

int LocateKnownDevice(LPCWSTR address) {
    KnownDeviceList& list = KnownDevices();
    for (int i = 0; i < list.count; ++i) {
        if (list.slots[i] != nullptr && wcscmp(list.slots[i]->Address, address) == 0) return i;
    }
    return -1;
}

void LoadRegisteredDevices() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDevicesKey, 0, 0, &key) != ERROR_SUCCESS) return;
    for (DWORD index = 0;; ++index) {
        WCHAR name[kKeyNameChars] = {};
        // RegEnumKeyExW replaces this with the length of the name it read, so it is reset on each
        // pass. Any result but success ends the loop.
        DWORD chars = kKeyNameChars - 1;
        if (RegEnumKeyExW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        DeviceRecord* record = NewDeviceRecord(name);
        ReadDeviceRecord(record);
        // A full list does not take the record, so it is freed here.
        if (!StoreKnownDevice(record)) FreeDeviceRecord(record);
    }
    RegCloseKey(key);
}

bool RemoveKnownDevice(DeviceRecord* record) {
    KnownDeviceList& list = KnownDevices();
    for (int i = 0; i < kKnownDeviceSlots; ++i) {
        if (list.slots[i] != record) continue;
        FreeDeviceRecord(record);
        --list.count;
        // Removing slot 2 of 5 moves slots 3 and 4 to 2 and 3, and the null from slot 5 into 4.
        // The order of the others is kept.
        for (int j = i; j + 1 < kKnownDeviceSlots; ++j) list.slots[j] = list.slots[j + 1];
        list.slots[kKnownDeviceSlots - 1] = nullptr;
        return true;
    }
    return false;
}

void FreeKnownDevices() {
    KnownDeviceList& list = KnownDevices();
    for (DeviceRecord*& slot : list.slots) {
        // Unused slots are null, and deleting null does nothing.
        FreeDeviceRecord(slot);
        slot = nullptr;
    }
    list.count = 0;
    // The selection pointed at one of the freed records, so it must not outlive them.
    SelectedDevice() = nullptr;
}
