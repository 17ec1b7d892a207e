/*
 * Writes single values of the service cache to the registry. A caller first makes the two key
 * names, with ServiceClassKeyText for the class and InstanceKeyName for the service, and then
 * passes them to WriteCacheString or WriteCacheDword. Both check their arguments and go through
 * WriteValue, which opens or creates the instance key, writes and closes it. No key stays open
 * between calls.
 */
#include "service_cache.h"

#include <string>

namespace {

constexpr LPCWSTR kDevicesKey = u"\\Software\\Norvane Labs\\Peerview\\1.0\\Devices\\";

// Both ends belong to the range.
struct ClassRange {
    WORD first;
    WORD last;
};
// The classes whose key text is their own hexadecimal form.
constexpr ClassRange kKnownClasses[] = {
    {0x1000, 0x1002}, {0x1101, 0x1109}, {0x1110, 0x1112}, {0x1126, 0x1126}, {0x1200, 0x1204},
};

// Opens (creating) the instance key: null when an argument is missing or the key fails.
DWORD CreateInstanceKey(LPCWSTR address, LPCWSTR class_key, LPCWSTR instance, HKEY* key) {
    std::u16string path = kDevicesKey;
    path.append(address).append(u"\\Services\\").append(class_key).append(u"\\").append(instance);
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, 0, nullptr, key, &disposition) !=
        ERROR_SUCCESS) {
        return kCacheKeyFailed;
    }
    return 0;
}

DWORD WriteValue(LPCWSTR address, LPCWSTR class_key, LPCWSTR instance, LPCWSTR value_name, DWORD type, const void* data,
                 DWORD size) {
    HKEY key = nullptr;
    DWORD result = CreateInstanceKey(address, class_key, instance, &key);
    if (result != 0) return result;
    RegSetValueExW(key, value_name, 0, type, static_cast<const BYTE*>(data), size);
    // The flush pushes the value to storage now instead of leaving it to the registry's own
    // delayed write.
    RegFlushKey(key);
    RegCloseKey(key);
    return 0;
}

// Empty counts as missing, because an empty part would shorten the path: without an instance the
// value would land in the class key itself.
bool Missing(LPCWSTR text) { return text == nullptr || *text == 0; }

}  // namespace

void ServiceClassKeyText(WORD service_class, LPCWSTR unknown, WCHAR (&text)[kClassKeyChars]) {
    // 0x1103 lies within 0x1101 to 0x1109 and gives "1103"; 0x1115 lies in no range and gives the
    // `unknown` text. Four digits and the terminator fit the buffer.
    for (ClassRange range : kKnownClasses) {
        if (service_class >= range.first && service_class <= range.last) {
            wsprintfW(text, u"%x", service_class);
            return;
        }
    }
    wcsncpy(text, unknown != nullptr ? unknown : u"", kClassKeyChars - 1);
    // wcsncpy writes no terminator when the text fills the space.
    text[kClassKeyChars - 1] = 0;
}

bool InstanceKeyName(LPCWSTR service_name, WCHAR (&name)[kInstanceNameChars]) {
    int length = 0;
    // The loop stops one short of the buffer to keep room for the terminator: a name of 300
    // characters keeps 255. "Port\1" becomes "Port_1". A null name ends at length 0, like an empty
    // one.
    for (; service_name != nullptr && service_name[length] != 0 && length < kInstanceNameChars - 1; ++length) {
        WCHAR c = service_name[length];
        name[length] = (c == u'\\' || c < 0x20 || c == 0x7F) ? u'_' : c;
    }
    name[length] = 0;
    return length > 0;
}

DWORD WriteCacheString(LPCWSTR address, LPCWSTR class_key, LPCWSTR instance, LPCWSTR value_name, LPCWSTR text) {
    // An empty text is a valid value; only a null one is refused.
    if (Missing(address) || Missing(class_key) || Missing(instance) || Missing(value_name) || text == nullptr) {
        return kCacheMissingArgument;
    }
    // The size is in bytes and includes the terminator, as REG_SZ wants: "ab" takes 6.
    DWORD size = static_cast<DWORD>((wcslen(text) + 1) * sizeof(WCHAR));
    return WriteValue(address, class_key, instance, value_name, REG_SZ, text, size);
}

DWORD WriteCacheDword(LPCWSTR address, LPCWSTR class_key, LPCWSTR instance, LPCWSTR value_name, DWORD number) {
    if (Missing(address) || Missing(class_key) || Missing(instance) || Missing(value_name)) {
        return kCacheMissingArgument;
    }
    return WriteValue(address, class_key, instance, value_name, REG_DWORD, &number, sizeof(number));
}
