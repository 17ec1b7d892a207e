// Stand-ins for the module resource calls while no resource service is
// linked: every lookup finds nothing. The resource service's definitions
// take precedence over these weak ones.
#include "gdi/resource_access.h"

__attribute__((weak)) HRSRC FindResourceW(HMODULE, LPCWSTR, LPCWSTR) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}
__attribute__((weak)) HGLOBAL LoadResource(HMODULE, HRSRC) { return nullptr; }
__attribute__((weak)) LPVOID LockResource(HGLOBAL) { return nullptr; }
__attribute__((weak)) DWORD SizeofResource(HMODULE, HRSRC) { return 0; }

namespace host::gdi {

bool FindResourceBytes(HINSTANCE module, LPCWSTR name, LPCWSTR type, ResourceBytes* out) {
    HRSRC info = FindResourceW(module, name, type);
    if (info == nullptr) return false;
    HGLOBAL data = LoadResource(module, info);
    const void* bytes = data ? LockResource(data) : nullptr;
    if (bytes == nullptr) return false;
    out->data = static_cast<const uint8_t*>(bytes);
    out->size = SizeofResource(module, info);
    return true;
}

}  // namespace host::gdi
