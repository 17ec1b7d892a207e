#include "obex_settings.h"

#include "store_state.h"

namespace obstore {
namespace {

class RegKey {
public:
    explicit RegKey(const WCHAR* path) {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    ~RegKey() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

}  // namespace

bool ReadObexSetting(const WCHAR* valueName, WCHAR (&out)[kSettingUnits]) {
    out[0] = 0;
    RegKey key(kObexKey);
    if (key.get() == nullptr) return false;
    WCHAR data[kSettingUnits] = {};
    DWORD type = 0;
    DWORD size = kSettingReadBytes;
    if (RegQueryValueExW(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return false;
    }
    // The value need not carry its own terminator; the last unit of `data`
    // is never written by the read.
    data[size / sizeof(WCHAR)] = 0;
    wmemcpy(out, data, kSettingUnits);
    return true;
}

}  // namespace obstore
