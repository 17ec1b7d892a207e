// Quorl, the stack's application library: a modal device picker, bonding,
// stack status notices and the local device's accessible mode, for
// programs. Link `Quorl`.
#pragma once

#include <windows.h>

#include <cstddef>

// Results besides 0 (success).
#define QR_ERR_NOT_INITIALIZED 3601    // QuorlInit has not been called (or was undone)
#define QR_ERR_INVALID_PARAMETER 3602  // a missing record or a malformed address text
#define QR_ERR_STACK_DOWN 3603         // the stack is not running
#define QR_ERR_SEARCH_FAILED 3604      // the device search could not run
#define QR_ERR_CANCELLED 3605          // the user cancelled the PIN prompt
#define QR_ERR_BONDING_FAILED 3606     // the peer refused the PIN, or bonding broke off
#define QR_ERR_UNREACHABLE 3607        // the device cannot be reached
#define QR_ERR_NO_MEMORY 3608
#define QR_ERR_NO_PICKER 3609  // the picker or the PIN prompt cannot be shown

// Device-class filter bits of a request (0: every device). A device is
// listed when its class of device matches any bit.
#define QR_CLASS_COMPUTER 0x00000002        // major class computer
#define QR_CLASS_PHONE 0x00000004           // major class phone
#define QR_CLASS_NETWORK 0x00000008         // major class LAN/network access point
#define QR_CLASS_AUDIO 0x00000010           // major class audio/video
#define QR_CLASS_PERIPHERAL 0x00000020      // major class peripheral
#define QR_CLASS_IMAGING 0x00000040         // major class imaging (printers)
#define QR_CLASS_AUDIO_SERVICE 0x08000000   // service class bit: audio
#define QR_CLASS_OBJECT_SERVICE 0x10000000  // service class bit: object transfer

// What a program asks the picker for; zeroed and filled by the caller.
// Twelve 32-bit words on a 32-bit device; on this host the words that hold
// a window or a pointer are pointer-sized, everything else keeps its order:
//
//   32-bit  64-bit  field
//        0       0  hwndOwner       owner window of the modal picker
//        4       8  pszPrompt       wide prompt text, or null
//        8      16  dwClassFilter   QR_CLASS_* bits, 0 = every device
//       12      20  dwServiceClass  service class UUID16 the device must offer, 0 = none
//       16      24  dwReserved16    0
//       20      28  dwMode          mode words: kept, no effect on this library
//       24      32  dwMode2
//       28      36  dwReserved[3]   0
//       40      48  dwPicked        out: 1 when a device was picked, else 0
//       44      56  pszPreselect    address text listed first when found, or null
//       48      64  (size)
typedef struct QrDeviceRequest {
    HWND hwndOwner;
    LPCWSTR pszPrompt;
    DWORD dwClassFilter;
    DWORD dwServiceClass;
    DWORD dwReserved16;
    DWORD dwMode;
    DWORD dwMode2;
    DWORD dwReserved[3];
    DWORD dwPicked;
    LPCWSTR pszPreselect;
} QrDeviceRequest;

static_assert(offsetof(QrDeviceRequest, dwClassFilter) == 2 * sizeof(void*));
static_assert(offsetof(QrDeviceRequest, dwPicked) == 2 * sizeof(void*) + 32);
static_assert(offsetof(QrDeviceRequest, pszPreselect) == (sizeof(void*) == 4 ? 44 : 56));
static_assert(sizeof(QrDeviceRequest) == (sizeof(void*) == 4 ? 48 : 64));

// The picked device, 1080 bytes on every host. The address text is six
// two-digit hexadecimal groups separated by dots, most significant first
// ("00.0A.3A.12.34.56"). Callers pass the record back unchanged.
typedef struct QrDeviceInfo {
    WCHAR szAddress[20];  // 0
    WCHAR szName[517];    // 40
    BYTE bChannel;        // 1074: RFCOMM channel of the requested service, 0 when none
    BYTE bReserved[5];    // 1075: the library's
} QrDeviceInfo;

static_assert(offsetof(QrDeviceInfo, szName) == 40);
static_assert(offsetof(QrDeviceInfo, bChannel) == 1074);
static_assert(sizeof(QrDeviceInfo) == 1080);

extern "C" {
// 0 when the stack can be used; pairs with QuorlDeinit and may be repeated.
__declspec(dllexport) DWORD QuorlInit();
// Undoes one QuorlInit; the last one also ends every stack-event request.
__declspec(dllexport) DWORD QuorlDeinit();
// Searches, lets the user pick a device in a modal picker owned by the
// request's window and fills `pInfo`. 0 with dwPicked 1 (picked) or 0 (the
// user cancelled); other results are failures. `pdwCount`, when given,
// receives the number of devices listed.
__declspec(dllexport) DWORD QrGetDevice(QrDeviceRequest* pRequest, QrDeviceInfo* pInfo, DWORD* pdwCount);
// *pfBonded nonzero when a link key for the device is kept.
__declspec(dllexport) DWORD QrGetBondedStatus(const QrDeviceInfo* pInfo, DWORD* pfBonded);
// Asks for a PIN (modal, owned by hwndOwner) and bonds with the device; 0 = bonded.
__declspec(dllexport) DWORD QrPerformBonding(HWND hwndOwner, const QrDeviceInfo* pInfo);
// Posts `uMsg` to `hwnd` at every change of the stack's state, first with
// the state now: lParam 3 = usable, 1 = stopped, 2 = starting (wParam 0).
__declspec(dllexport) DWORD QrRequestStackEvents(HWND hwnd, UINT uMsg);
// Makes this device discoverable and connectable; Reset ends the
// discoverable part (the device stays connectable). Need no QuorlInit.
__declspec(dllexport) DWORD QrSetAccessibleMode();
__declspec(dllexport) DWORD QrResetAccessibleMode();
}
