// The link function table: the only way the serial port layer reaches the
// link below it. Each operation takes the link context first; the table
// keeps the platform's 31 slots, and the slots without an operation stay
// empty and are never called.
#pragma once

#include <windows.h>

struct SerialPort;

// Bits of the pending-work answer (slot 6).
#define LINK_WORK_DATA 0x02       // data is staged for the serial layer
#define LINK_WORK_SEND_DONE 0x04  // a send finished

struct LinkFunctionTable {
    void* (*Init)(LPCWSTR pszActiveKey, SerialPort* pPort);                       // 0: the link context, or none
    BOOL (*Deinit)(void* pLink);                                                  // 1
    BOOL (*Open)(void* pLink);                                                    // 2: connects
    LONG (*Close)(void* pLink);                                                   // 3: disconnects
    LONG (*Receive)(void* pLink, BYTE* pbBuffer, DWORD* pcbCount);                // 4: bytes still staged, or -1
    LONG (*Nop5)(void* pLink);                                                    // 5
    DWORD (*PendingWork)(void* pLink);                                            // 6: LINK_WORK_*
    void* pUnused7;                                                               // 7
    void* pUnused8;                                                               // 8
    void* pUnused9;                                                               // 9
    void (*SendFinished)(void* pLink);                                            // 10
    LONG (*Send)(void* pLink, const BYTE* pbData, DWORD cbData, DWORD* pcbSent);  // 11
    void* pUnused12;                                                              // 12
    void* pUnused13;                                                              // 13
    void (*ClearDtr)(void* pLink);                                                // 14
    void (*SetDtr)(void* pLink);                                                  // 15
    void (*ClearRts)(void* pLink);                                                // 16
    void (*SetRts)(void* pLink);                                                  // 17
    void* pUnused18;                                                              // 18
    void* pUnused19;                                                              // 19
    void (*ClearBreak)(void* pLink);                                              // 20
    void (*SetBreak)(void* pLink);                                                // 21
    BOOL (*TransmitChar)(void* pLink, BYTE bChar);                                // 22
    void (*Status)(void* pLink, DWORD* pdwErrors, COMSTAT* pStat);                // 23
    DWORD (*Reset)(void* pLink, DWORD dwValue);                                   // 24
    void (*ModemStatus)(void* pLink, DWORD* pdwStatus);                           // 25
    void (*Properties)(void* pLink, COMMPROP* pProperties);                       // 26
    LONG (*Purge)(void* pLink, DWORD dwFlags);                                    // 27
    BOOL (*SetSettings)(void* pLink, const DCB* pDcb);                            // 28
    BOOL (*SetTimeouts)(void* pLink, const COMMTIMEOUTS* pTimeouts);              // 29
    void* pUnused30;                                                              // 30
};
static_assert(sizeof(LinkFunctionTable) == 31 * sizeof(void*));
static_assert(offsetof(LinkFunctionTable, SendFinished) == 10 * sizeof(void*));
static_assert(offsetof(LinkFunctionTable, TransmitChar) == 22 * sizeof(void*));
static_assert(offsetof(LinkFunctionTable, SetTimeouts) == 29 * sizeof(void*));

// The table over the Bluetooth link (PortLink).
extern const LinkFunctionTable g_BluetoothLinkTable;

// The fixed properties that every virtual port reports.
void FillPortProperties(COMMPROP* pProperties);
