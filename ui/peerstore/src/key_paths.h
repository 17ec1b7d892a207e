// Registry key paths of Peerstore, built in a fixed buffer of 256 wide
// characters. A path that would not fit, or that names a device through a
// text that is not a plain address, is not usable: every call refuses it
// rather than open some other key.
#pragma once

#include <windows.h>

#include <stddef.h>

namespace peerstore {

// The device window's settings key (favourite settings values).
inline constexpr WCHAR kSettingsKey[] = TEXT("\\Software\\Norvane Labs\\Peerview\\1.0");
// Parent of the device records.
inline constexpr WCHAR kDevicesKey[] = TEXT("\\Software\\Norvane Labs\\Peerview\\1.0\\Devices");
// Parent of the port keys and the friendly-name cache.
inline constexpr WCHAR kBluetoothKey[] = TEXT("\\Software\\Norvane Labs\\Bluetooth");
inline constexpr WCHAR kFriendlyNameCacheName[] = TEXT("Friendly Name Cache");

inline constexpr size_t kPathChars = 256;
// An address text fills at most this many characters (the record's field
// less its terminator).
inline constexpr size_t kMaxAddressChars = 19;

// True for a text that may name a device key: 1 to 19 characters, none of
// them a backslash or a control character.
bool IsAddressText(LPCWSTR address);

class KeyPath {
public:
    explicit KeyPath(LPCWSTR start) { Append(start); }
    KeyPath& Append(LPCWSTR part);
    // Appends the address, or makes the path unusable when it is not one.
    KeyPath& AppendAddress(LPCWSTR address);
    // The 16-bit class as lower-case hexadecimal without leading zeros.
    KeyPath& AppendServiceClass(WORD serviceClass);

    bool usable() const { return usable_; }
    LPCWSTR get() const { return text_; }

private:
    WCHAR text_[kPathChars] = {};
    size_t length_ = 0;
    bool usable_ = true;
};

// "...\Devices\<address>": a device record.
KeyPath DeviceKeyPath(LPCWSTR address);
// "...\Friendly Name Cache\<address>": a cached name.
KeyPath CacheKeyPath(LPCWSTR address);
// "...\Devices\<address>\Services\<class>": one service class of the cache.
KeyPath ServiceClassKeyPath(LPCWSTR address, WORD serviceClass);

}  // namespace peerstore
