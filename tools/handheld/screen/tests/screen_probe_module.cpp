// A program for the screen's tests that looks at the platform a live device
// runs: it quits with 100 when the device manager's window is missing, else
// with the number of the favourite roles' ports loaded.
#include <windows.h>

#include <string>

extern "C" __declspec(dllexport) int WINAPI WinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    if (FindWindowW(u"Device Manager", u"Device Manager") == nullptr) return 100;
    const std::u16string port_keys = u"Software\\Norvane Labs\\Bluetooth\\Norvane BT ";
    HKEY active = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\Active", 0, 0, &active) != ERROR_SUCCESS) return 0;
    int ports = 0;
    WCHAR name[64];
    for (DWORD i = 0;; ++i) {
        DWORD chars = 64;
        if (RegEnumKeyExW(active, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY entry = nullptr;
        if (RegOpenKeyExW(active, name, 0, 0, &entry) != ERROR_SUCCESS) continue;
        WCHAR key[256] = {};
        DWORD bytes = sizeof key - sizeof(WCHAR);
        if (RegQueryValueExW(entry, u"Key", nullptr, nullptr, reinterpret_cast<BYTE*>(key), &bytes) == ERROR_SUCCESS &&
            std::u16string(key).compare(0, port_keys.size(), port_keys) == 0)
            ++ports;
        RegCloseKey(entry);
    }
    RegCloseKey(active);
    return ports;
}
