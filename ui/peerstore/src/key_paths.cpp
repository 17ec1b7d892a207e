/*
 * Builds registry paths part by part in a fixed buffer and checks address texts before they enter
 * one. A refused part leaves the path unusable for good, so the builders chain appends unchecked
 * and callers test usable() once at the end.
 */
#include "key_paths.h"

namespace peerstore {

bool IsAddressText(LPCWSTR address) {
    if (address == nullptr) return false;
    // Counting stops at 20, enough to refuse a longer text without scanning all of it.
    const size_t length = wcsnlen(address, kMaxAddressChars + 1);
    if (length == 0 || length > kMaxAddressChars) return false;
    for (size_t i = 0; i < length; ++i)
        if (address[i] == u'\\' || address[i] < 0x20) return false;
    return true;
}

KeyPath& KeyPath::Append(LPCWSTR part) {
    const size_t length = wcslen(part);
    // The >= keeps a place for the terminator: 200 + 55 characters fit, 200 + 56 do not.
    if (!usable_ || length_ + length >= kPathChars) {
        usable_ = false;
        return *this;
    }
    wmemcpy(text_ + length_, part, length);
    length_ += length;
    text_[length_] = 0;
    return *this;
}

KeyPath& KeyPath::AppendAddress(LPCWSTR address) {
    if (!IsAddressText(address)) {
        usable_ = false;
        return *this;
    }
    return Append(address);
}

KeyPath& KeyPath::AppendServiceClass(WORD serviceClass) {
    WCHAR text[8];
    // A WORD gives at most four digits, so the buffer suffices: 0x1101 becomes 1101.
    swprintf(text, 8, TEXT("%x"), static_cast<unsigned>(serviceClass));
    return Append(text);
}

KeyPath DeviceKeyPath(LPCWSTR address) {
    KeyPath path(kDevicesKey);
    path.Append(TEXT("\\")).AppendAddress(address);
    return path;
}

KeyPath CacheKeyPath(LPCWSTR address) {
    KeyPath path(kBluetoothKey);
    path.Append(TEXT("\\")).Append(kFriendlyNameCacheName).Append(TEXT("\\")).AppendAddress(address);
    return path;
}

KeyPath ServiceClassKeyPath(LPCWSTR address, WORD serviceClass) {
    KeyPath path(kDevicesKey);
    path.Append(TEXT("\\")).AppendAddress(address).Append(TEXT("\\Services\\")).AppendServiceClass(serviceClass);
    return path;
}

}  // namespace peerstore
