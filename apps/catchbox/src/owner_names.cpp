// The owner's names and the inbox folder under the OBEX key. Values are
// read through fixed buffers: each copy is bounded by its target and by
// the value's own size, and always terminated.
#include "catchbox.h"

OwnerNames g_owner;

namespace {

constexpr WCHAR kObexKey[] = u"\\Software\\Norvane Labs\\Bluetooth\\OBEX";
constexpr DWORD kNameUnits = 255;
constexpr DWORD kDataBytes = 255;

struct NamedField {
    const WCHAR* name;
    WCHAR* target;
    size_t units;
};

// The value's text (its bytes as UTF-16 up to the first NUL), cut to `units`.
void CopyValue(WCHAR* target, size_t units, const BYTE* data, DWORD bytes) {
    WCHAR text[kDataBytes / sizeof(WCHAR) + 1] = {};
    memcpy(text, data, (bytes / sizeof(WCHAR)) * sizeof(WCHAR));
    CbCopy(target, units, text);
}

void WriteString(HKEY key, const WCHAR* name, const WCHAR* value) {
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>((wcslen(value) + 1) * sizeof(WCHAR)));
}

}  // namespace

void ReadOwnerNames() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kObexKey, 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    const NamedField fields[] = {
        {u"Title", g_owner.title, CB_TITLE_UNITS},      {u"FirstName", g_owner.first, CB_NAME_UNITS},
        {u"MiddleName", g_owner.middle, CB_NAME_UNITS}, {u"LastName", g_owner.last, CB_NAME_UNITS},
        {u"Suffix", g_owner.suffix, CB_SUFFIX_UNITS},
    };
    for (DWORD index = 0;; ++index) {
        WCHAR name[kNameUnits] = {};
        BYTE data[kDataBytes] = {};
        DWORD nameUnits = kNameUnits;
        DWORD dataBytes = kDataBytes;
        DWORD type = 0;
        if (RegEnumValueW(key, index, name, &nameUnits, nullptr, &type, data, &dataBytes) != ERROR_SUCCESS) break;
        dataBytes = dataBytes < kDataBytes ? dataBytes : kDataBytes;
        if (_wcsicmp(name, u"ObexInbox") == 0) {
            // A folder too long for the inbox path is no folder: the default stays.
            WCHAR folder[kDataBytes / sizeof(WCHAR) + 1] = {};
            CopyValue(folder, std::size(folder), data, dataBytes);
            if (wcslen(folder) < CB_INBOX_UNITS) CbCopy(g_cb.inboxPath, CB_INBOX_UNITS, folder);
            continue;
        }
        for (const NamedField& field : fields)
            if (_wcsicmp(name, field.name) == 0) CopyValue(field.target, field.units, data, dataBytes);
    }
    RegCloseKey(key);
}

void WriteOwnerNames() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kObexKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    WriteString(key, u"Title", g_owner.title);
    WriteString(key, u"FirstName", g_owner.first);
    WriteString(key, u"MiddleName", g_owner.middle);
    WriteString(key, u"LastName", g_owner.last);
    WriteString(key, u"Suffix", g_owner.suffix);
    RegCloseKey(key);
}
