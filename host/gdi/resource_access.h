// The module resource calls image loading reads through (the resource
// service provides them).
#pragma once

#include <windows.h>

HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);

namespace host::gdi {

struct ResourceBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
};
// A resource's bytes; false (last error set by the resource calls) when absent.
bool FindResourceBytes(HINSTANCE module, LPCWSTR name, LPCWSTR type, ResourceBytes* out);

}  // namespace host::gdi
