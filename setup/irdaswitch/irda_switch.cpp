#include "irda_switch.h"

#include <reg_key.h>

namespace {

// The keys switched, in the order they are switched. The first two are the
// drivers that hold COM ports; the OBEX service goes with them.
constexpr LPCWSTR kIrdaKey = TEXT("Drivers\\BuiltIn\\IrDa");
constexpr LPCWSTR kIrcommKey = TEXT("Drivers\\BuiltIn\\IrCOMM");
constexpr LPCWSTR kSwitchedKeys[] = {kIrdaKey, kIrcommKey, TEXT("Services\\OBEX")};
constexpr LPCWSTR kDriverKeys[] = {kIrdaKey, kIrcommKey};
constexpr LPCWSTR kSwitchedValues[] = {TEXT("Dll"), TEXT("Prefix")};

constexpr WCHAR kMarker[] = TEXT("NRVNx");
constexpr DWORD kMarkerLength = 5;
// A name is read into 60 bytes: at most 29 characters and the terminator.
// A marked name is read with room for the marker as well, so that every name
// switched off can be switched on again. (The reads keep one character more
// for the terminator they add.)
constexpr DWORD kNameRoom = 29 + 1 + 1;
constexpr DWORD kMarkedNameRoom = kMarkerLength + kNameRoom;

BOOL IsMarked(LPCWSTR pszText) { return wcsncmp(pszText, kMarker, kMarkerLength) == 0; }

BOOL KeyExists(LPCWSTR pszKey) { return static_cast<bool>(RegKey(HKEY_LOCAL_MACHINE, pszKey)); }

// Whether the driver's library name carries the marker; a missing or
// unreadable name counts as unmarked.
BOOL IsLibraryMarked(const RegKey& key) {
    WCHAR szDll[kMarkedNameRoom];
    return key.ReadString(TEXT("Dll"), szDll, _countof(szDll)) && IsMarked(szDll);
}

void MarkValue(const RegKey& key, LPCWSTR pszName) {
    WCHAR szOld[kNameRoom];
    WCHAR szNew[kMarkedNameRoom];
    if (!key.ReadString(pszName, szOld, _countof(szOld)) || IsMarked(szOld)) return;
    wcscpy(szNew, kMarker);
    wcscat(szNew, szOld);
    key.WriteString(pszName, szNew);
}

void UnmarkValue(const RegKey& key, LPCWSTR pszName) {
    WCHAR szText[kMarkedNameRoom];
    if (!key.ReadString(pszName, szText, _countof(szText)) || !IsMarked(szText)) return;
    key.WriteString(pszName, szText + kMarkerLength);
}

template <typename Change>
void SwitchEveryValue(Change change) {
    for (LPCWSTR pszKey : kSwitchedKeys) {
        RegKey key(HKEY_LOCAL_MACHINE, pszKey);
        if (!key) continue;
        for (LPCWSTR pszValue : kSwitchedValues) change(key, pszValue);
    }
}

}  // namespace

int CountIrdaDriverKeys() {
    int nKeys = 0;
    for (LPCWSTR pszKey : kDriverKeys)
        if (KeyExists(pszKey)) ++nKeys;
    return nKeys;
}

BOOL IsIrdaEnabled() {
    // The IrDA stack's key speaks for the switch; the COM port's only where
    // the stack has no key.
    RegKey key(HKEY_LOCAL_MACHINE, KeyExists(kIrdaKey) ? kIrdaKey : kIrcommKey);
    if (!key) return TRUE;
    return !IsLibraryMarked(key);
}

BOOL IsAnyIrdaDriverEnabled() {
    for (LPCWSTR pszKey : kDriverKeys) {
        RegKey key(HKEY_LOCAL_MACHINE, pszKey);
        if (key && !IsLibraryMarked(key)) return TRUE;
    }
    return FALSE;
}

void DisableIrda() { SwitchEveryValue(MarkValue); }

void EnableIrda() { SwitchEveryValue(UnmarkValue); }
