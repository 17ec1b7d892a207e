// Small registry helpers for the host's own services, over the platform's
// registry API.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace host {

bool RegistryKeyExists(HKEY root, const std::u16string& key);
// Empty when the key or value is missing or the type is not a string type. REG_EXPAND_SZ text
// comes back with its variables unexpanded.
std::optional<std::u16string> RegistryString(HKEY root, const std::u16string& key, LPCWSTR value);
std::optional<DWORD> RegistryDword(HKEY root, const std::u16string& key, LPCWSTR value);
// A missing key and a key without subkeys both give an empty list.
std::vector<std::u16string> RegistrySubkeys(HKEY root, const std::u16string& key);
bool SetRegistryString(HKEY root, const std::u16string& key, LPCWSTR value, const std::u16string& data);
bool SetRegistryDword(HKEY root, const std::u16string& key, LPCWSTR value, DWORD data);
// `size` counts bytes; the data is stored as given, with no terminator added.
bool SetRegistryRaw(HKEY root, const std::u16string& key, LPCWSTR value, DWORD type, const void* data, DWORD size);
bool DeleteRegistryKey(HKEY root, const std::u16string& key);

}  // namespace host
