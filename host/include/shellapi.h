// The shell's calls for files and programs.
#pragma once

#include "windows.h"

// ---- File information and the system image lists ----------------------------------------------
#define SHGFI_LARGEICON 0x000000000
#define SHGFI_SMALLICON 0x000000001
#define SHGFI_OPENICON 0x000000002
#define SHGFI_SHELLICONSIZE 0x000000004
#define SHGFI_PIDL 0x000000008
#define SHGFI_USEFILEATTRIBUTES 0x000000010
#define SHGFI_ICON 0x000000100
#define SHGFI_DISPLAYNAME 0x000000200
#define SHGFI_TYPENAME 0x000000400
#define SHGFI_ATTRIBUTES 0x000000800
#define SHGFI_SYSICONINDEX 0x000004000
#define SHGFI_SELECTED 0x000010000

#ifndef RC_INVOKED
typedef struct _SHFILEINFOW {
    HICON hIcon;
    int iIcon;
    DWORD dwAttributes;
    WCHAR szDisplayName[MAX_PATH];
    WCHAR szTypeName[80];
} SHFILEINFOW, SHFILEINFO;

// With SHGFI_SYSICONINDEX: the system image list (large, or small with
// SHGFI_SMALLICON) and the file's icon index in it; else nonzero on success.
// With SHGFI_USEFILEATTRIBUTES the file need not exist: its name and
// `dwFileAttributes` decide.
DWORD_PTR SHGetFileInfo(LPCWSTR pszPath, DWORD dwFileAttributes, SHFILEINFO* psfi, UINT cbFileInfo, UINT uFlags);
#endif  // RC_INVOKED
