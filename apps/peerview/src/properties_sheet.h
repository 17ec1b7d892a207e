// A device's properties sheet: the properties page (name, icon, Class of
// Device texts) and the services page (the cached services, refreshed by
// a new browse).
#pragma once

#include <windows.h>

#include "peerstore.h"

// Runs the sheet for the selected device: 0 when none is selected, else 1.
int RunPropertiesSheet(HWND window);

// The texts of the properties page: the major and minor class (formats
// given the class number; empty where the major class has no minor
// table) and the service classes joined.
void MajorClassText(BYTE major, WCHAR (&text)[256]);
void MinorClassText(BYTE major, BYTE minor, WCHAR (&text)[256]);
void ServiceClassText(WORD service_class, WCHAR (&text)[256]);

// The device the open sheet shows, or null.
const DeviceRecord* PropertiesDevice();
