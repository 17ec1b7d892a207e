// The messages other programs send the device window, and its pair
// request to the device manager.
#pragma once

#include <windows.h>

// WM_COPYDATA: codes PEERVIEW_CD_FAVORITE, _REFRESH and _ADD.
void OnCopyData(const COPYDATASTRUCT* data);
// WM_PEERVIEW_REFRESH: the selected device is read again.
void OnRefreshSelected();
// WM_PEERVIEW_PAIR: the device manager is asked to pair the selected device.
void OnPairSelected();
