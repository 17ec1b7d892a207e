// Resources: each module's typed, named data (string tables, dialog and
// menu templates, accelerator tables, bitmaps, icons, version information),
// compiled from the module's resource script (included by winuser.h).
//
// On this host a module's resources come from "<module>.res" beside its
// library; a resource-only library ("PeerviewRes.dll") is such a file
// alone. The data LockResource returns stays valid, and unchanged, while
// the process runs.
#pragma once
#include "winuser_windows.h"  // MAKEINTRESOURCE, IS_INTRESOURCE

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_MESSAGETABLE MAKEINTRESOURCE(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)
#define RT_HTML MAKEINTRESOURCE(23)

// hModule NULL: the calling process's program. Names and types are integer
// resources, "#123", or strings compared without regard to case. Errors:
// ERROR_RESOURCE_DATA_NOT_FOUND (the module has no resources),
// ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND.
HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
#define FindResource FindResourceW
// As FindResourceW, in one language (a language of the same primary
// language serves when the exact one is missing: ERROR_RESOURCE_LANG_NOT_FOUND
// when neither is there).
HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);
#define FindResourceEx FindResourceExW
// The resource's data; a resource is never moved, so LockResource returns
// the same pointer, and nothing needs freeing.
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);

// Copy form (cchBufferMax > 0): copies the string, cut to fit and
// terminated, and returns the units copied. Pointer forms, into the string
// table itself (read-only; tables compiled with /N hold a terminator):
//   lpBuffer NULL: returns the string's address (the device's form; the
//     result is pointer-sized here so the address survives the cast);
//   cchBufferMax 0: stores the address in *(LPCWSTR*)lpBuffer and returns
//     the string's length.
// A missing or empty string gives 0 with ERROR_RESOURCE_NAME_NOT_FOUND.
INT_PTR LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
#define LoadString LoadStringW
