// The platform's registry calls: each checks its arguments, works on the
// live registry under its lock and returns the platform's error code. The
// registry calls leave the thread's last error alone.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "registry/key_names.h"
#include "registry/live_registry.h"

using host::registry::KeyRef;
using host::registry::LiveRegistry;
using host::registry::RegValue;

namespace {

// A null pointer becomes an empty view, because a string_view cannot be built from null. As a
// value name, empty stands for the key's default value.
std::u16string_view View(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// Runs an API body; no exception leaves the call.
template <typename Body>
LONG Guarded(Body&& body) noexcept {
    // Unwinding destroys a LiveRegistry in the body before a handler runs, so the lock is free
    // again when the error code is returned.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return ERROR_GEN_FAILURE;
    }
}

// Runs an API body on the key a handle names, under the registry's lock.
template <typename Body>
LONG OnKey(HKEY handle, Body&& body) noexcept {
    // The key is declared after reg and so is destroyed first, which drops its reference while the
    // lock is still held. The lock covers the whole body, so a body must not create another
    // LiveRegistry or call a function that does.
    return Guarded([&]() -> LONG {
        LiveRegistry reg;
        KeyRef key;
        // The status test has to come before Resolve, which reads the tree for predefined keys: a
        // registry that failed to load has no tree.
        if (reg.status() != ERROR_SUCCESS) return reg.status();
        if (LONG rc = reg.Resolve(handle, &key); rc != ERROR_SUCCESS) return rc;
        return body(reg, key);
    });
}

// Copies a name and its terminator when the buffer (in characters, the
// terminator included) holds them; the length excludes the terminator.
bool CopyName(std::u16string_view name, LPWSTR buffer, LPDWORD chars) {
    // The count must exceed the length to leave room for the terminator: the name Run needs *chars
    // of at least 4, and 3 comes back. On a refusal neither the buffer nor the count is changed.
    if (*chars <= name.size()) return false;
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = u'\0';
    *chars = static_cast<DWORD>(name.size());
    return true;
}

// Hands out a value's type and data: with no data buffer just the size; a
// buffer too small gets ERROR_MORE_DATA and the size needed, and no bytes.
LONG CopyData(const RegValue& value, LPDWORD type, LPBYTE data, LPDWORD size_io) {
    auto size = static_cast<DWORD>(value.data.size());
    if (type) *type = value.type;
    // A data buffer requires size_io, which both callers check beforehand. With 4 bytes stored and
    // *size_io at 2, the caller gets 4 back; the type has been handed out by then.
    if (data != nullptr && *size_io < size) {
        *size_io = size;
        return ERROR_MORE_DATA;
    }
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (data != nullptr && size > 0) std::memcpy(data, value.data.data(), size);
    if (size_io) *size_io = size;
    return ERROR_SUCCESS;
}

// Opens or creates a key for RegOpenKeyEx/RegCreateKeyEx; *result is NULL on failure.
LONG OpenOrCreate(HKEY parent, LPCWSTR sub_key, bool create, PHKEY result, LPDWORD disposition) {
    // The result pointer is checked and cleared before the lock is taken, so a bad handle or an
    // unreadable registry also leaves NULL in it.
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    return OnKey(parent, [&](LiveRegistry& reg, const KeyRef& from) -> LONG {
        std::vector<std::u16string_view> path;
        if (!host::registry::SplitKeyPath(View(sub_key), &path)) return ERROR_INVALID_PARAMETER;
        bool created = false;
        KeyRef key;
        if (create) {
            key = host::registry::CreateKey(from, path, &created);
            if (!key) return ERROR_INVALID_PARAMETER;  // nested too deep
            // Opening an existing key through the create path is no change, so the next save can
            // still be skipped.
            if (created) reg.Changed();
        } else {
            key = host::registry::FindKey(from, path);
            if (!key) return ERROR_FILE_NOT_FOUND;
        }
        // The handle table takes over this reference. A null handle means the table is full;
        // *result then stays NULL and the disposition is not written.
        HKEY handle = reg.OpenHandle(std::move(key));
        if (handle == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
        *result = handle;
        if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    });
}

}  // namespace

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions, REGSAM samDesired,
                     LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult, LPDWORD lpdwDisposition) {
    return OpenOrCreate(hKey, lpSubKey, true, phkResult, lpdwDisposition);
}

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
    return OpenOrCreate(hKey, lpSubKey, false, phkResult, nullptr);
}

LONG RegCloseKey(HKEY hKey) {
    return Guarded([&]() -> LONG {
        // Comparing the low 32 bits makes a sign-extended predefined handle match too:
        // 0xFFFFFFFF80000002 becomes 0x80000002, which lies in the range.
        auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hKey));
        if (id >= static_cast<uint32_t>(reinterpret_cast<uintptr_t>(HKEY_CLASSES_ROOT)) &&
            id <= static_cast<uint32_t>(reinterpret_cast<uintptr_t>(HKEY_USERS))) {
            return ERROR_SUCCESS;  // predefined keys are never closed
        }
        // Resolve is not used here, since it refuses a deleted key, whose handle still has to be
        // closed. A registry that failed to load needs no status test: its handle table is empty,
        // so the answer is ERROR_INVALID_HANDLE.
        LiveRegistry reg;
        return reg.CloseHandle(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    });
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData) {
    if (lpData != nullptr && lpcbData == nullptr) return ERROR_INVALID_PARAMETER;
    return OnKey(hKey, [&](LiveRegistry&, const KeyRef& key) -> LONG {
        std::u16string_view name = View(lpValueName);
        if (!host::registry::IsValidValueName(name)) return ERROR_INVALID_PARAMETER;
        const RegValue* value = key->FindValue(name);
        if (value == nullptr) return ERROR_FILE_NOT_FOUND;
        return CopyData(*value, lpType, lpData, lpcbData);
    });
}

LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    if (lpData == nullptr && cbData != 0) return ERROR_INVALID_PARAMETER;
    // Testing the size before the lock and the copy refuses an oversized cbData without allocating
    // or touching the key.
    if (cbData > host::registry::kMaxValueDataBytes) return ERROR_INVALID_PARAMETER;
    return OnKey(hKey, [&](LiveRegistry& reg, const KeyRef& key) -> LONG {
        std::u16string_view name = View(lpValueName);
        if (!host::registry::IsValidValueName(name)) return ERROR_INVALID_PARAMETER;
        // Null data with a zero size passes the checks above and gives an empty vector, so the
        // value is stored with no bytes.
        std::vector<uint8_t> data(lpData, lpData + cbData);
        key->SetValue(name, dwType, std::move(data));
        reg.Changed();
        return ERROR_SUCCESS;
    });
}

LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (lpValueName == nullptr || lpcchValueName == nullptr) return ERROR_INVALID_PARAMETER;
    if (lpData != nullptr && lpcbData == nullptr) return ERROR_INVALID_PARAMETER;
    return OnKey(hKey, [&](LiveRegistry& reg, const KeyRef& key) -> LONG {
        if (dwIndex >= key->values.size()) return ERROR_NO_MORE_ITEMS;
        const RegValue& value = key->values.at(dwIndex);
        // The name goes first, so when it does not fit, the type, data and size are untouched.
        // When only the data do not fit, the name and its length have already been written.
        if (!CopyName(value.name, lpValueName, lpcchValueName)) return ERROR_MORE_DATA;
        return CopyData(value, lpType, lpData, lpcbData);
    });
}

LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPWSTR lpClass,
                   LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    if (lpName == nullptr || lpcchName == nullptr) return ERROR_INVALID_PARAMETER;
    if (lpClass != nullptr && lpcchClass == nullptr) return ERROR_INVALID_PARAMETER;
    return OnKey(hKey, [&](LiveRegistry& reg, const KeyRef& key) -> LONG {
        if (dwIndex >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
        // The class buffer needs room for at least a terminator. Testing this before CopyName
        // keeps a refused call from altering the name buffer.
        if (lpClass != nullptr && *lpcchClass == 0) return ERROR_MORE_DATA;
        if (!CopyName(key->subkeys.at(dwIndex)->name, lpName, lpcchName)) return ERROR_MORE_DATA;
        if (lpClass != nullptr) {  // keys carry no class: an empty string
            lpClass[0] = u'\0';
            *lpcchClass = 0;
        }
        return ERROR_SUCCESS;
    });
}

LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                      LPDWORD lpcchMaxSubKeyLen, LPDWORD lpcchMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcchMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                      PFILETIME lpftLastWriteTime) {
    if (lpClass != nullptr && lpcchClass == nullptr) return ERROR_INVALID_PARAMETER;
    return OnKey(hKey, [&](LiveRegistry& reg, const KeyRef& key) -> LONG {
        if (lpClass != nullptr && *lpcchClass == 0) return ERROR_MORE_DATA;
        // Maxima start at 0, the answer for a key with no subkeys or values. Name lengths are in
        // characters without the terminator: value names A and Path give 4, so RegEnumValueW needs
        // a buffer of 5. Data sizes are in bytes.
        size_t max_subkey = 0, max_name = 0, max_data = 0;
        for (const KeyRef& sub : key->subkeys) max_subkey = std::max(max_subkey, sub->name.size());
        for (const RegValue& value : key->values) {
            max_name = std::max(max_name, value.name.size());
            max_data = std::max(max_data, value.data.size());
        }
        if (lpClass != nullptr) lpClass[0] = u'\0';
        if (lpcchClass) *lpcchClass = 0;
        if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(key->subkeys.size());
        if (lpcchMaxSubKeyLen) *lpcchMaxSubKeyLen = static_cast<DWORD>(max_subkey);
        if (lpcchMaxClassLen) *lpcchMaxClassLen = 0;
        if (lpcValues) *lpcValues = static_cast<DWORD>(key->values.size());
        if (lpcchMaxValueNameLen) *lpcchMaxValueNameLen = static_cast<DWORD>(max_name);
        if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(max_data);
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    return OnKey(hKey, [&](LiveRegistry& reg, const KeyRef& from) -> LONG {
        std::vector<std::u16string_view> path;
        // An empty name would name hKey itself: refused rather than deleting it.
        if (!host::registry::SplitKeyPath(View(lpSubKey), &path) || path.empty()) return ERROR_INVALID_PARAMETER;
        if (!host::registry::DeleteKey(from, path)) return ERROR_FILE_NOT_FOUND;
        reg.Changed();
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    return OnKey(hKey, [&](LiveRegistry& reg, const KeyRef& key) -> LONG {
        std::u16string_view name = View(lpValueName);
        if (!host::registry::IsValidValueName(name)) return ERROR_INVALID_PARAMETER;
        if (!key->DeleteValue(name)) return ERROR_FILE_NOT_FOUND;
        reg.Changed();
        return ERROR_SUCCESS;
    });
}

LONG RegFlushKey(HKEY hKey) {
    // This call only checks the handle. It must finish, and so release the registry lock, before
    // the flush: SaveRegistry locks the same mutex itself, so flushing inside OnKey would
    // deadlock. Whatever the key, the whole registry is saved.
    LONG rc = OnKey(hKey, [](LiveRegistry&, const KeyRef&) -> LONG { return ERROR_SUCCESS; });
    if (rc != ERROR_SUCCESS) return rc;
    return Guarded([] { return host::registry::FlushLiveRegistry(); });
}
