// The device manager: stream drivers loaded from the registry.
//
// A stream driver with prefix XXX exports, with C linkage:
//   DWORD_PTR XXX_Init(LPCWSTR pContext /* active key path */, LPCVOID lpvBusContext);
//   BOOL      XXX_Deinit(DWORD_PTR hDeviceContext);
//   DWORD_PTR XXX_Open(DWORD_PTR hDeviceContext, DWORD AccessCode, DWORD ShareMode);
//   BOOL      XXX_Close(DWORD_PTR hOpenContext);
//   DWORD     XXX_Read(DWORD_PTR hOpenContext, LPVOID pBuffer, DWORD Count);   // (DWORD)-1 on error
//   DWORD     XXX_Write(DWORD_PTR hOpenContext, LPCVOID pBuffer, DWORD Count); // (DWORD)-1 on error
//   DWORD     XXX_Seek(DWORD_PTR hOpenContext, LONG Amount, WORD Type);
//   BOOL      XXX_IOControl(DWORD_PTR hOpenContext, DWORD dwCode, PBYTE pBufIn, DWORD dwLenIn,
//                           PBYTE pBufOut, DWORD dwLenOut, PDWORD pdwActualOut);
//   void      XXX_PowerUp(DWORD_PTR hDeviceContext);
//   void      XXX_PowerDown(DWORD_PTR hDeviceContext);
// and optionally (as on Windows CE 5):
//   void      XXX_PreClose(DWORD_PTR hOpenContext);   // wake the open's blocked callers
//   void      XXX_PreDeinit(DWORD_PTR hDeviceContext);
// Contexts are pointer-sized on this host (32-bit DWORDs on the device).
// The device manager counts calls in flight: XXX_Close runs only after the
// open's last running call has returned (XXX_PreClose runs at once), and
// XXX_Deinit only after every call on the device has returned.
#pragma once

#include "winbase.h"

typedef struct _REGINI {
    LPCWSTR lpszVal;
    LPBYTE pData;
    DWORD dwLen;
    DWORD dwType;
} REGINI, *LPREGINI;

#define DEVFLAGS_NONE 0x00000000
#define DEVFLAGS_UNLOAD 0x00000001
#define DEVFLAGS_LOADLIBRARY 0x00000002
#define DEVFLAGS_NOLOAD 0x00000004

#define DEVLOAD_DLLNAME_VALNAME TEXT("Dll")
#define DEVLOAD_PREFIX_VALNAME TEXT("Prefix")
#define DEVLOAD_INDEX_VALNAME TEXT("Index")
#define DEVLOAD_LOADORDER_VALNAME TEXT("Order")
#define DEVLOAD_FLAGS_VALNAME TEXT("Flags")
#define DEVLOAD_DEVKEY_VALNAME TEXT("Key")
#define DEVLOAD_DEVNAME_VALNAME TEXT("Name")
#define DEVLOAD_HANDLE_VALNAME TEXT("Hnd")
#define DEVLOAD_CLIENTINFO_VALNAME TEXT("ClientInfo")
#define DEVLOAD_ACTIVE_KEY TEXT("Drivers\\Active")
#define DEVLOAD_BUILT_IN_KEY TEXT("Drivers\\BuiltIn")

// Loads the driver described by HKLM\lpszDevKey (Dll, Prefix, Index, Order,
// Flags), writes its active key (Key, Name, Hnd, ClientInfo and the given
// values) and calls XXX_Init with the active key's path.
HANDLE ActivateDeviceEx(LPCWSTR lpszDevKey, LPCVOID lpRegEnts, DWORD cRegEnts, LPVOID lpvParam);
HANDLE ActivateDevice(LPCWSTR lpszDevKey, DWORD dwClientInfo);
BOOL DeactivateDevice(HANDLE hDevice);
