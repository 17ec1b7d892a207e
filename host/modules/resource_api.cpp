// FindResource and friends, LoadString: lookups in a module's resource set.
#include <algorithm>

#include "core/win_result.h"
#include "modules/module_table.h"
#include "resources/res_file.h"
#include "resources/resource_lookup.h"

namespace host::resources {

// A null module means the running program's own. The set is returned beside the entry, which
// belongs to it.
Found FindInModule(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
    if (module == nullptr) module = GetModuleHandleW(nullptr);
    if (module == nullptr || !IsLoadedModule(module)) return {nullptr, nullptr, ERROR_RESOURCE_DATA_NOT_FOUND};
    auto set = ModuleResources(module);
    if (!set) return {nullptr, nullptr, ERROR_RESOURCE_DATA_NOT_FOUND};
    Lookup found = set->Find(type, name, language);
    return {set, found.entry, found.error};
}

// For example, id 300 is in block (300 >> 4) + 1 = 19 at index 300 & 15 = 12. An absent block, a
// truncated one and an empty string all give an empty slot.
StringSlot FindString(HMODULE module, UINT id) {
    // Strings come in blocks of 16: block id/16 + 1, each string a length
    // word and that many units.
    Found block = FindInModule(module, RT_STRING, MAKEINTRESOURCEW((id >> 4) + 1), 0);
    if (block.entry == nullptr) return {};
    const auto& data = block.entry->data;
    size_t at = 0;
    // The strings vary in length, so the earlier ones must be stepped over one by one; the length
    // word and the text are each checked against the end of the data before use.
    for (UINT index = 0; index <= (id & 15); ++index) {
        if (at + 2 > data.size()) return {};
        // Low byte first: 05 00 means 5 units, which take 10 bytes.
        size_t length = data[at] | (data[at + 1] << 8);
        at += 2;
        if (at + length * 2 > data.size()) return {};
        if (index == (id & 15)) {
            auto text = reinterpret_cast<LPCWSTR>(data.data() + at);
            // A table compiled to hold terminators counts them in the length.
            if (length > 0 && text[length - 1] == 0) --length;
            // Unused ids of a block have length 0 too, so an empty string cannot be told from a
            // missing one.
            if (length == 0) return {};
            // The text points into the resource data and need not be terminated, so the length
            // must go with it.
            return {text, length, block.set};
        }
        at += length * 2;
    }
    return {};
}

}  // namespace host::resources

using host::Fail;

HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
    if (lpType == nullptr || lpName == nullptr) return Fail(ERROR_INVALID_PARAMETER, HRSRC{nullptr});
    auto found = host::resources::FindInModule(hModule, lpType, lpName, wLanguage);
    if (found.entry == nullptr) return Fail(found.error, HRSRC{nullptr});
    // The handle is the entry's own address, which EntryOf checks and casts back.
    return reinterpret_cast<HRSRC>(const_cast<host::resources::ResourceEntry*>(found.entry));
}

HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
    // Name and type change places between the two calls.
    return FindResourceExW(hModule, lpType, lpName, 0);
}

namespace {

// The entry `info` names, when it is one of `module`'s resources.
const host::resources::ResourceEntry* EntryOf(HMODULE module, HRSRC info) {
    if (module == nullptr) module = GetModuleHandleW(nullptr);
    auto set = host::ModuleResources(module);
    // Ownership is checked before the cast, so a handle from another module is refused instead of
    // being read as an entry.
    if (!set || info == nullptr || !set->Owns(info)) return nullptr;
    return reinterpret_cast<const host::resources::ResourceEntry*>(info);
}

}  // namespace

HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo) {
    const auto* entry = EntryOf(hModule, hResInfo);
    if (entry == nullptr) return Fail(ERROR_INVALID_HANDLE, HGLOBAL{nullptr});
    // An empty resource still loads; its data has no bytes to read.
    static const uint8_t kNothing[4] = {};
    // data() of an empty vector may be null, which a caller would take for a failure.
    const void* data = entry->data.empty() ? kNothing : entry->data.data();
    return reinterpret_cast<HGLOBAL>(const_cast<void*>(data));
}

// LoadResource already returned the address of the bytes, so a cast is enough.
LPVOID LockResource(HGLOBAL hResData) { return reinterpret_cast<LPVOID>(hResData); }

DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo) {
    const auto* entry = EntryOf(hModule, hResInfo);
    if (entry == nullptr) return Fail(ERROR_INVALID_HANDLE, DWORD{0});
    return static_cast<DWORD>(entry->data.size());
}

// A null buffer returns the text's address, a count of 0 stores that address in the buffer and
// returns the length, and a positive count copies the text, cut to fit and terminated.
INT_PTR LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
    if (cchBufferMax < 0) return Fail(ERROR_INVALID_PARAMETER, INT_PTR{0});
    auto slot = host::resources::FindString(hInstance, uID);
    if (lpBuffer == nullptr) {
        if (slot.text == nullptr) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, INT_PTR{0});
        return reinterpret_cast<INT_PTR>(slot.text);
    }
    // The buffer is written as a pointer here, so it must have room for one; a missing string
    // stores null.
    if (cchBufferMax == 0) {
        *reinterpret_cast<LPCWSTR*>(lpBuffer) = slot.text;
        if (slot.text == nullptr) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, INT_PTR{0});
        return static_cast<INT_PTR>(slot.length);
    }
    if (slot.text == nullptr) {
        // The count is at least 1 here, so the terminator fits.
        lpBuffer[0] = 0;
        return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, INT_PTR{0});
    }
    // One unit is kept for the terminator: a 10-unit string and a count of 5 give 4 units and the
    // answer 4.
    size_t copied = std::min(slot.length, static_cast<size_t>(cchBufferMax - 1));
    std::copy_n(slot.text, copied, lpBuffer);
    lpBuffer[copied] = 0;
    return static_cast<INT_PTR>(copied);
}
