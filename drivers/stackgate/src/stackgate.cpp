// Stackgate's stream driver entry points (prefix HGW): every open handle is
// a client of its own; requests run on the caller's thread.
#include <devload.h>
#include <windows.h>

#include <lgx_client.h>

#include "channels.h"
#include "client_registry.h"
#include "hgw_protocol.h"

namespace {

// The device context that HGW_Init hands to the device manager.
constexpr DWORD_PTR kDeviceContext = 0x12345678;

struct ControlRow {
    DWORD dwCode;
    const FramedChannel* pChannel;  // null: the Btv channel
};

const ControlRow kControls[] = {
    {IOCTL_HGW_BTV, nullptr},
    {IOCTL_HGW_RFC, &g_hgwRfcChannel},
    {IOCTL_HGW_L2C, &g_hgwL2cChannel},
    {IOCTL_HGW_HCI, &g_hgwHciChannel},
    {IOCTL_HGW_SDP_CLIENT, &g_hgwSdpClientChannel},
    {IOCTL_HGW_SDP_SERVER, &g_hgwSdpServerChannel},
    {IOCTL_HGW_SCO_PCM, &g_hgwScoPcmChannel},
};

}  // namespace

extern "C" __declspec(dllexport) BOOL WINAPI DllMain(HANDLE, DWORD, LPVOID) { return TRUE; }

extern "C" __declspec(dllexport) DWORD_PTR HGW_Init(LPCWSTR pszActiveKey, LPCVOID) {
    // The LGX device is optional for this driver: it runs without one.
    LgxInit(pszActiveKey, 0, nullptr);
    return kDeviceContext;
}

// The driver is being unloaded: the device manager waits for running calls
// before HGW_Deinit, so the blocked ones are woken first.
extern "C" __declspec(dllexport) void HGW_PreDeinit(DWORD_PTR) { HgwBeginCloseAll(); }

extern "C" __declspec(dllexport) BOOL HGW_Deinit(DWORD_PTR) {
    LgxDeinit();
    HgwRemoveAllClients();
    return TRUE;
}

extern "C" __declspec(dllexport) DWORD_PTR HGW_Open(DWORD_PTR, DWORD, DWORD) {
    HgwClient* pClient = nullptr;
    if (HgwAddClient(&pClient) != HGW_OK) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    return reinterpret_cast<DWORD_PTR>(pClient);
}

// The handle is being closed, perhaps while another thread of its process
// waits in it: end those waits now. HGW_Close follows once they returned.
extern "C" __declspec(dllexport) void HGW_PreClose(DWORD_PTR hOpen) {
    HgwClientRef client(hOpen);
    if (client.Get() != nullptr) client.Get()->BeginClose();
}

extern "C" __declspec(dllexport) BOOL HGW_Close(DWORD_PTR hOpen) {
    HgwRemoveClient(hOpen);
    return TRUE;
}

extern "C" __declspec(dllexport) BOOL HGW_IOControl(DWORD_PTR hOpen, DWORD dwCode, PBYTE pBufIn, DWORD dwLenIn,
                                                    PBYTE pBufOut, DWORD dwLenOut, PDWORD pdwActualOut) {
    if (pdwActualOut != nullptr) *pdwActualOut = 0;
    HgwClient* pClient = HgwFindRequestClient(hOpen);
    if (pClient == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    for (const ControlRow& row : kControls) {
        if (row.dwCode != dwCode) continue;
        if (row.pChannel == nullptr) return HgwServeBtv(*pClient, pBufIn, dwLenIn, pBufOut, dwLenOut, pdwActualOut);
        return HgwServeFramed(*row.pChannel, *pClient, pBufIn, dwLenIn, pBufOut, dwLenOut, pdwActualOut);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

extern "C" __declspec(dllexport) DWORD HGW_Read(DWORD_PTR, LPVOID, DWORD) { return 0; }
extern "C" __declspec(dllexport) DWORD HGW_Write(DWORD_PTR, LPCVOID, DWORD) { return 0; }
extern "C" __declspec(dllexport) DWORD HGW_Seek(DWORD_PTR, LONG, WORD) { return static_cast<DWORD>(-1); }
extern "C" __declspec(dllexport) void HGW_PowerUp(DWORD_PTR) {}
extern "C" __declspec(dllexport) void HGW_PowerDown(DWORD_PTR) {}
