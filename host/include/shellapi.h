// The shell: starting programs and documents, and icons in the notification
// area.
#pragma once

#include "windef.h"

#if !defined(RC_INVOKED)

// ---- Starting programs -----------------------------------------------------------
#define SEE_MASK_CLASSNAME 0x00000001
#define SEE_MASK_CLASSKEY 0x00000003
#define SEE_MASK_IDLIST 0x00000004
#define SEE_MASK_INVOKEIDLIST 0x0000000C
#define SEE_MASK_ICON 0x00000010
#define SEE_MASK_HOTKEY 0x00000020
#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_CONNECTNETDRV 0x00000080
#define SEE_MASK_FLAG_DDEWAIT 0x00000100
#define SEE_MASK_DOENVSUBST 0x00000200
#define SEE_MASK_FLAG_NO_UI 0x00000400

// hInstApp on failure.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31
#define SE_ERR_DLLNOTFOUND 32

typedef struct _SHELLEXECUTEINFO {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    LPVOID lpIDList;
    LPCWSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;
} SHELLEXECUTEINFO, *LPSHELLEXECUTEINFO;
typedef SHELLEXECUTEINFO SHELLEXECUTEINFOW;
typedef LPSHELLEXECUTEINFO LPSHELLEXECUTEINFOW;

// Every call is recorded (host_testing/shell_driver.h). A file that names
// a device program ("\Windows\Addrbook.exe") starts it in a new process with
// lpParameters as its command line: hInstApp is 33 and, with
// SEE_MASK_NOCLOSEPROCESS, hProcess its handle for the caller to close.
// Failures give FALSE, the last error and hInstApp: ERROR_FILE_NOT_FOUND /
// SE_ERR_FNF for a file that is not there, ERROR_NO_ASSOCIATION /
// SE_ERR_NOASSOC for a document (the device associates no program),
// ERROR_INVALID_PARAMETER for a bad record.
BOOL ShellExecuteEx(LPSHELLEXECUTEINFO lpExecInfo);
#define ShellExecuteExW ShellExecuteEx

// ---- The notification area ---------------------------------------------------------
#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002

#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004

typedef struct _NOTIFYICONDATA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    WCHAR szTip[64];
} NOTIFYICONDATA, *PNOTIFYICONDATA;
typedef NOTIFYICONDATA NOTIFYICONDATAW;
typedef PNOTIFYICONDATA PNOTIFYICONDATAW;

// Icons are keyed by window and id. NIM_ADD of a key already there, and
// NIM_MODIFY or NIM_DELETE of one that is not, fail. A tap (a test's, see
// host_testing/shell_driver.h) posts the callback message to the window:
// wParam the id, lParam the mouse message.
BOOL Shell_NotifyIcon(DWORD dwMessage, PNOTIFYICONDATA lpData);
#define Shell_NotifyIconW Shell_NotifyIcon

#endif  // !RC_INVOKED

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
