// The driver support library: a driver's identity as a client of the LGX
// device, the device's name and registry-path queries, and the named result
// events through which a driver reports its INIT and DEINIT outcome.
//
// Every driver links its own copy and holds one global client, opened by
// LgxInit in the driver's Init and closed by LgxDeinit in its Deinit.
#pragma once

#include <windows.h>

// Result codes.
#define LGX_OK 0
#define LGX_ALREADY_OPEN 1
#define LGX_NO_DEVICE 2  // no usable ClientInfo, or the LGX device does not open
#define LGX_NOT_OPEN 3   // the client's device is not open
#define LGX_NO_CLIENT 6
#define LGX_NO_MEMORY 7

// LGX device controls (plain numbers).
#define IOCTL_LGX_LOOKUP_NAME 101
#define IOCTL_LGX_GET_REGISTRY_PATH 102

#define LGX_NAME_CHARS 64  // client name, terminator included
#define LGX_DEVICE_NAME_CHARS 16
#define LGX_VALUE_CHARS 16  // lookup answer: value at byte 0
#define LGX_PATH_CHARS 256  // lookup answer: path at byte 32
#define LGX_LOOKUP_ANSWER_BYTES 544
#define LGX_PATH_OFFSET_BYTES 32
#define LGX_INDEX_INIT 0
#define LGX_INDEX_DEINIT 1

struct LgxClient {
    WCHAR name[LGX_NAME_CHARS];
    DWORD clientInfo;  // low four bits: the LGX device number
    WCHAR deviceName[LGX_DEVICE_NAME_CHARS];
    HANDLE device;      // the open LGX device, or INVALID_HANDLE_VALUE
    DWORD target[2];    // per index: progress steps that complete the result
    DWORD count[2];     // per index: progress steps reported so far
    DWORD failures[2];  // per index: OR of the reported values
    DWORD signalled[2];
    CRITICAL_SECTION lock;
};

// ---- One client -------------------------------------------------------------
DWORD LgxClientOpen(LPCWSTR keyPath, DWORD deviceNumber, LPCWSTR name, LgxClient** client);
DWORD LgxClientClose(LgxClient* client);
// value: LGX_VALUE_CHARS characters, path: LGX_PATH_CHARS; either may be NULL.
DWORD LgxClientLookupName(LgxClient* client, LPCWSTR name, LPWSTR value, LPWSTR path);
// size in bytes.
DWORD LgxClientGetRegistryPath(LgxClient* client, LPWSTR buffer, DWORD size);
DWORD LgxClientSignalInit(LgxClient* client, DWORD result);
DWORD LgxClientSignalDeinit(LgxClient* client, DWORD result);
DWORD LgxClientSetInitTarget(LgxClient* client, DWORD count);
DWORD LgxClientSetDeinitTarget(LgxClient* client, DWORD count);
DWORD LgxClientInitProgress(LgxClient* client, DWORD value);
DWORD LgxClientDeinitProgress(LgxClient* client, DWORD value);

// Reads the client name from the driver's active key: the text after the
// last backslash of its Key value, or "DEFAULT CLIENT".
void LgxReadClientName(LPCWSTR keyPath, LPWSTR name);

// ---- The driver's one client --------------------------------------------------
DWORD LgxInit(LPCWSTR keyPath, DWORD deviceNumber, LPCWSTR name);
DWORD LgxDeinit();
DWORD LgxLookupName(LPCWSTR name, LPWSTR value, LPWSTR path);
DWORD LgxGetRegistryPath(LPWSTR buffer, DWORD size);
DWORD LgxSignalInit(DWORD result);
DWORD LgxSetInitTarget(DWORD count);
DWORD LgxInitProgress(DWORD value);
DWORD LgxSignalDeinit(DWORD result);
DWORD LgxSetDeinitTarget(DWORD count);
DWORD LgxDeinitProgress(DWORD value);
// The global client (NULL when none is open); for diagnostics and tests.
LgxClient* LgxGlobalClient();
