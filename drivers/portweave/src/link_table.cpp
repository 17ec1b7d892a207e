// The link function table over PortLink: thin adapters, each taking the
// link context first, and the port's fixed properties.
#include "link_table.h"

#include "port_link.h"

namespace {

// The cast is valid because each context passed to the table is the pointer that LinkInit
// returned.
PortLink* AsLink(void* pLink) { return static_cast<PortLink*>(pLink); }

void* LinkInit(LPCWSTR pszActiveKey, SerialPort* pPort) {
    PortLink* pLink = PortLink::Create(pszActiveKey, pPort);
    // Filled before the context is handed out, so LinkProperties can copy it later without taking
    // the lock. A null result tells the caller that no link was made.
    if (pLink != nullptr) FillPortProperties(&pLink->properties);
    return pLink;
}

BOOL LinkDeinit(void* pLink) {
    if (pLink == nullptr) return FALSE;
    // The context is dead after this; no other table function may be called with it.
    delete AsLink(pLink);
    return TRUE;
}

BOOL LinkOpen(void* pv) {
    PortLink* pLink = AsLink(pv);
    // Opened before the reader thread starts: a disconnect that it reads at
    // once must not be ignored.
    pLink->fOpened = 1;
    // On failure the flag is taken back, so a later LinkClose returns 0 without trying to
    // disconnect.
    if (pLink->Connect() != 0) {
        pLink->fOpened = 0;
        return FALSE;
    }
    // On a null-modem port, carrier detect follows open and close: 1 here and 0 in LinkClose.
    // LinkModemStatus shows it as MS_RLSD_ON.
    if (pLink->fNullModem) {
        PwLockGuard guard(pLink->lock);
        pLink->bDcd = 1;
    }
    return TRUE;
}

LONG LinkClose(void* pv) {
    PortLink* pLink = AsLink(pv);
    // A second close, or one without an open, succeeds and does nothing.
    if (!pLink->fOpened) return 0;
    pLink->fOpened = 0;
    // The result is held until the end, so carrier detect drops even when the disconnect failed.
    LONG lResult = pLink->Disconnect() != 0 ? -1 : 0;
    if (pLink->fNullModem) {
        PwLockGuard guard(pLink->lock);
        pLink->bDcd = 0;
    }
    return lResult;
}

// The return value is not the number of bytes delivered: that goes back through pcbCount, while
// the return is the remaining count from ReadStaged, or -1 when the link is not usable.
LONG LinkReceive(void* pv, BYTE* pbBuffer, DWORD* pcbCount) {
    PortLink* pLink = AsLink(pv);
    if (!pLink->Usable()) {
        SetLastError(ERROR_NOT_READY);
        return -1;
    }
    BOOL fIgnore;
    {
        PwLockGuard guard(pLink->lock);
        // With DSR sensitivity on and DSR low, the call reports 0 bytes and 0 remaining and does
        // not touch the staged data. The lock covers only this decision and is released before
        // ReadStaged.
        fIgnore = pLink->settings.fDsrSensitivity && !pLink->bDsr;
    }
    if (fIgnore) {
        *pcbCount = 0;
        return 0;
    }
    DWORD cbRemaining = 0;
    if (pLink->ReadStaged(pbBuffer, pcbCount, &cbRemaining) != 0) *pcbCount = 0;
    return static_cast<LONG>(cbRemaining);
}

LONG LinkNop(void*) { return 0; }

DWORD LinkPendingWork(void* pv) {
    PortLink* pLink = AsLink(pv);
    PwLockGuard guard(pLink->lock);
    DWORD dwWork = 0;
    if (pLink->dwPendingWork & LINK_PENDING_SEND_DONE) dwWork |= LINK_WORK_SEND_DONE;
    if (pLink->dwPendingWork & LINK_PENDING_STAGED) dwWork |= LINK_WORK_DATA;
    // Read and cleared under one hold of the lock, so a bit that another thread sets in between is
    // not lost. With both bits pending, the first call returns both and the next returns 0. Bits
    // other than these two stay set.
    pLink->dwPendingWork &= ~static_cast<DWORD>(LINK_PENDING_SEND_DONE | LINK_PENDING_STAGED);
    return dwWork;
}

void LinkSendFinished(void*) {}

// Returns 0 in every case; the caller learns the outcome from *pcbSent and the last error.
LONG LinkSend(void* pv, const BYTE* pbData, DWORD cbData, DWORD* pcbSent) {
    PortLink* pLink = AsLink(pv);
    *pcbSent = 0;
    if (!pLink->Usable()) {
        SetLastError(ERROR_NOT_READY);
        return 0;
    }
    BOOL fHeld;
    {
        PwLockGuard guard(pLink->lock);
        fHeld = (pLink->settings.fOutxCtsFlow && !pLink->bCts) || (pLink->settings.fOutxDsrFlow && !pLink->bDsr);
    }
    // A held send is not an error: with fOutxCtsFlow set and bCts at 0, nothing is sent and the
    // last error is not touched, unlike the not-ready case above.
    if (fHeld) return 0;
    if (pLink->Send(pbData, cbData, pcbSent) != 0) SetLastError(ERROR_WRITE_FAULT);
    return 0;
}

// One body serves the four DTR and RTS slots, with the line and its value fixed at compile time.
// The new state is stored under the lock, which is released before SendModemLines passes the lines
// on.
template <BYTE PortLink::*Line, BYTE Value>
void LinkSetLine(void* pv) {
    PortLink* pLink = AsLink(pv);
    {
        PwLockGuard guard(pLink->lock);
        pLink->*Line = Value;
    }
    pLink->SendModemLines();
}

// Break is kept locally; the Btv link carries no break condition.
template <BYTE Value>
void LinkSetBreak(void* pv) {
    PortLink* pLink = AsLink(pv);
    PwLockGuard guard(pLink->lock);
    pLink->bBreak = Value;
}

BOOL LinkTransmitChar(void* pv, BYTE bChar) {
    PortLink* pLink = AsLink(pv);
    if (!pLink->Usable()) {
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    DWORD cbSent = 0;
    // Goes out as a one-byte send through the same path as bulk data, but here a failure shows in
    // the return value.
    if (pLink->Send(&bChar, 1, &cbSent) != 0) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}

void LinkStatus(void* pv, DWORD* pdwErrors, COMSTAT* pStat) {
    PortLink* pLink = AsLink(pv);
    PwLockGuard guard(pLink->lock);
    *pStat = pLink->status;
    // COMSTAT holds one-bit fields, so the flags are reduced to 0 or 1 first; a value such as 2
    // would otherwise be cut to 0.
    pStat->fCtsHold = pLink->fCtsHold ? 1 : 0;
    pStat->fDsrHold = pLink->fDsrHold ? 1 : 0;
    // Both queue counts are reported as 0 whatever the stored status holds, and so is the error
    // mask.
    pStat->cbInQue = 0;
    pStat->cbOutQue = 0;
    *pdwErrors = 0;
}

DWORD LinkReset(void*, DWORD dwValue) { return dwValue; }

void LinkModemStatus(void* pv, DWORD* pdwStatus) {
    PortLink* pLink = AsLink(pv);
    PwLockGuard guard(pLink->lock);
    // Built afresh from the line states under one lock, so the bits belong together. CTS and
    // carrier detect on give 0x10 | 0x80 = 0x90.
    DWORD dwStatus = 0;
    if (pLink->bCts) dwStatus |= MS_CTS_ON;
    if (pLink->bDsr) dwStatus |= MS_DSR_ON;
    if (pLink->bRi) dwStatus |= MS_RING_ON;
    if (pLink->bDcd) dwStatus |= MS_RLSD_ON;
    *pdwStatus = dwStatus;
}

void LinkProperties(void* pv, COMMPROP* pProperties) { *pProperties = AsLink(pv)->properties; }

LONG LinkPurge(void* pv, DWORD dwFlags) { return static_cast<LONG>(AsLink(pv)->Purge(dwFlags)); }

BOOL LinkSetSettings(void* pv, const DCB* pDcb) {
    if (pv == nullptr) return FALSE;
    AsLink(pv)->SendSettings(pDcb);
    // TRUE says that the settings were handed to the link; it carries no result from SendSettings.
    return TRUE;
}

// The time-outs are not stored or used here; the call only checks that the link is usable.
BOOL LinkSetTimeouts(void* pv, const COMMTIMEOUTS*) {
    if (AsLink(pv)->Usable()) return TRUE;
    SetLastError(ERROR_NOT_READY);
    return FALSE;
}

}  // namespace

// The position of an entry is its meaning, so an added function must replace the null of its slot
// and never be inserted between others. A caller has to test a slot for null before using it, and
// the off entry comes before the on entry for DTR, RTS and break.
const LinkFunctionTable g_BluetoothLinkTable = {
    LinkInit,                         // 0
    LinkDeinit,                       // 1
    LinkOpen,                         // 2
    LinkClose,                        // 3
    LinkReceive,                      // 4
    LinkNop,                          // 5
    LinkPendingWork,                  // 6
    nullptr,                          // 7
    nullptr,                          // 8
    nullptr,                          // 9
    LinkSendFinished,                 // 10
    LinkSend,                         // 11
    nullptr,                          // 12
    nullptr,                          // 13
    LinkSetLine<&PortLink::bDtr, 0>,  // 14
    LinkSetLine<&PortLink::bDtr, 1>,  // 15
    LinkSetLine<&PortLink::bRts, 0>,  // 16
    LinkSetLine<&PortLink::bRts, 1>,  // 17
    nullptr,                          // 18
    nullptr,                          // 19
    LinkSetBreak<0>,                  // 20
    LinkSetBreak<1>,                  // 21
    LinkTransmitChar,                 // 22
    LinkStatus,                       // 23
    LinkReset,                        // 24
    LinkModemStatus,                  // 25
    LinkProperties,                   // 26
    LinkPurge,                        // 27
    LinkSetSettings,                  // 28
    LinkSetTimeouts,                  // 29
    nullptr,                          // 30
};

void FillPortProperties(COMMPROP* pProperties) {
    // Fields that are not assigned below, such as the current queue sizes, therefore read as 0.
    memset(pProperties, 0, sizeof *pProperties);
    pProperties->wPacketLength = 0xFFFF;
    pProperties->wPacketVersion = 0xFFFF;
    pProperties->dwServiceMask = SP_SERIALCOMM;
    pProperties->dwMaxTxQueue = 16;
    pProperties->dwMaxRxQueue = 16;
    pProperties->dwMaxBaud = BAUD_115200;
    pProperties->dwProvSubType = PST_RS232;
    pProperties->dwProvCapabilities = PCF_DTRDSR | PCF_RTSCTS | PCF_RLSD | PCF_PARITY_CHECK | PCF_XONXOFF |
                                      PCF_SETXCHAR | PCF_TOTALTIMEOUTS | PCF_INTTIMEOUTS | PCF_SPECIALCHARS;
    pProperties->dwSettableParams =
        SP_PARITY | SP_BAUD | SP_DATABITS | SP_STOPBITS | SP_HANDSHAKING | SP_PARITY_CHECK | SP_RLSD;
    // Every rate from 75 to 128000 except 134.5, then 115200, 57600 and user rates.
    pProperties->dwSettableBaud = BAUD_075 | BAUD_110 | BAUD_150 | BAUD_300 | BAUD_600 | BAUD_1200 | BAUD_1800 |
                                  BAUD_2400 | BAUD_4800 | BAUD_7200 | BAUD_9600 | BAUD_14400 | BAUD_19200 | BAUD_38400 |
                                  BAUD_56K | BAUD_128K | BAUD_115200 | BAUD_57600 | BAUD_USER;
    pProperties->wSettableData = DATABITS_5 | DATABITS_6 | DATABITS_7 | DATABITS_8;
    pProperties->wSettableStopParity =
        STOPBITS_10 | STOPBITS_20 | PARITY_NONE | PARITY_ODD | PARITY_EVEN | PARITY_MARK | PARITY_SPACE;
    // Pins the mask that clients see: bits 0 to 18 without bit 2 (134.5 baud) give 0x7FFFB, and
    // BAUD_USER adds 0x10000000. The list repeats the one assigned above, so a change of rates
    // must be made in both places and in the constant.
    static_assert((BAUD_075 | BAUD_110 | BAUD_150 | BAUD_300 | BAUD_600 | BAUD_1200 | BAUD_1800 | BAUD_2400 |
                   BAUD_4800 | BAUD_7200 | BAUD_9600 | BAUD_14400 | BAUD_19200 | BAUD_38400 | BAUD_56K | BAUD_128K |
                   BAUD_115200 | BAUD_57600 | BAUD_USER) == 0x1007FFFB);
}
