// Portweave, the virtual serial port driver: a stream driver (prefix COM)
// loaded once per virtual port from its registry key. Applications open it
// as "COMn:" and use the platform's serial API; the port's bytes, modem
// lines and settings travel over a Bluetooth link through the stack access
// device "HGW1:".
//
// Exports, with C linkage. Contexts are pointer-sized on this host.
#pragma once

#include <windows.h>

#define PORTWEAVE_EXPORT extern "C" __declspec(dllexport)

PORTWEAVE_EXPORT DWORD_PTR COM_Init(LPCWSTR pszActiveKey, LPCVOID pvBusContext);
PORTWEAVE_EXPORT BOOL COM_Deinit(DWORD_PTR hPort);
PORTWEAVE_EXPORT void COM_PreDeinit(DWORD_PTR hPort);
PORTWEAVE_EXPORT DWORD_PTR COM_Open(DWORD_PTR hPort, DWORD dwAccess, DWORD dwShare);
// Wakes the open's blocked reads, writes and waits; COM_Close follows once
// they returned.
PORTWEAVE_EXPORT void COM_PreClose(DWORD_PTR hOpen);
PORTWEAVE_EXPORT BOOL COM_Close(DWORD_PTR hOpen);
PORTWEAVE_EXPORT DWORD COM_Read(DWORD_PTR hOpen, LPVOID pBuffer, DWORD dwCount);
PORTWEAVE_EXPORT DWORD COM_Write(DWORD_PTR hOpen, LPCVOID pBuffer, DWORD dwCount);
PORTWEAVE_EXPORT DWORD COM_Seek(DWORD_PTR hOpen, LONG lAmount, WORD wType);
PORTWEAVE_EXPORT BOOL COM_IOControl(DWORD_PTR hOpen, DWORD dwCode, PBYTE pBufIn, DWORD dwLenIn, PBYTE pBufOut,
                                    DWORD dwLenOut, PDWORD pdwActualOut);
PORTWEAVE_EXPORT void COM_PowerUp(DWORD_PTR hPort);
PORTWEAVE_EXPORT void COM_PowerDown(DWORD_PTR hPort);
// Bytes dropped on receive overflow; this driver reports 0.
PORTWEAVE_EXPORT DWORD SerialGetDroppedByteNumber(DWORD_PTR hPort);
