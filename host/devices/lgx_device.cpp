/*
 * Implements a stream driver that answers two control codes from the registry, and writes the boot
 * keys for it and the stack driver. Init resolves the active key to the device key and keeps that
 * path in a heap instance; an open carries the same pointer, and the IOControl entry passes it to
 * the lookup that fits the code. Registry values are read anew on each call, so a changed value
 * shows at the next request. RegisterLgxDriver publishes the entry points by name, under the DLL
 * name the boot table also uses.
 */
#include "devices/lgx_device.h"

#include <devload.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "core/win_result.h"
#include "registry/registry_values.h"
#include "modules/module_table.h"

namespace host {
namespace {

struct LgxInstance {
    std::u16string device_key;
};

// Copies `text` into `chars` UTF-16 slots at `out`, cut and terminated.
void CopyBounded(const std::u16string& text, BYTE* out, DWORD chars) {
    // Needs chars to be at least 1, because chars - 1 would wrap at 0. With 16 slots, a
    // 20-character text keeps 15 and the last slot is zeroed; a 3-character text leaves 13 zeroed
    // slots.
    size_t n = std::min<size_t>(text.size(), chars - 1);
    std::memcpy(out, text.data(), n * sizeof(WCHAR));
    std::memset(out + n * sizeof(WCHAR), 0, (chars - n) * sizeof(WCHAR));
}

DWORD_PTR LGX_Init(LPCWSTR active_key, LPCVOID) {
    auto key = RegistryString(HKEY_LOCAL_MACHINE, active_key ? active_key : u"", DEVLOAD_DEVKEY_VALNAME);
    if (!key) return 0;
    return reinterpret_cast<DWORD_PTR>(new LgxInstance{*key});
}

BOOL LGX_Deinit(DWORD_PTR context) {
    delete reinterpret_cast<LgxInstance*>(context);
    return TRUE;
}

// An open is the instance itself, so LGX_Close has nothing to free and the delete in LGX_Deinit
// ends every open at once.
DWORD_PTR LGX_Open(DWORD_PTR context, DWORD, DWORD) { return context; }
BOOL LGX_Close(DWORD_PTR) { return TRUE; }

BOOL LookupName(const LgxInstance& lgx, const BYTE* in, DWORD in_size, BYTE* out, DWORD out_size, DWORD* returned) {
    // The name: UTF-16 with its NUL inside the given length.
    if (in == nullptr || in_size < sizeof(WCHAR) || in_size % sizeof(WCHAR) != 0 || out == nullptr ||
        out_size < kLgxLookupAnswerSize)
        return Fail(ERROR_INVALID_PARAMETER);
    // The name is copied out before anything is written to out, so both may be one buffer. Six
    // bytes holding "ab" and a NUL give 3 characters, cut to 2 below.
    std::u16string name(in_size / sizeof(WCHAR), u'\0');
    std::memcpy(name.data(), in, in_size);
    auto nul = name.find(u'\0');
    if (nul == std::u16string::npos) return Fail(ERROR_INVALID_PARAMETER);
    name.resize(nul);
    // A backslash would make the name a path to a deeper key instead of a direct child of Names.
    if (name.empty() || name.find(u'\\') != std::u16string::npos) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string entry = lgx.device_key + u"\\Names\\" + name;
    // A missing key is an error, but a key without Value or Path still succeeds, with that field
    // empty.
    if (!RegistryKeyExists(HKEY_LOCAL_MACHINE, entry)) return Fail(ERROR_NOT_FOUND);
    CopyBounded(RegistryString(HKEY_LOCAL_MACHINE, entry, u"Value").value_or(u""), out, kLgxValueChars);
    std::memset(out + kLgxValueChars * sizeof(WCHAR), 0, kLgxPathOffset - kLgxValueChars * sizeof(WCHAR));
    CopyBounded(RegistryString(HKEY_LOCAL_MACHINE, entry, u"Path").value_or(u""), out + kLgxPathOffset, kLgxPathChars);
    if (returned) *returned = kLgxLookupAnswerSize;
    return TRUE;
}

BOOL GetRegistryPath(const LgxInstance& lgx, BYTE* out, DWORD out_size, DWORD* returned) {
    if (out == nullptr || out_size < sizeof(WCHAR)) return Fail(ERROR_INVALID_PARAMETER);
    auto path = RegistryString(HKEY_LOCAL_MACHINE, lgx.device_key, u"RegistryPath");
    if (!path) return Fail(ERROR_FILE_NOT_FOUND);
    // An odd last byte is left unused. For a 10-character path and out_size 8, chars is 4: three
    // characters and a NUL are written, and returned is 8.
    DWORD chars = out_size / sizeof(WCHAR);
    CopyBounded(*path, out, chars);
    if (returned) *returned = static_cast<DWORD>((std::min<size_t>(path->size(), chars - 1) + 1) * sizeof(WCHAR));
    return TRUE;
}

BOOL LGX_IOControl(DWORD_PTR open, DWORD code, PBYTE in, DWORD in_size, PBYTE out, DWORD out_size, PDWORD returned) {
    const auto& lgx = *reinterpret_cast<LgxInstance*>(open);
    switch (code) {
        case kIoctlLgxLookupName:
            return LookupName(lgx, in, in_size, out, out_size, returned);
        case kIoctlLgxGetRegistryPath:
            return GetRegistryPath(lgx, out, out_size, returned);
        default:
            return Fail(ERROR_NOT_SUPPORTED);
    }
}

}  // namespace

void RegisterLgxDriver() {
    RegisterBuiltinModule(u"lgx.dll", {
                                          {"LGX_Init", reinterpret_cast<void*>(&LGX_Init)},
                                          {"LGX_Deinit", reinterpret_cast<void*>(&LGX_Deinit)},
                                          {"LGX_Open", reinterpret_cast<void*>(&LGX_Open)},
                                          {"LGX_Close", reinterpret_cast<void*>(&LGX_Close)},
                                          {"LGX_IOControl", reinterpret_cast<void*>(&LGX_IOControl)},
                                      });
}

namespace {

struct BuiltInDriver {
    const char16_t* key;
    const char16_t* dll;
    const char16_t* prefix;
    DWORD index;
    DWORD order;
};

// The drivers a new device loads at boot, as installation writes them.
constexpr BuiltInDriver kBuiltInDrivers[] = {
    {u"Drivers\\BuiltIn\\LGX", u"lgx.dll", u"LGX", 0, 0},
    {u"Drivers\\BuiltIn\\Stackgate", u"Stackgate.dll", u"HGW", 1, 10},
};

}  // namespace

void WriteDefaultDeviceRegistry() {
    for (const BuiltInDriver& d : kBuiltInDrivers) {
        // An existing key is left entirely as it is, so configured values survive later calls.
        if (RegistryKeyExists(HKEY_LOCAL_MACHINE, d.key)) continue;
        SetRegistryString(HKEY_LOCAL_MACHINE, d.key, DEVLOAD_DLLNAME_VALNAME, d.dll);
        SetRegistryString(HKEY_LOCAL_MACHINE, d.key, DEVLOAD_PREFIX_VALNAME, d.prefix);
        SetRegistryDword(HKEY_LOCAL_MACHINE, d.key, DEVLOAD_INDEX_VALNAME, d.index);
        SetRegistryDword(HKEY_LOCAL_MACHINE, d.key, DEVLOAD_LOADORDER_VALNAME, d.order);
        SetRegistryDword(HKEY_LOCAL_MACHINE, d.key, DEVLOAD_CLIENTINFO_VALNAME, 0);
    }
}

}  // namespace host
