// The device pick's remembered pick as the tests read it back.
#pragma once

#include <obapp_pick.h>

#include <string>

namespace obapp_test {

constexpr WCHAR kObexKey[] = u"Software\\Norvane Labs\\Bluetooth\\OBEX";

// "LastPick", or "(no key)" / "(no value)".
inline std::u16string LastPick() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kObexKey, 0, 0, &key) != ERROR_SUCCESS) return u"(no key)";
    WCHAR text[64] = {};
    const BOOL read = ReadRegValue(key, u"LastPick", reinterpret_cast<BYTE*>(text), sizeof(text) - 2);
    RegCloseKey(key);
    return read ? std::u16string(text) : u"(no value)";
}

}  // namespace obapp_test
