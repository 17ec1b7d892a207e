// Fixtures for Peerstore's tests: a fresh device (empty registry) with the
// library loaded as a program loads it, and small registry helpers to lay
// out and inspect keys value by value.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host_testing/device.h"
#include "peerstore.h"

namespace peerstore_test {

inline constexpr char16_t kSettingsKey[] = u"\\Software\\Norvane Labs\\Peerview\\1.0";
inline constexpr char16_t kDevicesKey[] = u"\\Software\\Norvane Labs\\Peerview\\1.0\\Devices";
inline constexpr char16_t kBluetoothKey[] = u"\\Software\\Norvane Labs\\Bluetooth";
inline constexpr char16_t kCacheKey[] = u"\\Software\\Norvane Labs\\Bluetooth\\Friendly Name Cache";

inline constexpr char16_t kAddressA[] = u"00.11.22.33.44.55";
inline constexpr char16_t kAddressB[] = u"00.0a.0b.0c.0d.0e";
inline constexpr char16_t kAddressC[] = u"12.34.56.78.9a.bc";

// One stored value as the registry holds it.
struct StoredValue {
    std::u16string name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

// Raw registry access under HKEY_LOCAL_MACHINE.
void SetRaw(const std::u16string& key, const std::u16string& name, DWORD type, const std::vector<BYTE>& data);
void SetDword(const std::u16string& key, const std::u16string& name, DWORD value);
void SetText(const std::u16string& key, const std::u16string& name, const std::u16string& text);  // with terminator
void CreateKey(const std::u16string& key);
bool KeyExists(const std::u16string& key);
// Every value of the key, in stored order (empty when the key is missing).
std::vector<StoredValue> ValuesOf(const std::u16string& key);
// One value, or a value with type REG_NONE and no data when it is missing.
StoredValue ValueOf(const std::u16string& key, const std::u16string& name);
DWORD DwordOf(const std::u16string& key, const std::u16string& name);
// A REG_SZ value's text up to its terminator (or its end).
std::u16string TextOf(const std::u16string& key, const std::u16string& name);
// Everything below HKEY_LOCAL_MACHINE as text, to see that nothing changed.
std::string DumpRegistry();

std::vector<BYTE> Bytes(std::initializer_list<int> bytes);
std::vector<BYTE> TextBytes(const std::u16string& text, bool terminator = true);
std::vector<BYTE> DwordBytes(DWORD value);

std::u16string DeviceKey(const std::u16string& address);
std::u16string PortKey(const std::u16string& portName);

// A record with the address set and every other field cleared.
DeviceRecord EmptyRecord(const std::u16string& address);
// A device record stored through WriteDeviceRecord.
DeviceRecord StoreDevice(const std::u16string& address, const std::u16string& name, DWORD defaultDev = 0,
                         BYTE rfcommChannel = 0, DWORD deviceClass = 0);
// A service-cache instance with an "RFCOMM Channel" (none when channel < 0).
void CacheService(const std::u16string& address, WORD serviceClass, const std::u16string& instance, int channel);
// The record as stored now.
DeviceRecord ReadBack(const std::u16string& address);

// A fresh device root per test, Peerstore loaded (its entry point run) for
// the test's length.
class PeerstoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    HMODULE module() const { return module_; }

private:
    host_testing::TempDeviceRoot root_;
    HMODULE module_ = nullptr;
};

}  // namespace peerstore_test
