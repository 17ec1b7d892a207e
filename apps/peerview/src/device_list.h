// The list view of the known devices (control 1000 of the main window):
// its columns and display texts, the filter, the sort, the favourite
// overlay, the selection and what follows it, and deleting a device.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "peerstore.h"

constexpr int kDeviceListId = 1000;

// The type text of the record's DeviceClass.
LPCWSTR TypeText(const DeviceRecord* record);
// Creates and fills the list view: the list, or null on failure.
HWND CreateDeviceListView(HWND window);
// Places the list below the command bar and sets the column widths for
// the screen's orientation.
void LayoutDeviceList(HWND window, HWND list);
// The column widths for the screen's orientation, fitted to the list.
void SetDeviceListColumns(HWND list);
// Sets the columns to `widths` while those fit the list. When they do not,
// each column is as wide as its texts and the last fills the rest: the list
// scrolls sideways only as far as its texts need.
void FitColumns(HWND list, const int* widths, int count);
// Appends one item for the record (with its overlay).
void InsertDeviceItem(DeviceRecord* record);
// Rebuilds the list from KnownDevices, keeping the selected position.
void RefillDeviceList(bool focus);
// Deletes the device from the registry, the list and memory.
void DeleteDevice(DeviceRecord* record);
// The sort order: negative when a comes first.
int CompareDevices(const DeviceRecord* a, const DeviceRecord* b, int column);
void SetFavoriteOverlay(int item, bool on);
// WM_NOTIFY from the main window: selection changes, then the list's own
// notifications.
void DeviceListNotify(const NMHDR* header);
