#include "package_settings.h"

#include <reg_key.h>

#include "setup_settings.h"

namespace {

constexpr LPCWSTR kCommKey = TEXT("ControlPanel\\Comm");
constexpr LPCWSTR kCnct = TEXT("Cnct");
constexpr LPCWSTR kDefaultAsyncSetting = TEXT("DefaultAsyncSetting");
constexpr LPCWSTR kMakerKey = TEXT("Software\\Norvane Labs");
constexpr LPCWSTR kPackageKeys[] = {TEXT("Peerview"), TEXT("Bluetooth"), TEXT("Nodeward")};
// The setting is read and kept in 256 bytes, both ways, so whatever was kept
// can be given back.
constexpr DWORD kConnectionRoom = 256 / sizeof(WCHAR) + 1;

}  // namespace

void SaveDesktopConnection() {
    WCHAR szConnection[kConnectionRoom];
    RegKey(HKEY_CURRENT_USER, kCommKey).ReadString(kCnct, szConnection, kConnectionRoom);
    RegKey nodeward;
    if (nodeward.Create(HKEY_LOCAL_MACHINE, kNodewardKey)) nodeward.WriteString(kDefaultAsyncSetting, szConnection);
}

void RestoreDesktopConnection() {
    WCHAR szConnection[kConnectionRoom];
    if (!RegKey(HKEY_LOCAL_MACHINE, kNodewardKey).ReadString(kDefaultAsyncSetting, szConnection, kConnectionRoom))
        wcscpy(szConnection, TEXT("`USB"));
    RegKey comm(HKEY_CURRENT_USER, kCommKey);
    if (szConnection[0] != 0 && comm) comm.WriteString(kCnct, szConnection);
}

void DeletePackageSettings() {
    {
        RegKey nodeward(HKEY_LOCAL_MACHINE, kNodewardKey);
        if (nodeward) RegDeleteValueW(nodeward.Get(), kDeviceName);
    }
    BOOL fMakerKeyEmpty = FALSE;
    {
        RegKey maker(HKEY_LOCAL_MACHINE, kMakerKey);
        if (!maker) return;
        for (LPCWSTR pszKey : kPackageKeys) RegDeleteKeyW(maker.Get(), pszKey);
        DWORD cSubkeys = 0, cValues = 0;
        fMakerKeyEmpty = RegQueryInfoKeyW(maker.Get(), nullptr, nullptr, nullptr, &cSubkeys, nullptr, nullptr, &cValues,
                                          nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                         cSubkeys == 0 && cValues == 0;
    }
    // The maker's key came with the package's first keys; when nothing else
    // lives there it goes with them, leaving the registry as it was.
    if (fMakerKeyEmpty) RegDeleteKeyW(HKEY_LOCAL_MACHINE, kMakerKey);
}
