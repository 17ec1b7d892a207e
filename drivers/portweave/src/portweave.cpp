// Portweave's stream driver entry points over the serial port layer, whose
// link is the Bluetooth link.
#include "portweave.h"

#include "serial_port.h"

namespace {

// Handles are the object pointers themselves, cast back without a lookup, so a zero handle turns
// into a null pointer. The read, write and control entries therefore test for zero before they
// cast.
SerialPort* AsPort(DWORD_PTR h) { return reinterpret_cast<SerialPort*>(h); }
SerialOpen* AsOpen(DWORD_PTR h) { return reinterpret_cast<SerialOpen*>(h); }

// The value -1 (0xFFFFFFFF) is the failed byte count for COM_Read and COM_Write. COM_IOControl
// can't share this helper: it returns a BOOL, and -1 would count as true there.
DWORD InvalidHandle() {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
}

}  // namespace

PORTWEAVE_EXPORT BOOL WINAPI DllMain(HANDLE, DWORD, LPVOID) { return TRUE; }

// The link table is bound to the port here. A null port from SerialInit goes back as 0, which the
// device manager takes as a failed init.
PORTWEAVE_EXPORT DWORD_PTR COM_Init(LPCWSTR pszActiveKey, LPCVOID) {
    return reinterpret_cast<DWORD_PTR>(SerialInit(pszActiveKey, &g_BluetoothLinkTable));
}

PORTWEAVE_EXPORT BOOL COM_Deinit(DWORD_PTR hPort) { return SerialDeinit(AsPort(hPort)); }

PORTWEAVE_EXPORT void COM_PreDeinit(DWORD_PTR hPort) { SerialPreDeinit(AsPort(hPort)); }

// The handle returned is a SerialOpen, not the SerialPort passed in, so port handles and open
// handles must not be mixed.
PORTWEAVE_EXPORT DWORD_PTR COM_Open(DWORD_PTR hPort, DWORD dwAccess, DWORD dwShare) {
    return reinterpret_cast<DWORD_PTR>(SerialOpenPort(AsPort(hPort), dwAccess, dwShare));
}

PORTWEAVE_EXPORT void COM_PreClose(DWORD_PTR hOpen) { SerialPreClose(AsOpen(hOpen)); }

PORTWEAVE_EXPORT BOOL COM_Close(DWORD_PTR hOpen) { return SerialClose(AsOpen(hOpen)); }

PORTWEAVE_EXPORT DWORD COM_Read(DWORD_PTR hOpen, LPVOID pBuffer, DWORD dwCount) {
    if (hOpen == 0) return InvalidHandle();
    return SerialRead(AsOpen(hOpen), static_cast<BYTE*>(pBuffer), dwCount);
}

PORTWEAVE_EXPORT DWORD COM_Write(DWORD_PTR hOpen, LPCVOID pBuffer, DWORD dwCount) {
    if (hOpen == 0) return InvalidHandle();
    return SerialWrite(AsOpen(hOpen), static_cast<const BYTE*>(pBuffer), dwCount);
}

// A stream has no position to move, so a seek fails with -1.
PORTWEAVE_EXPORT DWORD COM_Seek(DWORD_PTR, LONG, WORD) { return static_cast<DWORD>(-1); }

PORTWEAVE_EXPORT BOOL COM_IOControl(DWORD_PTR hOpen, DWORD dwCode, PBYTE pBufIn, DWORD dwLenIn, PBYTE pBufOut,
                                    DWORD dwLenOut, PDWORD pdwActualOut) {
    if (hOpen == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return SerialIoControl(AsOpen(hOpen), dwCode, pBufIn, dwLenIn, pBufOut, dwLenOut, pdwActualOut);
}

PORTWEAVE_EXPORT void COM_PowerUp(DWORD_PTR) {}

PORTWEAVE_EXPORT void COM_PowerDown(DWORD_PTR) {}

PORTWEAVE_EXPORT DWORD SerialGetDroppedByteNumber(DWORD_PTR) { return 0; }
