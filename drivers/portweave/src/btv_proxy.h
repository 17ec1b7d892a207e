// The Btv proxy: IBtv over the stack access device "HGW1:" and its Btv
// channel, so that a port driver reaches the stack the way every other
// client does. HgwDevice holds the device handle, counted by opens.
#pragma once

#include <windows.h>

#include "btv_interface.h"

// Result codes.
#define HGW_DEVICE_OPEN_FAILED 651     // "HGW1:" does not open
#define HGW_DEVICE_CONTROL_FAILED 652  // DeviceIoControl failed
#define HGW_DEVICE_NO_HANDLE 653       // the device is not open
#define BTV_PROXY_NO_HANDLE 9601       // no device handle after the open
#define BTV_PROXY_NO_MEMORY 9603       // no memory for a received message

// Request buffers carry this much beyond the record; reply buffers are
// fixed: small for send and wait, large for receive.
#define BTV_PROXY_REQUEST_SPARE 10
#define BTV_PROXY_SMALL_REPLY 100
#define BTV_PROXY_RECEIVE_REPLY 5120

#define HGW_DEVICE_NAME TEXT("HGW1:")

class HgwDevice {
public:
    HgwDevice() = default;
    virtual ~HgwDevice();
    HgwDevice(const HgwDevice&) = delete;
    HgwDevice& operator=(const HgwDevice&) = delete;

    // Opens the device on the first open; every successful open counts.
    DWORD Open();
    // Closes the device when the last open is closed.
    DWORD Close();
    DWORD Control(DWORD dwCode, BYTE* pbIn, DWORD cbIn, BYTE* pbOut, DWORD cbOut, DWORD* pcbReturned);
    HANDLE Handle() const { return m_hDevice; }
    LONG OpenCount() const { return m_cOpens; }

private:
    HANDLE m_hDevice = nullptr;
    LONG m_cOpens = 0;
};

class BtvProxy : public IBtv {
public:
    BtvProxy() = default;
    ~BtvProxy() override;

    // The Btv handle handed out is the device handle; the handle argument
    // of the other calls is not used (every call goes through the device).
    DWORD Open(DWORD* pdwHandle) override;
    DWORD Close(DWORD dwHandle) override;
    DWORD Send(DWORD dwHandle, BtvMessage* pMessage) override;
    DWORD Receive(DWORD dwHandle, DWORD* pdwType, BtvMessage** ppMessage) override;
    // The time-out is not sent: the stack access driver waits without limit.
    DWORD Wait(DWORD dwHandle, HANDLE hEvent, DWORD dwTimeout) override;

    const HgwDevice& Device() const { return m_device; }

private:
    // Sends a request record and decodes the reply record into *pReply.
    // *pcbReply is the bytes that the driver wrote.
    DWORD Exchange(BtvMessage& request, BYTE* pbReply, DWORD cbReply, DWORD* pcbReply);

    HgwDevice m_device;
};

// A new proxy: 0, or -1 when memory is short.
LONG CreateBtvProxy(IBtv** ppProxy);
