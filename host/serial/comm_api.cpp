// The comm functions: thin wrappers over DeviceIoControl with the serial
// control set, so they work on any COM driver.
#include <windows.h>

#include "core/win_result.h"

using host::Fail;

namespace {

// The null overlapped pointer makes each request synchronous, so buffers on the caller's stack
// stay valid until it ends. DeviceIoControl then needs somewhere to put the byte count, hence the
// local; the count is dropped and callers go by the BOOL alone. The cast is there because the
// input parameter is not const, so this must only be used with codes that read their input.
BOOL Control(HANDLE h, DWORD code, const void* in, DWORD in_size, void* out = nullptr, DWORD out_size = 0) {
    DWORD returned = 0;
    return DeviceIoControl(h, code, const_cast<void*>(in), in_size, out, out_size, &returned, nullptr);
}

struct Escape {
    DWORD function;
    DWORD code;
};

// The driver has one control code for each line function instead of one code with an argument, so
// this table does the translation. A function absent from it is refused by EscapeCommFunction
// without reaching the driver.
constexpr Escape kEscapes[] = {
    {SETXOFF, IOCTL_SERIAL_SET_XOFF},      {SETXON, IOCTL_SERIAL_SET_XON},         {SETRTS, IOCTL_SERIAL_SET_RTS},
    {CLRRTS, IOCTL_SERIAL_CLR_RTS},        {SETDTR, IOCTL_SERIAL_SET_DTR},         {CLRDTR, IOCTL_SERIAL_CLR_DTR},
    {SETBREAK, IOCTL_SERIAL_SET_BREAK_ON}, {CLRBREAK, IOCTL_SERIAL_SET_BREAK_OFF}, {SETIR, IOCTL_SERIAL_ENABLE_IR},
    {CLRIR, IOCTL_SERIAL_DISABLE_IR},
};

}  // namespace

// The initializer relies on the field order of SERIAL_QUEUE_SIZES, input size first and output
// size second.
BOOL SetupComm(HANDLE hFile, DWORD dwInQueue, DWORD dwOutQueue) {
    SERIAL_QUEUE_SIZES sizes{dwInQueue, dwOutQueue};
    return Control(hFile, IOCTL_SERIAL_SET_QUEUE_SIZE, &sizes, sizeof sizes);
}

// The null check comes first because Control would otherwise send a null output pointer together
// with a nonzero size. The other functions that need a pointer do the same.
BOOL GetCommState(HANDLE hFile, LPDCB lpDCB) {
    if (lpDCB == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    return Control(hFile, IOCTL_SERIAL_GET_DCB, nullptr, 0, lpDCB, sizeof(DCB));
}

BOOL SetCommState(HANDLE hFile, LPDCB lpDCB) {
    if (lpDCB == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    return Control(hFile, IOCTL_SERIAL_SET_DCB, lpDCB, sizeof(DCB));
}

BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
    if (lpCommTimeouts == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    return Control(hFile, IOCTL_SERIAL_GET_TIMEOUTS, nullptr, 0, lpCommTimeouts, sizeof(COMMTIMEOUTS));
}

BOOL SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
    if (lpCommTimeouts == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    return Control(hFile, IOCTL_SERIAL_SET_TIMEOUTS, lpCommTimeouts, sizeof(COMMTIMEOUTS));
}

BOOL SetCommMask(HANDLE hFile, DWORD dwEvtMask) {
    return Control(hFile, IOCTL_SERIAL_SET_WAIT_MASK, &dwEvtMask, sizeof dwEvtMask);
}

BOOL GetCommMask(HANDLE hFile, LPDWORD lpEvtMask) {
    if (lpEvtMask == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    return Control(hFile, IOCTL_SERIAL_GET_WAIT_MASK, nullptr, 0, lpEvtMask, sizeof(DWORD));
}

// Overlapped waits are refused, since Control can only block until the request ends and a caller
// passing an OVERLAPPED expects to get control back at once.
BOOL WaitCommEvent(HANDLE hFile, LPDWORD lpEvtMask, LPOVERLAPPED lpOverlapped) {
    if (lpEvtMask == nullptr || lpOverlapped != nullptr) return Fail(ERROR_INVALID_PARAMETER);
    return Control(hFile, IOCTL_SERIAL_WAIT_ON_MASK, nullptr, 0, lpEvtMask, sizeof(DWORD));
}

BOOL PurgeComm(HANDLE hFile, DWORD dwFlags) { return Control(hFile, IOCTL_SERIAL_PURGE, &dwFlags, sizeof dwFlags); }

// One request fetches both the error flags and the queue state, so a caller wanting either gets
// them from the same moment. The answer goes to a local first: either pointer may be null, and on
// failure neither output is touched.
BOOL ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat) {
    SERIAL_DEV_STATUS status{};
    if (!Control(hFile, IOCTL_SERIAL_GET_COMMSTATUS, nullptr, 0, &status, sizeof status)) return FALSE;
    if (lpErrors) *lpErrors = status.Errors;
    if (lpStat) *lpStat = status.ComStat;
    return TRUE;
}

BOOL GetCommModemStatus(HANDLE hFile, LPDWORD lpModemStat) {
    if (lpModemStat == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    return Control(hFile, IOCTL_SERIAL_GET_MODEMSTATUS, nullptr, 0, lpModemStat, sizeof(DWORD));
}

BOOL GetCommProperties(HANDLE hFile, LPCOMMPROP lpCommProp) {
    if (lpCommProp == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    return Control(hFile, IOCTL_SERIAL_GET_PROPERTIES, nullptr, 0, lpCommProp, sizeof(COMMPROP));
}

// SETDTR, for example, becomes IOCTL_SERIAL_SET_DTR with no input or output buffer, as the code
// itself says everything.
BOOL EscapeCommFunction(HANDLE hFile, DWORD dwFunc) {
    for (const Escape& e : kEscapes)
        if (e.function == dwFunc) return Control(hFile, e.code, nullptr, 0);
    return Fail(ERROR_INVALID_PARAMETER);
}

BOOL SetCommBreak(HANDLE hFile) { return EscapeCommFunction(hFile, SETBREAK); }
BOOL ClearCommBreak(HANDLE hFile) { return EscapeCommFunction(hFile, CLRBREAK); }

// Taking the address of the parameter works because Control does not return before the request is
// finished.
BOOL TransmitCommChar(HANDLE hFile, char cChar) {
    return Control(hFile, IOCTL_SERIAL_IMMEDIATE_CHAR, &cChar, sizeof cChar);
}
