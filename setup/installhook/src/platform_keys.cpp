/*
 * Moves a fixed table of HKEY_LOCAL_MACHINE keys out of the way and back. Both entry points walk
 * the table in two passes: the first copies and notes in a flag array which rows succeeded, the
 * second deletes the sources of those rows. A failed copy therefore leaves its source in place.
 */
#include "platform_keys.h"

#include <reg_key.h>

#include "key_copy.h"

namespace {

struct BackedUpKey {
    LPCWSTR pszPlatform;
    LPCWSTR pszBackup;
};

constexpr BackedUpKey kBackedUpKeys[] = {
    {TEXT("Drivers\\PCMCIA\\Norvane-CF_Radio_Card_Rev_2.5-E3CE"), TEXT("Software\\Norvane Labs\\RegistryRestore0")},
    {TEXT("Drivers\\PCMCIA\\Norvane-CF_Radio_Card-6C76"), TEXT("Software\\Norvane Labs\\RegistryRestore1")},
    {TEXT("Drivers\\PCMCIA\\Norvane-CF_Radio_Card-E620"), TEXT("Software\\Norvane Labs\\RegistryRestore2")},
    {TEXT("Software\\Microsoft\\Bluetooth\\Transports\\PCMCIA\\Norvane-CF_Radio_Card_Rev_2.5-E3CE"),
     TEXT("Software\\Norvane Labs\\MSRegistryRestore0")},
    {TEXT("Software\\Microsoft\\Bluetooth\\Transports\\PCMCIA\\Norvane-CF_Radio_Card-6C76"),
     TEXT("Software\\Norvane Labs\\MSRegistryRestore1")},
    {TEXT("Software\\Microsoft\\Bluetooth\\Transports\\PCMCIA\\Norvane-CF_Radio_Card-E620"),
     TEXT("Software\\Norvane Labs\\MSRegistryRestore2")},
    {TEXT("Software\\Microsoft\\Bluetooth\\Transports\\PCMCIA\\SDBluetoothA"),
     TEXT("Software\\Norvane Labs\\MSRegistryRestore3")},
    {TEXT("Drivers\\SDCARD\\ClientDrivers\\Class\\SDIO_Class\\3"), TEXT("Software\\Norvane Labs\\MSRegistryRestore4")},
};
// Also sizes the flag arrays and kDeleteOrder. A row added to the table needs its index in
// kDeleteOrder as well: the missing element would be 0, and the new key would be backed up but not
// deleted.
constexpr int kKeyCount = _countof(kBackedUpKeys);
// The card's own entries go first, the older revision's after the newer ones.
constexpr int kDeleteOrder[kKeyCount] = {1, 2, 0, 3, 4, 5, 6, 7};

BOOL KeyExists(LPCWSTR pszKey) { return static_cast<bool>(RegKey(HKEY_LOCAL_MACHINE, pszKey)); }

// Copies pszFrom into pszTo; with fReplace an old pszTo goes first, so the
// copy is exact.
BOOL CopyKeyTo(LPCWSTR pszFrom, LPCWSTR pszTo, BOOL fReplace) {
    RegKey from(HKEY_LOCAL_MACHINE, pszFrom);
    if (!from) return FALSE;
    if (fReplace) RegDeleteKeyW(HKEY_LOCAL_MACHINE, pszTo);
    RegKey to;
    return to.Create(HKEY_LOCAL_MACHINE, pszTo) && CopyRegistryKey(from.Get(), to.Get());
}

}  // namespace

void BackUpPlatformKeys(BOOL fPreviouslyInstalled) {
    BOOL fDeletable[kKeyCount] = {};
    for (int n = 0; n < kKeyCount; ++n) {
        const BackedUpKey& key = kBackedUpKeys[n];
        if (!KeyExists(key.pszPlatform)) continue;
        // On a reinstallation the platform key may have been written anew; it is deleted without
        // being copied, so it cannot replace the older backup.
        if (fPreviouslyInstalled && KeyExists(key.pszBackup))
            fDeletable[n] = TRUE;  // the first installation's copy
        else
            fDeletable[n] = CopyKeyTo(key.pszPlatform, key.pszBackup, TRUE);
    }
    for (int n : kDeleteOrder)
        if (fDeletable[n]) RegDeleteKeyW(HKEY_LOCAL_MACHINE, kBackedUpKeys[n].pszPlatform);
}

void RestorePlatformKeys() {
    BOOL fRestored[kKeyCount] = {};
    for (int n = 0; n < kKeyCount; ++n) {
        const BackedUpKey& key = kBackedUpKeys[n];
        // FALSE merges the backup into a platform key that already exists: values of the same name
        // are overwritten, others stay.
        if (KeyExists(key.pszBackup)) fRestored[n] = CopyKeyTo(key.pszBackup, key.pszPlatform, FALSE);
    }
    for (int n = 0; n < kKeyCount; ++n)
        if (fRestored[n]) RegDeleteKeyW(HKEY_LOCAL_MACHINE, kBackedUpKeys[n].pszBackup);
}
