// The device window's settings under HKEY_LOCAL_MACHINE
// "\Software\Norvane Labs\Peerview\1.0", and the headset-audio availability.
#pragma once

#include <windows.h>

struct Settings {
    WCHAR device_name_selected[256];
    WCHAR device_addr_selected[20];
    DWORD large_icon_view;
    DWORD expert_wizards;
    DWORD device_filter;
    DWORD use_favorite[7];  // Phone, LAP, Desktop, Printer, FAX, COM Port, COM Port 2
};

Settings& CurrentSettings();

// The in-memory slot of a favourite role's UseFavorite flag (one role
// bit), or null for the headset and anything else.
DWORD* UseFavoriteFlag(DWORD role);

// Reads every known value of the key (creating it when missing); unknown
// names are skipped, registry failures leave the values as they were.
void LoadSettings();
// Writes every value; nothing when the key does not open.
void SaveSettings();
// 1 or 0 from Nodeward's EnableHeadsetAudio when "\Windows\Headcall.exe"
// exists, 0 otherwise.
DWORD ReadHeadsetAudio();
