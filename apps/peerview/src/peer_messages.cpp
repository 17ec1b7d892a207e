#include "peer_messages.h"

#include <string.h>

#include "device_list.h"
#include "known_devices.h"
#include "peerstore.h"
#include "peerview_ids.h"
#include "peerview_messages.h"
#include "program_state.h"
#include "settings.h"

namespace {

constexpr size_t kAddressLength = 17;

bool IsHexDigit(WCHAR c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

void ShowUnknownDevice() { MessageBoxW(nullptr, Text(IDS_DEVICE_UNKNOWN), App().title, MB_OK | MB_ICONEXCLAMATION); }

// The address text of a payload field of `chars` characters, or null when
// it is not terminated within the field or not an address.
LPCWSTR AddressIn(const WCHAR* field, size_t chars) {
    if (field == nullptr || wcsnlen(field, chars) >= chars) return nullptr;
    return IsAddressText(field) ? field : nullptr;
}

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
    DeviceRecord* record = NewDeviceRecord(address);
    if (!ReadDeviceRecord(record)) {
        FreeDeviceRecord(record);
        ShowUnknownDevice();
        return;
    }
    if (!StoreKnownDevice(record)) FreeDeviceRecord(record);  // 100 devices are listed already
}

void FavoriteChanged(const COPYDATASTRUCT* data) {
    if (data->cbData < sizeof(FavoriteChangedData) || data->lpData == nullptr) {
        ShowUnknownDevice();
        return;
    }
    FavoriteChangedData change;
    memcpy(&change, data->lpData, sizeof(change));
    ReadOrAdd(AddressIn(change.NewAddress, PEERVIEW_ADDRESS_CHARS));
    if (change.PreviousAddress[0] != 0) {
        LPCWSTR previous = AddressIn(change.PreviousAddress, PEERVIEW_ADDRESS_CHARS);
        int index = previous != nullptr ? LocateKnownDevice(previous) : -1;
        if (index >= 0) {
            ReadDeviceRecord(KnownDevices().slots[index]);
        } else {
            ShowUnknownDevice();
        }
    }
    LoadSettings();
    RefillDeviceList(false);
}

// The payload's address text, terminated within cbData, or null.
LPCWSTR PayloadAddress(const COPYDATASTRUCT* data) {
    if (data->lpData == nullptr) return nullptr;
    return AddressIn(static_cast<const WCHAR*>(data->lpData), data->cbData / sizeof(WCHAR));
}

void Refresh(const COPYDATASTRUCT* data) {
    LPCWSTR address = PayloadAddress(data);
    int index = address != nullptr ? LocateKnownDevice(address) : -1;
    if (index < 0) {
        ShowUnknownDevice();
        return;
    }
    ReadDeviceRecord(KnownDevices().slots[index]);
    RefillDeviceList(false);
}

void Add(const COPYDATASTRUCT* data) {
    ReadOrAdd(PayloadAddress(data));
    RefillDeviceList(false);
}

}  // namespace

bool IsAddressText(LPCWSTR text) {
    if (text == nullptr || wcslen(text) != kAddressLength) return false;
    for (size_t i = 0; i < kAddressLength; ++i) {
        bool separator = i % 3 == 2;
        if (separator ? text[i] != '.' : !IsHexDigit(text[i])) return false;
    }
    return true;
}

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
    RefillDeviceList(false);
}

void OnPairSelected() {
    DeviceRecord* selected = SelectedDevice();
    if (selected == nullptr) return;
    PairRequestData request{};
    wcsncpy_s(request.Address, PEERVIEW_ADDRESS_CHARS, selected->Address, _TRUNCATE);
    request.Flags = 0;
    COPYDATASTRUCT data{};
    data.dwData = NODEWARD_CD_PAIR;
    data.cbData = sizeof(request);
    data.lpData = &request;
    SendBtDeviceManagerMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}
