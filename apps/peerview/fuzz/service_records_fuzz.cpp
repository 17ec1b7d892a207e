// A peer's SDP record, as bytes, filed into the service cache as a browse
// files it: whatever the names and protocol lists say, every instance key
// lands directly under its class key, with a name of at most 255
// characters free of "\" and control characters, and nothing is written on
// the class key itself.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "parlex.h"
#include "sarchive.h"
#include "service_attributes.h"

namespace {

constexpr WCHAR kServices[] = u"\\Software\\Norvane Labs\\Peerview\\1.0\\Devices\\00.11.22.33.44.55\\Services";
constexpr WCHAR kClassKey[] = u"\\Software\\Norvane Labs\\Peerview\\1.0\\Devices\\00.11.22.33.44.55\\Services\\1101";
constexpr WORD kFiledIds[] = {0x0004, 0x000D, 0x0100, 0x0101};  // others raise a box for the user

LPCWSTR Texts(UINT) { return u"%s Service %d"; }

void Require(bool condition) {
    if (!condition) abort();
}

void CheckClassKey() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClassKey, 0, 0, &key) != ERROR_SUCCESS) return;
    DWORD values = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    Require(values == 0);
    for (DWORD index = 0;; ++index) {
        WCHAR name[300];
        DWORD chars = 300;
        if (RegEnumKeyExW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        Require(chars > 0 && chars <= 255);
        for (DWORD i = 0; i < chars; ++i) Require(name[i] != u'\\' && name[i] >= 0x20);
    }
    RegCloseKey(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kServices);
    std::vector<BYTE> bytes(data, data + size);
    SArchive in(bytes.data(), ARC_MODE_LOAD, static_cast<DWORD>(bytes.size()));
    CSdpService record;
    if (record.Serialize(in) != 0) return 0;
    CSdpService filed;
    for (WORD id : kFiledIds) {
        if (CSdpServiceAttribute* attribute = record.FindAttribute(id)) filed.AddAttribute(*attribute);
    }
    BrowseSetting setting;
    setting.text = Texts;
    AttributeFiling filing{u"00.11.22.33.44.55", 0x1101, u"1101", 1};
    FileServiceAttributes(filed, &filing, setting);
    CheckClassKey();
    return 0;
}
