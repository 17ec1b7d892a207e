// What a Class of Device makes of a found device: its DeviceClass (the
// device type the list shows) and the icon it gets.
#pragma once

#include <windows.h>

struct ClassOfDeviceFields {
    WORD service_class;  // bits 17 to 23, shifted down
    BYTE major;          // bits 8 to 12
    BYTE minor;          // bits 2 to 7
};

struct DeviceKind {
    DWORD device_class;  // 0 miscellaneous, 1 phone, 2 handheld, 3 computer, 4 LAN access point,
                         // 5 audio, 6 peripheral, 7 imaging, 8 printer, 9 other
    DWORD icon_index;
};

// The fields of the three class bytes as a 24-bit value.
ClassOfDeviceFields SplitClassOfDevice(DWORD class_of_device);
DeviceKind KindOfDevice(WORD service_class, BYTE major, BYTE minor);
