// Shared fixture of the registry tests: a fresh device root per test, a
// last-error sentinel that no registry call may change, and helpers.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_testing/device.h"
#include "registry/registry_store.h"

namespace registry_test {

inline constexpr DWORD kLastErrorSentinel = 0x0BADC0DE;
inline constexpr BYTE kFill = 0xCC;

// Checks a registry call's result and that the last error is untouched.
#define EXPECT_REG(expected, call)                                             \
    do {                                                                       \
        SetLastError(registry_test::kLastErrorSentinel);                       \
        EXPECT_EQ(static_cast<LONG>(expected), (call)) << #call;               \
        EXPECT_EQ(registry_test::kLastErrorSentinel, GetLastError()) << #call; \
    } while (0)

class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override { host::registry::UnloadRegistry(); }
    void TearDown() override {
        for (HKEY key : opened_) RegCloseKey(key);
        EXPECT_EQ(0u, host::registry::OpenKeyCount()) << "keys left open";
        host::registry::SetReplaceFaultHook(nullptr);
        host::registry::UnloadRegistry();
    }

    // Creates (or opens) a key under HKLM; closed at the end of the test.
    HKEY Create(const std::u16string& path, HKEY parent = HKEY_LOCAL_MACHINE) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        EXPECT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition));
        if (key) opened_.push_back(key);
        return key;
    }
    // Opens a key; closed at the end of the test. NULL when missing.
    HKEY Open(const std::u16string& path, HKEY parent = HKEY_LOCAL_MACHINE) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(parent, path.c_str(), 0, 0, &key) == ERROR_SUCCESS) opened_.push_back(key);
        return key;
    }
    bool Exists(const std::u16string& path, HKEY parent = HKEY_LOCAL_MACHINE) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(parent, path.c_str(), 0, 0, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }
    // Forgets a key closed by the test itself.
    void Forget(HKEY key) { std::erase(opened_, key); }

    host_testing::TempDeviceRoot root_;

private:
    std::vector<HKEY> opened_;
};

inline std::vector<BYTE> Bytes(std::u16string_view text) {
    std::vector<BYTE> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    return bytes;
}

// Bytes of a string with its terminator, as system code writes REG_SZ.
inline std::vector<BYTE> Sz(std::u16string_view text) {
    std::vector<BYTE> bytes = Bytes(text);
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

inline std::vector<BYTE> DwordBytes(DWORD v) {
    return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
}

inline LONG SetValue(HKEY key, const char16_t* name, DWORD type, const std::vector<BYTE>& data) {
    return RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
}

// Reads a value whole; empty with `*rc` set on failure.
inline std::vector<BYTE> GetValue(HKEY key, const char16_t* name, DWORD* type = nullptr, LONG* rc = nullptr) {
    DWORD size = 0;
    LONG result = RegQueryValueExW(key, name, nullptr, type, nullptr, &size);
    std::vector<BYTE> data(size);
    if (result == ERROR_SUCCESS) result = RegQueryValueExW(key, name, nullptr, type, data.data(), &size);
    if (rc) *rc = result;
    if (result != ERROR_SUCCESS) return {};
    data.resize(size);
    return data;
}

// The subtree of a key as text, read through the platform API alone:
// names, types and bytes in enumeration order.
std::string Dump(HKEY key, int depth = 0);

}  // namespace registry_test
