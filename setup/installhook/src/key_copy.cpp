/*
 * Copies a registry tree by mutual recursion. CopyRegistryKey measures the source key, CopySubkeys
 * creates each child in the destination and hands the pair back to CopyRegistryKey, and CopyValues
 * carries the values over. A child or value that fails turns the result FALSE while its siblings
 * are still tried.
 */
#include "key_copy.h"

#include <reg_key.h>

#include <vector>

namespace {

BOOL CopySubkeys(HKEY hSource, HKEY hDest, DWORD cchMaxName) {
    std::vector<WCHAR> name(cchMaxName + 1);
    BOOL fOk = TRUE;
    for (DWORD i = 0;; ++i) {
        // RegEnumKeyExW overwrites cch with the length of the name it found, so the full room is
        // given again for each child.
        DWORD cch = static_cast<DWORD>(name.size());
        LONG lResult = RegEnumKeyExW(hSource, i, name.data(), &cch, nullptr, nullptr, nullptr, nullptr);
        if (lResult == ERROR_NO_MORE_ITEMS) break;
        if (lResult != ERROR_SUCCESS) return FALSE;
        RegKey source(hSource, name.data());
        RegKey dest;
        if (!source || !dest.Create(hDest, name.data()) || !CopyRegistryKey(source.Get(), dest.Get())) fOk = FALSE;
    }
    return fOk;
}

BOOL CopyValues(HKEY hSource, HKEY hDest, DWORD cValues, DWORD cchMaxName, DWORD cbMaxData) {
    std::vector<WCHAR> name(cchMaxName + 1);
    std::vector<BYTE> data(cbMaxData + 1);  // never empty, so data() is a buffer
    BOOL fOk = TRUE;
    for (DWORD i = 0; i < cValues; ++i) {
        DWORD cch = static_cast<DWORD>(name.size());
        DWORD cb = static_cast<DWORD>(data.size());
        DWORD dwType = 0;
        // A failed read stops at the ||, so stale bytes from the previous value are not written.
        if (RegEnumValueW(hSource, i, name.data(), &cch, nullptr, &dwType, data.data(), &cb) != ERROR_SUCCESS ||
            RegSetValueExW(hDest, name.data(), 0, dwType, data.data(), cb) != ERROR_SUCCESS)
            fOk = FALSE;
    }
    return fOk;
}

}  // namespace

BOOL CopyRegistryKey(HKEY hSource, HKEY hDest) {
    DWORD cSubkeys = 0, cchMaxSubkey = 0, cValues = 0, cchMaxValueName = 0, cbMaxValue = 0;
    if (RegQueryInfoKeyW(hSource, nullptr, nullptr, nullptr, &cSubkeys, &cchMaxSubkey, nullptr, &cValues,
                         &cchMaxValueName, &cbMaxValue, nullptr, nullptr) != ERROR_SUCCESS)
        return FALSE;
    // Both results are taken before they are combined; joining the calls with && would skip the
    // values after a failed subkey.
    BOOL fSubkeys = CopySubkeys(hSource, hDest, cchMaxSubkey);
    BOOL fValues = CopyValues(hSource, hDest, cValues, cchMaxValueName, cbMaxValue);
    return fSubkeys && fValues;
}
