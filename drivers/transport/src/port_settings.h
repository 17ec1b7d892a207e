// The serial port settings of the BCSP link: the registry value `config`,
// seven fields "baud bits parity stop flow unused control", e.g.
// "115200 8 E 1 1 1 0", and what they set in a DCB.
#pragma once

#include <windows.h>

#define BCSP_DEFAULT_SETTINGS TEXT("115200 8 E 1 1 1 0")
#define BCSP_SETTINGS_MAX_BYTES 64
// Sent to the platform's serial driver when the control field is nonzero.
#define BCSP_SERIAL_CONTROL_CODE 0x001B0150

struct BcspPortSettings {
    DWORD baud;
    DWORD dataBits;  // 7, else 8
    WCHAR parity;    // N/n none, O/o odd, anything else even
    DWORD stopBits;  // 2, else 1
    DWORD flow;      // nonzero: CTS flow control with RTS handshake
    DWORD unused;
    DWORD control;  // nonzero: send BCSP_SERIAL_CONTROL_CODE
};

// Parses the settings; an absent or empty text means the default. Fields
// the text lacks keep their default value.
void ParsePortSettings(LPCWSTR text, BcspPortSettings* settings);
// Puts the settings into a DCB read from the port.
void ApplyPortSettings(const BcspPortSettings& settings, DCB* dcb);
