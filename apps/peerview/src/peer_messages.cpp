/*
 * Acts on requests from other programs by re-reading device records and refilling the device list,
 * and sends the pair request the other way. OnCopyData picks a handler by code; the handler has
 * the payload checked, finds the device by address and reads its record. An address that fails its
 * check is passed on as null or as index -1, so it ends in the same message as an unknown device.
 */
#include "peer_messages.h"

#include <string.h>

#include "device_list.h"
#include "known_devices.h"
#include "peerstore.h"
#include "peerview_ids.h"
#include "peerview_messages.h"
#include "program_state.h"
#include "payloads.h"
#include "settings.h"

namespace {

void ShowUnknownDevice() { MessageBoxW(nullptr, Text(IDS_DEVICE_UNKNOWN), App().title, MB_OK | MB_ICONEXCLAMATION); }

// The field's address text, or null when it is not one.
LPCWSTR AddressIn(const WCHAR (&field)[PEERVIEW_ADDRESS_CHARS]) { return IsAddressField(field) ? field : nullptr; }

// Re-reads a listed device, or reads an unlisted one and adds it; shows
// the unknown-device message when the record cannot be read.
void ReadOrAdd(LPCWSTR address) {
    int index = address != nullptr ? LocateKnownDevice(address) : -1;
    if (index >= 0) {
        ReadDeviceRecord(KnownDevices().slots[index]);
        return;
    }
    if (address == nullptr) {
        ShowUnknownDevice();
        return;
    }
    // The new record belongs to this function until StoreKnownDevice accepts it, so both failure
    // paths free it.
    DeviceRecord* record = NewDeviceRecord(address);
    if (!ReadDeviceRecord(record)) {
        FreeDeviceRecord(record);
        ShowUnknownDevice();
        return;
    }
    if (!StoreKnownDevice(record)) FreeDeviceRecord(record);  // 100 devices are listed already
}

void FavoriteChanged(const COPYDATASTRUCT* data) {
    FavoriteChangedData change;
    if (!ReadFavoriteChange(data->lpData, data->cbData, &change)) {
        ShowUnknownDevice();
        return;
    }
    // The new address may add a device to the list; the previous one below is only re-read if it
    // is already listed.
    ReadOrAdd(AddressIn(change.NewAddress));
    // An empty previous address means there is none, and no message is shown for it.
    if (change.PreviousAddress[0] != 0) {
        LPCWSTR previous = AddressIn(change.PreviousAddress);
        int index = previous != nullptr ? LocateKnownDevice(previous) : -1;
        if (index >= 0) {
            ReadDeviceRecord(KnownDevices().slots[index]);
        } else {
            ShowUnknownDevice();
        }
    }
    // Settings are loaded again before the refill, so the list is rebuilt after both the records
    // and the settings are current.
    LoadSettings();
    RefillDeviceList(false);
}

void Refresh(const COPYDATASTRUCT* data) {
    WCHAR address[PEERVIEW_ADDRESS_CHARS];
    int index = ReadPayloadAddress(data->lpData, data->cbData, address) ? LocateKnownDevice(address) : -1;
    if (index < 0) {
        ShowUnknownDevice();
        return;
    }
    ReadDeviceRecord(KnownDevices().slots[index]);
    RefillDeviceList(false);
}

void Add(const COPYDATASTRUCT* data) {
    WCHAR address[PEERVIEW_ADDRESS_CHARS];
    ReadOrAdd(ReadPayloadAddress(data->lpData, data->cbData, address) ? address : nullptr);
    RefillDeviceList(false);
}

}  // namespace

void OnCopyData(const COPYDATASTRUCT* data) {
    if (data == nullptr) return;
    switch (data->dwData) {
        case PEERVIEW_CD_FAVORITE:
            FavoriteChanged(data);
            break;
        case PEERVIEW_CD_REFRESH:
            Refresh(data);
            break;
        case PEERVIEW_CD_ADD:
            Add(data);
            break;
        default:
            break;
    }
}

void OnRefreshSelected() {
    if (SelectedDevice() != nullptr) ReadDeviceRecord(SelectedDevice());
    // The list is refilled even when no device is selected.
    RefillDeviceList(false);
}

void OnPairSelected() {
    DeviceRecord* selected = SelectedDevice();
    if (selected == nullptr) return;
    // Zeroed first, so no leftover stack bytes travel with the address, as the whole structure is
    // sent.
    PairRequestData request{};
    wcsncpy_s(request.Address, PEERVIEW_ADDRESS_CHARS, selected->Address, _TRUNCATE);
    request.Flags = 0;
    COPYDATASTRUCT data{};
    data.dwData = NODEWARD_CD_PAIR;
    data.cbData = sizeof(request);
    // This points into the current stack frame, so the receiver may use the data only while the
    // message is being handled.
    data.lpData = &request;
    SendBtDeviceManagerMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}
