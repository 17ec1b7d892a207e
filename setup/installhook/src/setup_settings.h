// Nodeward's settings, which the setup writes and Nodeward reads.
#pragma once

#include <windows.h>

inline constexpr LPCWSTR kNodewardKey = TEXT("Software\\Norvane Labs\\Nodeward\\1.0");
inline constexpr LPCWSTR kDeviceName = TEXT("DeviceName");

// The Bluetooth virtual ports, in the order of their flags.
enum SetupPort { kPortPhone, kPortLap, kPortDesktop, kPortPrinter, kPortFax, kPortCom, kPortCom2, kPortCount };

// What the setup asks and decides.
struct SetupState {
    WCHAR szPdaName[270];
    BYTE ports[kPortCount];  // 0 or 1
    BOOL fDisableIrda;       // switch the infrared drivers off
    int nFreePorts;          // COM port numbers not taken
    DWORD dwSkipSetup;
    DWORD dwSkipIrdaConfig;
    DWORD dwSkipPortConfig;
    BOOL fFirstNameShow;  // the name page has not been left yet
    HWND hwndParent;      // the installer's window
};

// The name the handheld has: Nodeward's, else the platform's, else the
// package's default.
void ReadPdaName(WCHAR* pszName, DWORD cchName);
// 8 less the COM ports the device manager has loaded, never below 0.
int CountFreeComPorts();
// The name and the seven port flags (nothing when Nodeward's key is missing).
void WriteSetupSettings(const SetupState& state);
// After the wizard: the ports enabled when enough are free.
void ApplyPortDefaults(SetupState* pState, int nIrdaKeys);
