// An open registry key under HKEY_LOCAL_MACHINE, closed when it goes out of
// scope, so that every path of a call closes exactly what it opened.
#pragma once

#include <windows.h>

namespace peerstore {

class RegKey {
public:
    // Opens an existing key; empty when it cannot be opened.
    static RegKey Open(LPCWSTR path) { return RegKey(path, false); }
    // Creates the key (and every missing key above it), or opens it.
    static RegKey Create(LPCWSTR path) { return RegKey(path, true); }

    RegKey(RegKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    RegKey& operator=(RegKey&&) = delete;
    ~RegKey() {
        if (key_ != nullptr) RegCloseKey(key_);
    }

    explicit operator bool() const { return key_ != nullptr; }
    HKEY get() const { return key_; }

    bool SetDword(LPCWSTR name, DWORD value) const {
        return RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
               ERROR_SUCCESS;
    }
    // A string with its terminator: (length + 1) x 2 bytes.
    bool SetText(LPCWSTR name, LPCWSTR text) const {
        const DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(WCHAR));
        return RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) == ERROR_SUCCESS;
    }

private:
    RegKey(LPCWSTR path, bool create) {
        const LONG result = create
                                ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, 0, nullptr, &key_, nullptr)
                                : RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, 0, &key_);
        if (result != ERROR_SUCCESS) key_ = nullptr;
    }

    HKEY key_ = nullptr;
};

}  // namespace peerstore
