// The link's registry: the service key of a port, its settings, and the
// platform's current connection for null-modem ports.
#include "link_registry.h"

#include "port_link.h"
#include "reg_key.h"

namespace {

constexpr WCHAR kNodewardKey[] = TEXT("\\Software\\Norvane Labs\\Nodeward\\1.0");
constexpr WCHAR kNodewardKeyRelative[] = TEXT("Software\\Norvane Labs\\Nodeward\\1.0");
constexpr WCHAR kBluetoothKeyPrefix[] = TEXT("Software\\Norvane Labs\\Bluetooth");
constexpr DWORD kDefaultPurgeDelayMs = 400;

// Built-in port keys by BuiltInPort; 6 is the second COM port role.
constexpr LPCWSTR kBuiltInServiceKeys[] = {
    TEXT("Software\\Norvane Labs\\Bluetooth\\Norvane BT Phone"),
    TEXT("Software\\Norvane Labs\\Bluetooth\\Norvane BT LAP"),
    TEXT("Software\\Norvane Labs\\Bluetooth\\Norvane BT Desktop"),
    TEXT("Software\\Norvane Labs\\Bluetooth\\Norvane BT Printer"),
    TEXT("Software\\Norvane Labs\\Bluetooth\\Norvane BT FAX"),
    TEXT("Software\\Norvane Labs\\Bluetooth\\Norvane BT COM Port"),
    TEXT("Software\\Norvane Labs\\Bluetooth\\Norvane BT COM Port 2"),
};

// A key path without its leading backslash, as the registry takes either.
LPCWSTR WithoutLeadingSlash(LPCWSTR pszPath) { return pszPath[0] == TEXT('\\') ? pszPath + 1 : pszPath; }

}  // namespace

BOOL FindServiceKey(LPCWSTR pszActiveKey, WCHAR* pszServiceKey, DWORD cchServiceKey) {
    WCHAR szKey[LINK_KEY_CHARS + 1];
    {
        // The inner scope closes this key before the next one is opened.
        RegKey active(HKEY_LOCAL_MACHINE, pszActiveKey);
        if (!active || !active.ReadString(TEXT("Key"), szKey, ARRAYSIZE(szKey))) return FALSE;
    }
    // Index 0, the phone key, is what applies when the Nodeward key does not open.
    DWORD dwBuiltIn = 0;
    {
        RegKey nodeward(HKEY_LOCAL_MACHINE, kNodewardKey);
        if (nodeward) nodeward.ReadDword(TEXT("BuiltInPort"), &dwBuiltIn);
    }
    LPCWSTR pszKey = WithoutLeadingSlash(szKey);
    LPCWSTR pszService;
    // The size without its terminator makes this a prefix match, and case is ignored.
    // "\Software\Norvane Labs\Bluetooth\Norvane BT COM Port" loses its first backslash, matches,
    // and is used as it stands.
    if (_wcsnicmp(pszKey, kBluetoothKeyPrefix, ARRAYSIZE(kBluetoothKeyPrefix) - 1) == 0) {
        pszService = pszKey;
    } else if (dwBuiltIn < ARRAYSIZE(kBuiltInServiceKeys)) {
        // Only keys outside the Bluetooth branch get here. An index of 5 picks the COM port key; 7
        // is past the table and fails.
        pszService = kBuiltInServiceKeys[dwBuiltIn];
    } else {
        return FALSE;  // no port key has that index
    }
    // With _TRUNCATE a path that does not fit gives a nonzero result, so the caller gets FALSE and
    // not a shortened key taken for a good one.
    return wcsncpy_s(pszServiceKey, cchServiceKey, pszService, _TRUNCATE) == 0;
}

BOOL ReadServiceSettings(LPCWSTR pszServiceKey, ServiceSettings* pSettings) {
    RegKey service(HKEY_LOCAL_MACHINE, pszServiceKey);
    if (!service) return FALSE;
    DWORD dwValue = 0;
    // A stored 0 is kept as 0; the 400 ms default is only for a value that cannot be read.
    pSettings->dwPurgeDelay = service.ReadDword(TEXT("PurgeDelay"), &dwValue) ? dwValue : kDefaultPurgeDelayMs;
    if (service.ReadDword(TEXT("NullModem"), &dwValue)) pSettings->fNullModem = dwValue != 0;
    // The result is ignored, so a failed write does not fail the read of the settings. The value
    // is 0 when the calling thread has no active window.
    service.WriteDword(TEXT("Parent"), HandleToUlong(GetActiveWindow()));
    return TRUE;
}

void RestoreAsyncConnection() {
    WCHAR szSetting[30 + 1];  // up to 60 bytes
    BOOL fRead = FALSE;
    {
        RegKey nodeward(HKEY_LOCAL_MACHINE, kNodewardKeyRelative);
        if (nodeward) fRead = nodeward.ReadString(TEXT("DefaultAsyncSetting"), szSetting, ARRAYSIZE(szSetting));
    }
    // Covers both a key that does not open and a value that cannot be read, so szSetting is filled
    // before it is tested below.
    if (!fRead) wcsncpy_s(szSetting, ARRAYSIZE(szSetting), TEXT("`USB"), _TRUNCATE);
    // An empty setting leaves the current "Cnct" value alone.
    if (szSetting[0] == 0) return;
    // The setting is read from the machine's hive but written to the current user's.
    RegKey comm(HKEY_CURRENT_USER, TEXT("ControlPanel\\Comm"));
    if (comm) comm.WriteString(TEXT("Cnct"), szSetting);
}
