// KnownDevices: the records of the devices the device window lists, owned
// here. At most 100 are held; the array has 101 slots.
#pragma once

#include <windows.h>

#include "peerstore.h"

constexpr int kKnownDeviceSlots = 101;
constexpr int kKnownDeviceLimit = 100;

struct KnownDeviceList {
    DeviceRecord* slots[kKnownDeviceSlots] = {};
    int count = 0;
};

KnownDeviceList& KnownDevices();
// The selected list item's record, or null.
DeviceRecord*& SelectedDevice();

// A zero-filled record for `address` (cut to the field), owned by the caller.
DeviceRecord* NewDeviceRecord(LPCWSTR address);
void FreeDeviceRecord(DeviceRecord* record);

// Appends the record, which the list then owns; false (the caller keeps
// it) when 100 are held.
bool StoreKnownDevice(DeviceRecord* record);
// The index of the record whose Address equals `address` exactly, or -1.
int LocateKnownDevice(LPCWSTR address);
// Reads every device key under "...\Peerview\1.0\Devices" into the list.
void LoadRegisteredDevices();
// Frees the record and closes the gap; false when it is not held.
bool RemoveKnownDevice(DeviceRecord* record);
// Frees every slot and clears the count.
void FreeKnownDevices();
