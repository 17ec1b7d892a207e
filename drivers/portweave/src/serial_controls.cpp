// The serial controls (IOCTL_SERIAL_*) on an open of a virtual port: one
// row per code with its buffer minimums and who may use it.
#include <algorithm>

#include "serial_port.h"

namespace {

// One control request as its handler sees it. SerialIoControl builds it only after the buffers
// meet the minimums of the code's row, so handlers use pbIn and pbOut without checks of their own.
// pcbReturned may still be null.
struct ControlCall {
    SerialOpen* pOpen;
    SerialPort* pPort;
    const BYTE* pbIn;
    DWORD cbIn;
    BYTE* pbOut;
    DWORD* pcbReturned;

    const LinkFunctionTable* Table() const { return pPort->pTable; }
    void* Link() const { return pPort->pLink; }
    // Copied rather than read through a cast, because the caller's buffer need not be aligned. The
    // row must ask for at least 4 input bytes.
    DWORD InDword() const {
        DWORD v;
        memcpy(&v, pbIn, sizeof v);
        return v;
    }
    // Writes exactly sizeof(T) bytes, so the row's cbOutMin must not be smaller than the type
    // answered.
    template <typename T>
    BOOL Answer(const T& value) {
        memcpy(pbOut, &value, sizeof value);
        if (pcbReturned != nullptr) *pcbReturned = sizeof value;
        return TRUE;
    }
};

BOOL Invalid() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// Returns a copy made under the ring lock, so a SetDcb on another thread can't leave the caller
// with half old and half new settings.
DCB Settings(SerialPort* pPort) {
    PwLockGuard guard(pPort->ringLock);
    return pPort->settings;
}

BOOL SetBreakOn(ControlCall& c) {
    c.Table()->SetBreak(c.Link());
    return TRUE;
}

BOOL SetBreakOff(ControlCall& c) {
    c.Table()->ClearBreak(c.Link());
    return TRUE;
}

BOOL SetDtr(ControlCall& c) {
    // In handshake mode flow control drives this line, so a manual change is refused. ClrDtr and
    // the two RTS controls follow the same rule.
    if (Settings(c.pPort).fDtrControl == DTR_CONTROL_HANDSHAKE) return Invalid();
    c.Table()->SetDtr(c.Link());
    return TRUE;
}

BOOL ClrDtr(ControlCall& c) {
    if (Settings(c.pPort).fDtrControl == DTR_CONTROL_HANDSHAKE) return Invalid();
    c.Table()->ClearDtr(c.Link());
    return TRUE;
}

BOOL SetRts(ControlCall& c) {
    if (Settings(c.pPort).fRtsControl == RTS_CONTROL_HANDSHAKE) return Invalid();
    c.Table()->SetRts(c.Link());
    return TRUE;
}

BOOL ClrRts(ControlCall& c) {
    if (Settings(c.pPort).fRtsControl == RTS_CONTROL_HANDSHAKE) return Invalid();
    c.Table()->ClearRts(c.Link());
    return TRUE;
}

// As if XOFF had been received and sent: the port holds its output.
BOOL SetXoff(ControlCall& c) {
    // Both bits change in one atomic step. Without XON/XOFF flow control the call still succeeds
    // but changes nothing.
    if (c.pPort->dwState.load() & PORT_XONXOFF) c.pPort->dwState.fetch_or(PORT_TX_HELD | PORT_XOFF_SENT);
    return TRUE;
}

BOOL SetXon(ControlCall& c) {
    if (c.pPort->dwState.load() & PORT_XONXOFF)
        c.pPort->dwState.fetch_and(~static_cast<DWORD>(PORT_TX_HELD | PORT_XOFF_SENT));
    return TRUE;
}

BOOL GetWaitMask(ControlCall& c) { return c.Answer(c.pOpen->dwWaitMask.load()); }

BOOL SetWaitMask(ControlCall& c) {
    SerialSetWaitMask(c.pOpen, c.InDword());
    return TRUE;
}

// Blocks until an event in the mask arrives, the wait is aborted, or the open or port closes.
// Being stopped by an abort or by this open's closing counts as success with an event mask of 0.
BOOL WaitOnMask(ControlCall& c) {
    SerialOpen* pOpen = c.pOpen;
    SerialPort* pPort = c.pPort;
    if (pPort->LinkDown()) {
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    // No event could match an empty mask, so the call fails at once instead of blocking.
    if (pOpen->dwWaitMask.load() == 0) {
        c.Answer(DWORD{0});
        return Invalid();
    }
    pOpen->fWaitAborted = FALSE;
    while (pPort->cOpens.load() != 0) {
        // The exchange takes all pending events at once, and those outside the mask are dropped.
        // With EV_CTS and EV_DSR pending (0x18) and a mask of EV_CTS (0x08), the answer is 0x08
        // and EV_DSR is gone.
        DWORD dwEvents = pOpen->dwPendingEvents.exchange(0) & pOpen->dwWaitMask.load();
        if (dwEvents != 0) return c.Answer(dwEvents);
        // A wake alone proves nothing: if no pending event matches the mask, the loop comes back
        // here and waits again.
        WaitForSingleObject(pOpen->hEvent, INFINITE);
        if (pOpen->fWaitAborted.load() || pOpen->fClosing.load()) return c.Answer(DWORD{0});
    }
    c.Answer(DWORD{0});
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

BOOL GetCommStatus(ControlCall& c) {
    SERIAL_DEV_STATUS status{};
    c.Table()->Status(c.Link(), &status.Errors, &status.ComStat);
    DWORD dwState = c.pPort->dwState.load();
    // The queue counts and XOFF flags belong to the port, not the link, so they are filled in
    // after the link's answer and override whatever it put there.
    status.ComStat.cbInQue = SerialRingCount(c.pPort);
    status.ComStat.cbOutQue = c.pPort->dwPendingWrite.load();
    status.ComStat.fXoffHold = (dwState & PORT_TX_HELD) ? 1 : 0;
    status.ComStat.fXoffSent = (dwState & PORT_XOFF_SENT) ? 1 : 0;
    return c.Answer(status);
}

BOOL GetModemStatus(ControlCall& c) {
    DWORD dwStatus = 0;
    c.Table()->ModemStatus(c.Link(), &dwStatus);
    return c.Answer(dwStatus);
}

BOOL GetProperties(ControlCall& c) {
    // Zeroed first, so fields the link leaves alone reach the caller as 0 and not as stack
    // contents.
    COMMPROP properties{};
    c.Table()->Properties(c.Link(), &properties);
    return c.Answer(properties);
}

BOOL SetTimeouts(ControlCall& c) {
    COMMTIMEOUTS timeouts;
    memcpy(&timeouts, c.pbIn, sizeof timeouts);
    // The link answers for its state first, so a refused call changes nothing.
    if (!c.Table()->SetTimeouts(c.Link(), &timeouts)) return FALSE;
    PwLockGuard guard(c.pPort->ringLock);
    c.pPort->timeouts = timeouts;
    return TRUE;
}

BOOL GetTimeouts(ControlCall& c) {
    COMMTIMEOUTS timeouts;
    {
        PwLockGuard guard(c.pPort->ringLock);
        timeouts = c.pPort->timeouts;
    }
    return c.Answer(timeouts);
}

BOOL Purge(ControlCall& c) {
    SerialPort* pPort = c.pPort;
    DWORD dwFlags = c.InDword();
    // The link drops what it staged and waits its purge delay for a receive purge.
    c.Table()->Purge(c.Link(), dwFlags);
    if (dwFlags & PURGE_RXCLEAR) {
        {
            // The receive lock is taken before the ring lock. Code that needs both must keep this
            // order, or two threads could deadlock.
            PwLockGuard receive(pPort->receiveLock);
            PwLockGuard ring(pPort->ringLock);
            pPort->ring.Clear();
        }
        // An empty ring is below half full (2 * 0 < 65536), so input that flow control held back
        // can start again. Both calls run after the locks are released.
        SerialResumeInput(pPort);
        SerialRaiseHandshakeLines(pPort);
    }
    if (dwFlags & PURGE_RXABORT) {
        // The state bit is set before the event, so a reader that wakes finds the abort already
        // recorded. The write abort below does the same.
        pPort->dwState.fetch_or(PORT_READ_ABORTED);
        SetEvent(pPort->hReadEvent);
    }
    if (dwFlags & PURGE_TXABORT) {
        pPort->dwState.fetch_or(PORT_WRITE_ABORTED);
        SetEvent(pPort->hWriteEvent);
    }
    return TRUE;
}

// Accepted without effect, since the receive ring has a fixed size. The row still demands a full
// SERIAL_QUEUE_SIZES.
BOOL SetQueueSize(ControlCall&) { return TRUE; }

BOOL ImmediateChar(ControlCall& c) { return c.Table()->TransmitChar(c.Link(), c.pbIn[0]); }

BOOL GetDcb(ControlCall& c) { return c.Answer(Settings(c.pPort)); }

// The ring lock covers only the copy and is released before the settings are applied. The call's
// result is that of applying them.
BOOL SetDcb(ControlCall& c) {
    {
        PwLockGuard guard(c.pPort->ringLock);
        memcpy(&c.pPort->settings, c.pbIn, sizeof(DCB));
    }
    return SerialApplySettings(c.pPort, TRUE);
}

// Infrared is not available on a virtual port; the last error stays as it was.
BOOL EnableIr(ControlCall&) { return FALSE; }

BOOL DisableIr(ControlCall&) { return TRUE; }

// A minimum of 0 means that buffer isn't checked at all and may be null, so the handler must not
// touch it.
struct ControlRow {
    DWORD dwCode;
    DWORD cbInMin;
    DWORD cbOutMin;
    bool fOpenToAll;      // needs no read or write access
    bool fWhileLinkDown;  // allowed while a needed link is down
    BOOL (*pfnHandle)(ControlCall&);
};

// A new control needs only a row here and a handler. For example, IOCTL_SERIAL_GET_MODEMSTATUS
// works without read or write access and while the link is down, but needs 4 bytes of output.
constexpr ControlRow kControls[] = {
    {IOCTL_SERIAL_SET_BREAK_ON, 0, 0, false, false, SetBreakOn},
    {IOCTL_SERIAL_SET_BREAK_OFF, 0, 0, false, false, SetBreakOff},
    {IOCTL_SERIAL_SET_DTR, 0, 0, false, false, SetDtr},
    {IOCTL_SERIAL_CLR_DTR, 0, 0, false, false, ClrDtr},
    {IOCTL_SERIAL_SET_RTS, 0, 0, false, false, SetRts},
    {IOCTL_SERIAL_CLR_RTS, 0, 0, false, false, ClrRts},
    {IOCTL_SERIAL_SET_XOFF, 0, 0, false, false, SetXoff},
    {IOCTL_SERIAL_SET_XON, 0, 0, false, false, SetXon},
    {IOCTL_SERIAL_GET_WAIT_MASK, 0, sizeof(DWORD), true, true, GetWaitMask},
    {IOCTL_SERIAL_SET_WAIT_MASK, sizeof(DWORD), 0, true, false, SetWaitMask},
    {IOCTL_SERIAL_WAIT_ON_MASK, 0, sizeof(DWORD), true, false, WaitOnMask},
    {IOCTL_SERIAL_GET_COMMSTATUS, 0, sizeof(SERIAL_DEV_STATUS), false, true, GetCommStatus},
    {IOCTL_SERIAL_GET_MODEMSTATUS, 0, sizeof(DWORD), true, true, GetModemStatus},
    {IOCTL_SERIAL_GET_PROPERTIES, 0, sizeof(COMMPROP), true, true, GetProperties},
    {IOCTL_SERIAL_SET_TIMEOUTS, sizeof(COMMTIMEOUTS), 0, false, false, SetTimeouts},
    {IOCTL_SERIAL_GET_TIMEOUTS, 0, sizeof(COMMTIMEOUTS), true, true, GetTimeouts},
    {IOCTL_SERIAL_PURGE, sizeof(DWORD), 0, false, false, Purge},
    {IOCTL_SERIAL_SET_QUEUE_SIZE, sizeof(SERIAL_QUEUE_SIZES), 0, false, false, SetQueueSize},
    {IOCTL_SERIAL_IMMEDIATE_CHAR, 1, 0, false, false, ImmediateChar},
    {IOCTL_SERIAL_GET_DCB, 0, sizeof(DCB), false, false, GetDcb},
    {IOCTL_SERIAL_SET_DCB, sizeof(DCB), 0, false, false, SetDcb},
    {IOCTL_SERIAL_ENABLE_IR, 0, 0, false, false, EnableIr},
    {IOCTL_SERIAL_DISABLE_IR, 0, 0, false, false, DisableIr},
};

}  // namespace

// The order of the checks decides which error a caller sees: port not open, link down, missing
// access, unknown code, then short buffers. The handler runs only when all of them pass.
BOOL SerialIoControl(SerialOpen* pOpen, DWORD dwCode, const BYTE* pbIn, DWORD cbIn, BYTE* pbOut, DWORD cbOut,
                     DWORD* pcbReturned) {
    // Cleared before any check, so a refused call, or a control without an answer, reports 0
    // bytes.
    if (pcbReturned != nullptr) *pcbReturned = 0;
    SerialPort* pPort = pOpen->pPort;
    if (pPort->cOpens.load() == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const ControlRow* pRow = std::find_if(std::begin(kControls), std::end(kControls),
                                          [dwCode](const ControlRow& row) { return row.dwCode == dwCode; });
    const BOOL fReadWrite = pOpen->HasReadWrite();
    if (pPort->LinkDown()) {
        // Communication status passes a down link only for an open with read or write access.
        // Other opens get ERROR_NOT_READY here, before the access check could answer
        // ERROR_INVALID_ACCESS.
        BOOL fPass = pRow != std::end(kControls) && pRow->fWhileLinkDown &&
                     (dwCode != IOCTL_SERIAL_GET_COMMSTATUS || fReadWrite);
        if (!fPass) {
            SetLastError(ERROR_NOT_READY);
            return FALSE;
        }
    }
    // Only the rows open to all may be used without access; an unknown code is none of them.
    if ((pRow == std::end(kControls) || !pRow->fOpenToAll) && !fReadWrite) {
        SetLastError(ERROR_INVALID_ACCESS);
        return FALSE;
    }
    // Reached only with access: an unknown code gives ERROR_INVALID_PARAMETER here, while an open
    // without access has already failed with ERROR_INVALID_ACCESS.
    if (pRow == std::end(kControls)) return Invalid();
    // Larger buffers pass, and handlers ignore the excess.
    if ((pRow->cbInMin != 0 && (pbIn == nullptr || cbIn < pRow->cbInMin)) ||
        (pRow->cbOutMin != 0 && (pbOut == nullptr || cbOut < pRow->cbOutMin)))
        return Invalid();
    // Stays in scope until the handler returns, which for WaitOnMask can be a long time.
    SerialOpenUse use(pOpen);
    ControlCall call{pOpen, pPort, pbIn, cbIn, pbOut, pcbReturned};
    return pRow->pfnHandle(call);
}
