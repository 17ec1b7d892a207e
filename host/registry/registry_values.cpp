/*
 * Wraps the registry API in calls that open a key by path, do one job and close it again. The
 * readers open without creating, while the string and dword writers go through SetRegistryRaw,
 * which creates a missing key. Key owns the handle for the length of a call; deletion needs no
 * handle of its own and passes the path straight on. Error codes are not passed on: a failure
 * comes back as an empty optional, an empty list or false.
 */
#include "registry/registry_values.h"

namespace host {
namespace {

// Opens a key for the helpers; closes it when it goes out of scope.
class Key {
public:
    Key(HKEY root, const std::u16string& path, bool create) {
        LONG r = create ? RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, 0, nullptr, &key_, nullptr)
                        : RegOpenKeyExW(root, path.c_str(), 0, 0, &key_);
        // Null marks a failed open for get() and keeps the destructor from closing a handle that
        // was not opened.
        if (r != ERROR_SUCCESS) key_ = nullptr;
    }
    ~Key() {
        if (key_) RegCloseKey(key_);
    }
    // A copy would close the same handle a second time.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

}  // namespace

bool RegistryKeyExists(HKEY root, const std::u16string& key) { return Key(root, key, false).get() != nullptr; }

std::optional<std::u16string> RegistryString(HKEY root, const std::u16string& key, LPCWSTR value) {
    Key k(root, key, false);
    if (!k.get()) return std::nullopt;
    DWORD type = 0, size = 0;
    // With no data buffer the call reports just the type and the size in bytes.
    if (RegQueryValueExW(k.get(), value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    // The division rounds down, so the extra unit also makes room for an odd last byte: 5 bytes
    // give 2 + 1 units, which hold 6.
    std::u16string data(size / sizeof(WCHAR) + 1, u'\0');
    // `size` goes in as the room allowed and comes back as the bytes read, so the resize below
    // uses the second call's count.
    if (RegQueryValueExW(k.get(), value, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return std::nullopt;
    data.resize(size / sizeof(WCHAR));
    // The stored bytes need not carry a terminator; stop at the first NUL.
    auto nul = data.find(u'\0');
    if (nul != std::u16string::npos) data.resize(nul);
    return data;
}

std::optional<DWORD> RegistryDword(HKEY root, const std::u16string& key, LPCWSTR value) {
    Key k(root, key, false);
    if (!k.get()) return std::nullopt;
    DWORD type = 0, data = 0, size = sizeof(data);
    // A value longer than 4 bytes does not fit and fails the call; a shorter one is caught by the
    // size check.
    if (RegQueryValueExW(k.get(), value, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(DWORD))
        return std::nullopt;
    return data;
}

std::vector<std::u16string> RegistrySubkeys(HKEY root, const std::u16string& key) {
    std::vector<std::u16string> names;
    Key k(root, key, false);
    if (!k.get()) return names;
    for (DWORD i = 0;; ++i) {
        // Room for a name of 255 characters and its terminator. `size` must be set again for each
        // call, which replaces it with the length without the terminator.
        WCHAR name[256];
        DWORD size = 256;
        if (RegEnumKeyExW(k.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, size);
    }
    return names;
}

bool SetRegistryRaw(HKEY root, const std::u16string& key, LPCWSTR value, DWORD type, const void* data, DWORD size) {
    Key k(root, key, true);
    return k.get() && RegSetValueExW(k.get(), value, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

bool SetRegistryString(HKEY root, const std::u16string& key, LPCWSTR value, const std::u16string& data) {
    // The size is in bytes and includes the terminator: "ab" is stored as 3 units, 6 bytes.
    return SetRegistryRaw(root, key, value, REG_SZ, data.c_str(),
                          static_cast<DWORD>((data.size() + 1) * sizeof(WCHAR)));
}

bool SetRegistryDword(HKEY root, const std::u16string& key, LPCWSTR value, DWORD data) {
    return SetRegistryRaw(root, key, value, REG_DWORD, &data, sizeof(data));
}

bool DeleteRegistryKey(HKEY root, const std::u16string& key) {
    return RegDeleteKeyW(root, key.c_str()) == ERROR_SUCCESS;
}

}  // namespace host
