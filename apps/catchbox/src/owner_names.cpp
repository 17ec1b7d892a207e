// The owner's names and the inbox folder under the OBEX key. Values are
// read through fixed buffers: each copy is bounded by its target and by
// the value's own size, and always terminated.
#include "owner_names.h"

#include <iterator>

#include "catchbox_text.h"
#include "program_state.h"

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

OwnerNames& Owner() {
    static OwnerNames names;
    return names;
}

void ReadOwnerNames() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kObexKey, 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    const NamedField fields[] = {
        {u"Title", Owner().title, kTitleUnits},           {u"FirstName", Owner().first, kOwnerNameUnits},
        {u"MiddleName", Owner().middle, kOwnerNameUnits}, {u"LastName", Owner().last, kOwnerNameUnits},
        {u"Suffix", Owner().suffix, kSuffixUnits},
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
            if (wcslen(folder) < kInboxUnits) CbCopy(App().inboxPath, kInboxUnits, folder);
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
    WriteString(key, u"Title", Owner().title);
    WriteString(key, u"FirstName", Owner().first);
    WriteString(key, u"MiddleName", Owner().middle);
    WriteString(key, u"LastName", Owner().last);
    WriteString(key, u"Suffix", Owner().suffix);
    RegCloseKey(key);
}
