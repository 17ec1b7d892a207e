// RegKey: an open registry key, closed with its scope, and the typed reads
// and writes the drivers and programs make on it. Header only.
//
// Reads check the value's type and size: a string must be REG_SZ and is
// always returned terminated (a stored text need not carry its own NUL), a
// DWORD must be REG_DWORD of exactly four bytes. A read that fails leaves an
// empty string or the DWORD unchanged.
#pragma once

#include <windows.h>

class RegKey {
public:
    RegKey() = default;
    RegKey(HKEY hRoot, LPCWSTR pszPath) {
        if (pszPath == nullptr || RegOpenKeyExW(hRoot, pszPath, 0, 0, &m_hKey) != ERROR_SUCCESS) m_hKey = nullptr;
    }
    ~RegKey() { Close(); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Opens the key, creating it (and the keys above it) when missing.
    BOOL Create(HKEY hRoot, LPCWSTR pszPath) {
        Close();
        DWORD dwDisposition = 0;
        if (RegCreateKeyExW(hRoot, pszPath, 0, nullptr, 0, 0, nullptr, &m_hKey, &dwDisposition) == ERROR_SUCCESS)
            return TRUE;
        m_hKey = nullptr;
        return FALSE;
    }

    explicit operator bool() const { return m_hKey != nullptr; }
    HKEY Get() const { return m_hKey; }

    // A REG_SZ value (or REG_EXPAND_SZ, unexpanded, with fExpandToo) of at
    // most cchText - 1 characters, terminated.
    BOOL ReadString(LPCWSTR pszName, WCHAR* pszText, DWORD cchText, BOOL fExpandToo = FALSE) const {
        if (cchText == 0) return FALSE;
        pszText[0] = 0;
        if (m_hKey == nullptr) return FALSE;
        DWORD dwType = 0;
        DWORD cb = (cchText - 1) * sizeof(WCHAR);
        if (RegQueryValueExW(m_hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(pszText), &cb) !=
                ERROR_SUCCESS ||
            !(dwType == REG_SZ || (fExpandToo && dwType == REG_EXPAND_SZ))) {
            pszText[0] = 0;
            return FALSE;
        }
        pszText[cb / sizeof(WCHAR)] = 0;
        return TRUE;
    }

    BOOL ReadDword(LPCWSTR pszName, DWORD* pdwValue) const {
        if (m_hKey == nullptr) return FALSE;
        DWORD dwType = 0;
        DWORD dwValue = 0;
        DWORD cb = sizeof dwValue;
        if (RegQueryValueExW(m_hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cb) !=
                ERROR_SUCCESS ||
            dwType != REG_DWORD || cb != sizeof dwValue)
            return FALSE;
        *pdwValue = dwValue;
        return TRUE;
    }

    // A value of exactly cbData bytes, of any type.
    BOOL ReadExact(LPCWSTR pszName, void* pvData, DWORD cbData) const {
        if (m_hKey == nullptr) return FALSE;
        DWORD dwType = 0;
        DWORD cb = cbData;
        return RegQueryValueExW(m_hKey, pszName, nullptr, &dwType, static_cast<BYTE*>(pvData), &cb) == ERROR_SUCCESS &&
               cb == cbData;
    }

    // The name of subkey dwIndex (cchName characters of room); FALSE past the last.
    BOOL EnumSubkey(DWORD dwIndex, WCHAR* pszName, DWORD cchName) const {
        DWORD cch = cchName;
        return m_hKey != nullptr &&
               RegEnumKeyExW(m_hKey, dwIndex, pszName, &cch, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }

    BOOL WriteDword(LPCWSTR pszName, DWORD dwValue) const {
        return m_hKey != nullptr &&
               RegSetValueExW(m_hKey, pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), sizeof dwValue) ==
                   ERROR_SUCCESS;
    }

    BOOL WriteString(LPCWSTR pszName, LPCWSTR pszText) const {
        DWORD cb = static_cast<DWORD>((wcslen(pszText) + 1) * sizeof(WCHAR));
        return m_hKey != nullptr &&
               RegSetValueExW(m_hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszText), cb) == ERROR_SUCCESS;
    }

private:
    void Close() {
        if (m_hKey != nullptr) RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }

    HKEY m_hKey = nullptr;
};
