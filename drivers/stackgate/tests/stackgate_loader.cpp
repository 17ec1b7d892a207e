#include "stackgate_loader.h"

#include <devload.h>

#include <string>

#include "devices/device_manager.h"

namespace sgtest {

bool WriteDriverKey() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    auto text = [&](LPCWSTR name, const std::u16string& value) {
        return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
    };
    auto dword = [&](LPCWSTR name, DWORD value) {
        return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
               ERROR_SUCCESS;
    };
    bool ok =
        text(u"Dll", u"Stackgate.dll") && text(u"Prefix", u"HGW") && dword(u"Index", 1) && dword(u"ClientInfo", 0);
    RegCloseKey(key);
    return ok;
}

HANDLE LoadStackgate() {
    host::StartDeviceManager();
    if (!WriteDriverKey()) return nullptr;
    return ActivateDevice(kDriverKey, 0);
}

stack_control::IStackControl* StackControl() {
    static stack_control::IStackControl* control = [] {
        auto get =
            reinterpret_cast<PFN_HOST_STACK_CONTROL>(GetProcAddressW(LoadLibraryW(u"Corvex.dll"), u"HostStackControl"));
        return get != nullptr ? get() : nullptr;
    }();
    return control;
}

HANDLE OpenStackgate() {
    return CreateFileW(u"HGW1:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace sgtest
