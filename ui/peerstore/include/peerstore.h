// Peerstore: what the system knows about remote Bluetooth devices, kept in
// the registry and shared by the device window and the connection wizards.
//
// Every call runs on the caller's thread, opens the keys it needs and closes
// them before it returns; there are no locks and no state besides the module
// instance. Text arguments are NUL-terminated wide strings. An address text
// is "%02x.%02x.%02x.%02x.%02x.%02x" (17 characters, most significant pair
// first) and names the device's registry key; calls refuse an address that
// is empty, longer than 19 characters, or holds a backslash or a control
// character.
#pragma once

#include <windows.h>

#include <stddef.h>

#ifdef PEERSTORE_BUILD
#define PEERSTORE_API extern "C" __declspec(dllexport)
#else
#define PEERSTORE_API extern "C" __declspec(dllimport)
#endif

// ---- The device record -----------------------------------------------------
#define PEERSTORE_ADDRESS_CHARS 20
#define PEERSTORE_NAME_CHARS 256
#define PEERSTORE_LINK_KEY_BYTES 16

// One known device, owned by the caller. Clear it whole before setting
// `Address` for a read: fields without a stored value keep what they held.
struct DeviceRecord {
    WCHAR Address[PEERSTORE_ADDRESS_CHARS];  // the key name; set before every read
    WCHAR DeviceName[PEERSTORE_NAME_CHARS];  // NUL-terminated
    DWORD DeviceClass;                       // device type number from the Class of Device
    DWORD IconIndex;
    DWORD Location;  // the device window's list filter value
    WORD ClockOffset;
    BYTE PageScanMode;
    DWORD Paired;  // non-zero when paired
    BYTE LinkKey[PEERSTORE_LINK_KEY_BYTES];
    BYTE PageScanRepetitionMode;
    BYTE PageScanPeriodMode;
    BYTE MajorCoD;       // bits 8 to 12 of the Class of Device
    BYTE MinorCoD;       // bits 2 to 7
    WORD ServiceClass;   // bits 17 to 23, shifted down to bits 0 to 6
    DWORD DefaultDev;    // favourite-role bits the device holds
    BYTE RfcommChannel;  // serial or dial-up channel when the service cache has none
};
static_assert(sizeof(DeviceRecord) == 604, "DeviceRecord is shared by every program: 604 bytes");
static_assert(offsetof(DeviceRecord, DeviceName) == 40);
static_assert(offsetof(DeviceRecord, DeviceClass) == 552);
static_assert(offsetof(DeviceRecord, IconIndex) == 556);
static_assert(offsetof(DeviceRecord, Location) == 560);
static_assert(offsetof(DeviceRecord, ClockOffset) == 564);
static_assert(offsetof(DeviceRecord, PageScanMode) == 566);
static_assert(offsetof(DeviceRecord, Paired) == 568);
static_assert(offsetof(DeviceRecord, LinkKey) == 572);
static_assert(offsetof(DeviceRecord, PageScanRepetitionMode) == 588);
static_assert(offsetof(DeviceRecord, PageScanPeriodMode) == 589);
static_assert(offsetof(DeviceRecord, MajorCoD) == 590);
static_assert(offsetof(DeviceRecord, MinorCoD) == 591);
static_assert(offsetof(DeviceRecord, ServiceClass) == 592);
static_assert(offsetof(DeviceRecord, DefaultDev) == 596);
static_assert(offsetof(DeviceRecord, RfcommChannel) == 600);

// ---- Favourite roles (single bits of DefaultDev, of role arguments and of
// TypeOfFavorite's result) -----------------------------------------------------
#define FAVORITE_PHONE 0x01
#define FAVORITE_LAP 0x02
#define FAVORITE_DESKTOP 0x04
#define FAVORITE_PRINTER 0x08
#define FAVORITE_FAX 0x10
#define FAVORITE_COM 0x20
#define FAVORITE_HEADSET 0x40
#define FAVORITE_COM2 0x80

// ---- Languages (GetCurrentLanguage) -----------------------------------------
#define PEERSTORE_LANG_UNKNOWN (-1)
#define PEERSTORE_LANG_CHINESE 0
#define PEERSTORE_LANG_ENGLISH 1
#define PEERSTORE_LANG_FRENCH 2
#define PEERSTORE_LANG_GERMAN 3
#define PEERSTORE_LANG_ITALIAN 4
#define PEERSTORE_LANG_JAPANESE 5
#define PEERSTORE_LANG_PORTUGUESE 6
#define PEERSTORE_LANG_SPANISH 7

// ---- Device records ----------------------------------------------------------
// Creates or opens the device's key and writes the record's fifteen values;
// other values and subkeys (the service cache) stay. Nothing is reported.
PEERSTORE_API void WriteDeviceRecord(const DeviceRecord* record);
// Fills the record from the device's key: 1 when the key could be opened
// (even with no values in it), 0 when not.
PEERSTORE_API int ReadDeviceRecord(DeviceRecord* record);
// The same over the device's friendly-name cache entry.
PEERSTORE_API int ReadDeviceRecordFromCache(DeviceRecord* record);
// Deletes the device's key with its service cache: 1 when deleted.
PEERSTORE_API int DeleteDeviceRecord(LPCWSTR address);
// The RFCOMM channel the service cache records for the device and the low
// 16 bits of `serviceClass` (instance "P1" first), or -1.
PEERSTORE_API int GetServiceRfcomm(LPCWSTR address, DWORD serviceClass);

// ---- Favourites ----------------------------------------------------------------
// 1 with the outputs filled (either may be null; address 20 characters, name
// 256) when a known device holds `role`; 0 when none does or `role` is not
// one of the eight bits.
PEERSTORE_API int GetFavoriteDevice(DWORD role, LPWSTR address, LPWSTR name);
// Makes the known device `address` the role's favourite, or with null clears
// the role and puts its port in search mode. 0 when refused or when the
// port key could not be written in client mode; 1 otherwise.
PEERSTORE_API int SetFavoriteDevice(DWORD role, LPCWSTR address);
// The roles the device can fill, from its service cache and DeviceClass.
PEERSTORE_API DWORD TypeOfFavorite(const DeviceRecord* record);

// ---- Friendly-name cache -------------------------------------------------------
// Writes the name, clock offset and major class: 0 on success, 1 when the
// entry could not be created.
PEERSTORE_API int AddFriendlyNameToCache(LPCWSTR address, LPCWSTR name, DWORD clockOffset, DWORD majorClass);
// The device's name (256 characters with the terminator) from its record
// when it is known, else from the cache: 1 when found.
PEERSTORE_API int FriendlyNameLookup(LPCWSTR address, LPWSTR name);
// Removes the whole cache.
PEERSTORE_API void DestroyFriendlyNameCache(void);

// ---- Language and windows --------------------------------------------------------
// The installed package's language (PEERSTORE_LANG_*).
PEERSTORE_API int GetCurrentLanguage(void);
// To the device window: the post result, or 0 when it is not running.
PEERSTORE_API BOOL PostBtDevicesFolderMessage(UINT message, WPARAM wParam, LPARAM lParam);
// To the device window: its procedure's result, or -1 when it is not running.
// A pointer in lParam (WM_COPYDATA) needs this form.
PEERSTORE_API LRESULT SendBtDevicesFolderMessage(UINT message, WPARAM wParam, LPARAM lParam);
// To the device manager: the post result, or 0 after telling the user its
// window is missing.
PEERSTORE_API BOOL PostBtDeviceManagerMessage(UINT message, WPARAM wParam, LPARAM lParam);
// To the device manager: its procedure's result, or -1 after telling the
// user its window is missing.
PEERSTORE_API LRESULT SendBtDeviceManagerMessage(UINT message, WPARAM wParam, LPARAM lParam);
