// The stack's Btv interface as the link sees it: the six slots of the
// stack core's IBtv, in slot order. The link is written against this alone;
// BtvProxy implements it over the stack access device.
#pragma once

#include <windows.h>

#include "btv_message.h"

class IBtv {
public:
    virtual ~IBtv() {}                         // 0
    virtual DWORD Open(DWORD* pdwHandle) = 0;  // 1
    virtual DWORD Close(DWORD dwHandle) = 0;   // 2
    // The message stays the caller's; the stack may write its flag and aux.
    virtual DWORD Send(DWORD dwHandle, BtvMessage* pMessage) = 0;  // 3
    // The message handed out (or none) becomes the caller's.
    virtual DWORD Receive(DWORD dwHandle, DWORD* pdwType, BtvMessage** ppMessage) = 0;  // 4
    // 0 once the stack holds a message; nonzero when hEvent is set first.
    virtual DWORD Wait(DWORD dwHandle, HANDLE hEvent, DWORD dwTimeout) = 0;  // 5
};
