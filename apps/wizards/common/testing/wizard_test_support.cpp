/*
 * Writes a fixed link key to the registry under a device's address, and makes screen profile names
 * usable as test names.
 */
#include "wizard_test_support.h"

namespace wizards_test {
void KeepLinkKey(const std::u16string& addressKey) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Corvex\\Air\\LinkKeys", 0, nullptr, 0, 0, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    BYTE linkKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    RegSetValueExW(key, addressKey.c_str(), 0, REG_BINARY, linkKey, sizeof(linkKey));
    RegCloseKey(key);
}

std::string ProfileTestName(const host_testing::ScreenProfile& p) {
    std::string name = host_testing::ProfileName(p);
    // Test names may hold only letters, digits and underscores, so the '@' has to go.
    for (char& c : name)
        if (c == '@') c = '_';
    return name;
}

}  // namespace wizards_test
