#include "record_values.h"

#include <string.h>

#include <algorithm>
#include <vector>

namespace peerstore {
namespace {

enum class FieldKind {
    kName,     // REG_SZ with its terminator
    kDword,    // 32-bit field
    kWord,     // 16-bit field, stored zero-extended, read from the low 16 bits
    kByte,     // 8-bit field, stored zero-extended, read from the low byte
    kLinkKey,  // 16 raw bytes stored as REG_SZ, no terminator
};

struct RecordValue {
    LPCWSTR name;
    FieldKind kind;
    size_t offset;
};

// In the order the values are written.
constexpr RecordValue kRecordValues[] = {
    {TEXT("DeviceName"), FieldKind::kName, offsetof(DeviceRecord, DeviceName)},
    {TEXT("DeviceClass"), FieldKind::kDword, offsetof(DeviceRecord, DeviceClass)},
    {TEXT("Location"), FieldKind::kDword, offsetof(DeviceRecord, Location)},
    {TEXT("IconIndex"), FieldKind::kDword, offsetof(DeviceRecord, IconIndex)},
    {TEXT("ClockOffset"), FieldKind::kWord, offsetof(DeviceRecord, ClockOffset)},
    {TEXT("ServiceClass"), FieldKind::kWord, offsetof(DeviceRecord, ServiceClass)},
    {TEXT("PageScanMode"), FieldKind::kByte, offsetof(DeviceRecord, PageScanMode)},
    {TEXT("PageScanRepetitionMode"), FieldKind::kByte, offsetof(DeviceRecord, PageScanRepetitionMode)},
    {TEXT("PageScanPeriodMode"), FieldKind::kByte, offsetof(DeviceRecord, PageScanPeriodMode)},
    {TEXT("MajorCoD"), FieldKind::kByte, offsetof(DeviceRecord, MajorCoD)},
    {TEXT("MinorCoD"), FieldKind::kByte, offsetof(DeviceRecord, MinorCoD)},
    {TEXT("Paired"), FieldKind::kDword, offsetof(DeviceRecord, Paired)},
    {TEXT("DefaultDev"), FieldKind::kDword, offsetof(DeviceRecord, DefaultDev)},
    {TEXT("LinkKey"), FieldKind::kLinkKey, offsetof(DeviceRecord, LinkKey)},
    {TEXT("RfcommChannel"), FieldKind::kByte, offsetof(DeviceRecord, RfcommChannel)},
};

// Value names longer than this match no field and are skipped unread.
constexpr DWORD kValueNameChars = 256;

template <typename Field>
Field& FieldAt(DeviceRecord& record, size_t offset) {
    return *reinterpret_cast<Field*>(reinterpret_cast<BYTE*>(&record) + offset);
}

template <typename Field>
const Field& FieldAt(const DeviceRecord& record, size_t offset) {
    return *reinterpret_cast<const Field*>(reinterpret_cast<const BYTE*>(&record) + offset);
}

// The numeric field as the zero-extended DWORD that is stored.
DWORD NumberOf(const DeviceRecord& record, const RecordValue& value) {
    switch (value.kind) {
        case FieldKind::kDword:
            return FieldAt<DWORD>(record, value.offset);
        case FieldKind::kWord:
            return FieldAt<WORD>(record, value.offset);
        default:
            return FieldAt<BYTE>(record, value.offset);
    }
}

void WriteValue(HKEY key, const DeviceRecord& record, const RecordValue& value) {
    if (value.kind == FieldKind::kName) {
        // A name that fills the whole field is stored without its last
        // character, so that what is written always carries a terminator.
        WCHAR name[PEERSTORE_NAME_CHARS];
        const size_t length = wcsnlen(record.DeviceName, PEERSTORE_NAME_CHARS - 1);
        wmemcpy(name, record.DeviceName, length);
        name[length] = 0;
        RegSetValueExW(key, value.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                       static_cast<DWORD>((length + 1) * sizeof(WCHAR)));
    } else if (value.kind == FieldKind::kLinkKey) {
        RegSetValueExW(key, value.name, 0, REG_SZ, record.LinkKey, PEERSTORE_LINK_KEY_BYTES);
    } else {
        const DWORD number = NumberOf(record, value);
        RegSetValueExW(key, value.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    }
}

const RecordValue* FindValue(LPCWSTR name) {
    for (const RecordValue& value : kRecordValues)
        if (_wcsicmp(value.name, name) == 0) return &value;
    return nullptr;
}

// `data` holds at least as many bytes as the widest field, zero past what
// the value holds; `size` is what it holds.
void StoreValue(DeviceRecord& record, const RecordValue& value, const std::vector<BYTE>& data, DWORD size) {
    switch (value.kind) {
        case FieldKind::kName: {
            const size_t chars = std::min<size_t>(size / sizeof(WCHAR), PEERSTORE_NAME_CHARS - 1);
            memcpy(record.DeviceName, data.data(), chars * sizeof(WCHAR));
            record.DeviceName[chars] = 0;
            break;
        }
        case FieldKind::kLinkKey:
            memcpy(record.LinkKey, data.data(), PEERSTORE_LINK_KEY_BYTES);
            break;
        default: {
            DWORD number = 0;
            memcpy(&number, data.data(), sizeof number);
            if (value.kind == FieldKind::kDword) FieldAt<DWORD>(record, value.offset) = number;
            if (value.kind == FieldKind::kWord) FieldAt<WORD>(record, value.offset) = static_cast<WORD>(number);
            if (value.kind == FieldKind::kByte) FieldAt<BYTE>(record, value.offset) = static_cast<BYTE>(number);
            break;
        }
    }
}

enum class Step { kRead, kSkip, kEnd };

// Reads the value at `index` into the record when it names a field.
Step ReadValueAt(HKEY key, DWORD index, DeviceRecord& record) {
    WCHAR name[kValueNameChars];
    DWORD nameChars = kValueNameChars;
    DWORD size = 0;
    LONG result = RegEnumValueW(key, index, name, &nameChars, nullptr, nullptr, nullptr, &size);
    if (result == ERROR_MORE_DATA) return Step::kSkip;  // a name longer than any field's
    if (result != ERROR_SUCCESS) return Step::kEnd;
    const RecordValue* value = FindValue(name);
    if (value == nullptr) return Step::kSkip;

    // Sized to the value (a long name is read whole), never smaller than
    // the link key, zero beyond the data.
    std::vector<BYTE> data(std::max<DWORD>(size, PEERSTORE_LINK_KEY_BYTES), 0);
    nameChars = kValueNameChars;
    DWORD got = size;
    result = RegEnumValueW(key, index, name, &nameChars, nullptr, nullptr, data.data(), &got);
    // A value that changed in between is left for the next reader.
    if (result != ERROR_SUCCESS) return Step::kSkip;
    StoreValue(record, *value, data, got);
    return Step::kRead;
}

}  // namespace

void WriteRecordValues(HKEY key, const DeviceRecord& record) {
    for (const RecordValue& value : kRecordValues) WriteValue(key, record, value);
}

void ReadRecordValues(HKEY key, DeviceRecord& record) {
    for (DWORD index = 0; ReadValueAt(key, index, record) != Step::kEnd; ++index) {
    }
}

}  // namespace peerstore
