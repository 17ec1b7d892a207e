/*
 * Holds one process-wide settings object and moves it to and from the registry. Loading walks
 * whatever values the key has and matches each by name, while saving writes a fixed set: two
 * texts, then the number table. That table ties a value name to a field, so both directions and
 * the favourite-role lookup go through the same entries. Callers change the object in memory, and
 * nothing reaches the registry until SaveSettings runs.
 */
#include "settings.h"

#include <string.h>

#include "peerstore.h"

namespace {

constexpr LPCWSTR kSettingsKey = u"\\Software\\Norvane Labs\\Peerview\\1.0";
constexpr LPCWSTR kNodewardKey = u"\\Software\\Norvane Labs\\Nodeward\\1.0";
constexpr LPCWSTR kHeadcall = u"\\Windows\\Headcall.exe";
constexpr DWORD kValueNameChars = 256;
constexpr DWORD kValueDataBytes = 255;

// Each entry uses one of two routes to its field: a member pointer in `single`, or, when that is
// null, an index into use_favorite. Plain settings carry role 0.
struct DwordValue {
    LPCWSTR name;
    DWORD Settings::*single;
    int favorite;  // index into use_favorite, or -1
    DWORD role;
};

// The DWORD values in the order they are written.
const DwordValue kDwordValues[] = {
    {u"LargeIconView", &Settings::large_icon_view, -1, 0}, {u"ExpertWizards", &Settings::expert_wizards, -1, 0},
    {u"DeviceFilter", &Settings::device_filter, -1, 0},    {u"UseFavoritePhone", nullptr, 0, FAVORITE_PHONE},
    {u"UseFavoriteLap", nullptr, 1, FAVORITE_LAP},         {u"UseFavoriteDesktop", nullptr, 2, FAVORITE_DESKTOP},
    {u"UseFavoritePrinter", nullptr, 3, FAVORITE_PRINTER}, {u"UseFavoriteFax", nullptr, 4, FAVORITE_FAX},
    {u"UseFavoriteCom", nullptr, 5, FAVORITE_COM},         {u"UseFavoriteCom2", nullptr, 6, FAVORITE_COM2},
};

// Takes the settings object as a parameter because a member pointer names no instance; the
// UseFavoriteFax entry, for example, resolves to use_favorite[4].
DWORD* Slot(Settings& settings, const DwordValue& value) {
    return value.single != nullptr ? &(settings.*value.single) : &settings.use_favorite[value.favorite];
}

// Copies registry text data into a fixed field, always terminated.
void CopyText(WCHAR* field, size_t chars, const BYTE* data, DWORD size) {
    // The registry gives bytes and the field counts characters. For the 20-character address
    // field, 48 bytes make 24 characters, cut to 19 so that the terminator lands in the last
    // element.
    size_t count = size / sizeof(WCHAR);
    if (count >= chars) count = chars - 1;
    memcpy(field, data, count * sizeof(WCHAR));
    field[count] = 0;
}

void ApplyValue(Settings& settings, LPCWSTR name, const BYTE* data, DWORD size) {
    if (_wcsicmp(name, u"DeviceNameSelected") == 0) {
        CopyText(settings.device_name_selected, 256, data, size);
        return;
    }
    if (_wcsicmp(name, u"DeviceAddrSelected") == 0) {
        CopyText(settings.device_addr_selected, 20, data, size);
        return;
    }
    for (const DwordValue& value : kDwordValues) {
        if (_wcsicmp(name, value.name) != 0) continue;
        DWORD number = 0;
        // Data shorter than four bytes fills only the low bytes and the rest stay zero: the bytes
        // 34 12 give 0x1234.
        memcpy(&number, data, size < sizeof(number) ? size : sizeof(number));
        *Slot(settings, value) = number;
        return;
    }
}

void WriteText(HKEY key, LPCWSTR name, const WCHAR* text) {
    // The byte count includes the terminating null, as REG_SZ requires: "abc" is written as 8
    // bytes.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>((wcslen(text) + 1) * sizeof(WCHAR)));
}

}  // namespace

Settings& CurrentSettings() {
    // These defaults hold until a load finds a value: large icons on, everything else off or
    // empty.
    static Settings settings{{}, {}, 1, 0, 0, {}};
    return settings;
}

DWORD* UseFavoriteFlag(DWORD role) {
    for (const DwordValue& value : kDwordValues) {
        // The zero test matters because the plain settings have role 0; without it, role 0 would
        // return the LargeIconView slot.
        if (value.role == role && role != 0) return Slot(CurrentSettings(), value);
    }
    return nullptr;
}

void LoadSettings() {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, 0, nullptr, &key, &disposition) !=
        ERROR_SUCCESS) {
        return;
    }
    Settings& settings = CurrentSettings();
    for (DWORD index = 0;; ++index) {
        WCHAR name[kValueNameChars] = {};
        // Both sizes are set afresh on each pass, since RegEnumValueW overwrites them with the
        // lengths it returned.
        DWORD name_chars = kValueNameChars - 1;
        BYTE data[kValueDataBytes] = {};
        DWORD size = kValueDataBytes;
        DWORD type = 0;
        if (RegEnumValueW(key, index, name, &name_chars, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        ApplyValue(settings, name, data, size);
    }
    RegCloseKey(key);
}

void SaveSettings() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    Settings& settings = CurrentSettings();
    WriteText(key, u"DeviceNameSelected", settings.device_name_selected);
    WriteText(key, u"DeviceAddrSelected", settings.device_addr_selected);
    for (const DwordValue& value : kDwordValues) {
        DWORD number = *Slot(settings, value);
        RegSetValueExW(key, value.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
    }
    RegFlushKey(key);
    RegCloseKey(key);
}

DWORD ReadHeadsetAudio() {
    if (GetFileAttributesW(kHeadcall) == INVALID_FILE_ATTRIBUTES) return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kNodewardKey, 0, 0, &key) != ERROR_SUCCESS) return 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    DWORD type = 0;
    DWORD result = 0;
    if (RegQueryValueExW(key, u"EnableHeadsetAudio", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
        ERROR_SUCCESS) {
        result = value;
    }
    RegCloseKey(key);
    return result;
}
