// The serial port layer: opens and their access rules, the receive path
// into the ring, reads and writes with the platform's time-out rules, flow
// control and comm events.
//
// Wake-ups use SetEvent on auto-reset events rather than PulseEvent: a wake
// that arrives between a caller's check and its wait stays set until the
// caller takes it, and every waiting loop re-checks its state after a wake.
#include "serial_port.h"

#include <algorithm>
#include <new>

namespace {

// Bytes dropped at a time when received data finds the ring full.
constexpr DWORD kDropChunk = 128;
// Wait step of a write while transmission is held or the link took nothing.
constexpr DWORD kHeldStepMs = 10;
// Wait of a write without a total time-out between tries.
constexpr DWORD kWriteRetryMs = 1000;
// COM_Close lets a busy open finish for at most this many rounds of 100 ms.
constexpr int kCloseRounds = 20;
constexpr DWORD kCloseRoundMs = 100;
// COM_Deinit waits at most this many rounds of 100 ms for the last close.
constexpr int kDeinitRounds = 70;

DCB SettingsSnapshot(SerialPort* pPort) {
    PwLockGuard guard(pPort->ringLock);
    return pPort->settings;
}

COMMTIMEOUTS TimeoutsSnapshot(SerialPort* pPort) {
    PwLockGuard guard(pPort->ringLock);
    return pPort->timeouts;
}

void SetDefaultSettings(SerialPort* pPort) {
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = CBR_9600;
    dcb.fBinary = 1;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.XonLim = 512;
    dcb.XoffLim = 128;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.XonChar = 17;
    dcb.XoffChar = 19;
    dcb.ErrorChar = 13;
    dcb.EofChar = 13;
    dcb.EvtChar = 13;
    {
        PwLockGuard guard(pPort->ringLock);
        pPort->settings = dcb;
    }
    pPort->dwState.fetch_and(~static_cast<DWORD>(PORT_TX_HELD | PORT_XOFF_SENT | PORT_DTR_LOWERED | PORT_RTS_LOWERED));
}

// ---- The list of opens (under the open-list lock) -----------------------------------
void LinkIntoList(SerialPort* pPort, SerialOpen* pOpen) {
    if (pPort->pOpens == nullptr) {
        pOpen->pNext = pOpen->pPrev = pOpen;
        pPort->pOpens = pOpen;
        return;
    }
    SerialOpen* pLast = pPort->pOpens->pPrev;
    pOpen->pNext = pPort->pOpens;
    pOpen->pPrev = pLast;
    pLast->pNext = pOpen;
    pPort->pOpens->pPrev = pOpen;
}

void UnlinkFromList(SerialPort* pPort, SerialOpen* pOpen) {
    if (pOpen->pNext == nullptr) return;  // not listed
    if (pOpen->pNext == pOpen) {
        pPort->pOpens = nullptr;
    } else {
        pOpen->pPrev->pNext = pOpen->pNext;
        pOpen->pNext->pPrev = pOpen->pPrev;
        if (pPort->pOpens == pOpen) pPort->pOpens = pOpen->pNext;
    }
    pOpen->pNext = pOpen->pPrev = nullptr;
}

template <typename Fn>
void ForEachOpen(SerialPort* pPort, Fn fn) {
    SerialOpen* pFirst = pPort->pOpens;
    if (pFirst == nullptr) return;
    SerialOpen* pOpen = pFirst;
    do {
        fn(pOpen);
        pOpen = pOpen->pNext;
    } while (pOpen != pFirst);
}

void RecomputeEventUnion(SerialPort* pPort) {
    DWORD dwUnion = 0;
    ForEachOpen(pPort, [&](SerialOpen* pOpen) { dwUnion |= pOpen->dwWaitMask.load(); });
    pPort->dwEventUnion = dwUnion;
}

// Forgets an open that never counted as opened: unlisted, freed.
void DiscardOpen(SerialPort* pPort, SerialOpen* pOpen) {
    {
        PwLockGuard guard(pPort->openListLock);
        if (pPort->pAccessOpen == pOpen) pPort->pAccessOpen = nullptr;
        UnlinkFromList(pPort, pOpen);
    }
    SerialOpenRelease(pOpen);
}

// The access open with a reference, or none.
SerialOpen* AcquireAccessOpen(SerialPort* pPort) {
    PwLockGuard guard(pPort->openListLock);
    SerialOpen* pOpen = pPort->pAccessOpen;
    if (pOpen != nullptr) SerialOpenAddRef(pOpen);
    return pOpen;
}

// Ends the calls that an open has in progress: waits, and for the access
// open its read and write.
void AbortOpen(SerialOpen* pOpen) {
    SerialPort* pPort = pOpen->pPort;
    pOpen->fClosing = TRUE;
    pOpen->fWaitAborted = TRUE;
    SetEvent(pOpen->hEvent);
    BOOL fAccess;
    {
        PwLockGuard guard(pPort->openListLock);
        fAccess = pPort->pAccessOpen == pOpen;
    }
    if (fAccess) SerialWakeCallers(pPort);
}

void FreeRing(SerialPort* pPort) {
    PwLockGuard receive(pPort->receiveLock);
    PwLockGuard ring(pPort->ringLock);
    pPort->ring.Free();
}

// ---- Receive path ---------------------------------------------------------------------
// Removes XonChar and XoffChar from received bytes; they hold and release
// transmission. Returns the bytes kept.
DWORD StripFlowChars(SerialPort* pPort, BYTE* pb, DWORD cb, const DCB& dcb) {
    DWORD cbKept = 0;
    for (DWORD i = 0; i < cb; ++i) {
        BYTE b = pb[i];
        if (b == static_cast<BYTE>(dcb.XoffChar)) {
            pPort->dwState.fetch_or(PORT_TX_HELD);
        } else if (b == static_cast<BYTE>(dcb.XonChar)) {
            pPort->dwState.fetch_and(~static_cast<DWORD>(PORT_TX_HELD));
        } else {
            pb[cbKept++] = b;
        }
    }
    return cbKept;
}

// After a chunk landed: the handshake lines go down when the ring is more
// than three quarters full, and XOFF goes out when XoffLim or less is free.
void ThrottleInput(SerialPort* pPort, const DCB& dcb) {
    BOOL fHigh, fXoff;
    {
        PwLockGuard guard(pPort->ringLock);
        fHigh = pPort->ring.AboveThreeQuarters();
        fXoff = pPort->ring.FreeBytes() <= dcb.XoffLim;
    }
    const LinkFunctionTable* pTable = pPort->pTable;
    if (fHigh) {
        if (dcb.fDtrControl == DTR_CONTROL_HANDSHAKE && !(pPort->dwState.fetch_or(PORT_DTR_LOWERED) & PORT_DTR_LOWERED))
            pTable->ClearDtr(pPort->pLink);
        if (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE && !(pPort->dwState.fetch_or(PORT_RTS_LOWERED) & PORT_RTS_LOWERED))
            pTable->ClearRts(pPort->pLink);
    }
    if (dcb.fInX && fXoff) {
        // The bits go first: sending re-enters the receive path.
        DWORD dwBits = PORT_XOFF_SENT | (dcb.fTXContinueOnXoff ? 0 : PORT_TX_HELD);
        if (!(pPort->dwState.fetch_or(dwBits) & PORT_XOFF_SENT))
            pTable->TransmitChar(pPort->pLink, static_cast<BYTE>(dcb.XoffChar));
    }
}

// Moves one chunk of staged data into the ring (or drops it when the ring
// is full). TRUE when bytes reached the ring.
BOOL ReceiveChunk(SerialPort* pPort) {
    const LinkFunctionTable* pTable = pPort->pTable;
    DCB dcb = SettingsSnapshot(pPort);
    DWORD cbRoom;
    BYTE* pbTarget;
    {
        PwLockGuard guard(pPort->ringLock);
        cbRoom = pPort->ring.ContiguousRoom();
        pbTarget = cbRoom != 0 ? pPort->ring.WritePointer() : nullptr;
    }
    if (cbRoom == 0) {
        BYTE abScratch[kDropChunk];
        DWORD cb = sizeof abScratch;
        pTable->Receive(pPort->pLink, abScratch, &cb);
        return FALSE;
    }
    // The bytes past the write index are free space, which no reader
    // touches; this path alone writes there (the receive lock).
    DWORD cb = cbRoom;
    if (pTable->Receive(pPort->pLink, pbTarget, &cb) < 0) return FALSE;
    cb = std::min(cb, cbRoom);
    if (pPort->dwState.load() & PORT_XONXOFF) cb = StripFlowChars(pPort, pbTarget, cb, dcb);
    if (cb != 0) {
        PwLockGuard guard(pPort->ringLock);
        pPort->ring.CommitWrite(cb);
    }
    ThrottleInput(pPort, dcb);
    return cb != 0;
}

// ---- Read time-outs ---------------------------------------------------------------------
// Total time-out of a read or write of cb bytes; 0 means none. Saturates
// below INFINITE so that a long total stays finite.
DWORD TotalTimeout(DWORD dwMultiplier, DWORD dwConstant, DWORD cb) {
    ULONGLONG total = static_cast<ULONGLONG>(dwConstant) + static_cast<ULONGLONG>(cb) * dwMultiplier;
    return static_cast<DWORD>(std::min<ULONGLONG>(total, MAXDWORD - 1));
}

// The next wait of a read that found the ring empty, by the platform's
// COMMTIMEOUTS rules. FALSE: the read ends now.
BOOL NextReadWait(const COMMTIMEOUTS& to, DWORD dwTotal, DWORD cbRead, DWORD dwWaited, DWORD* pdwWait) {
    DWORD dwInterval = to.ReadIntervalTimeout;
    if (dwInterval == MAXDWORD) {
        if (cbRead != 0 && to.ReadTotalTimeoutMultiplier == MAXDWORD) return FALSE;
        if (dwTotal == 0 || dwWaited >= dwTotal) return FALSE;
        *pdwWait = dwTotal - dwWaited;
        return TRUE;
    }
    if (dwInterval != 0 && dwTotal == 0) {
        *pdwWait = cbRead != 0 ? dwInterval : INFINITE;
        return TRUE;
    }
    if (dwTotal == 0) {
        *pdwWait = INFINITE;
        return TRUE;
    }
    if (dwWaited >= dwTotal) return FALSE;
    *pdwWait = dwTotal - dwWaited;
    if (cbRead != 0 && dwInterval != 0) *pdwWait = std::min(*pdwWait, dwInterval);
    return TRUE;
}

// Copies what the ring holds contiguously, up to cbWanted bytes.
DWORD TakeFromRing(SerialPort* pPort, BYTE* pbBuffer, DWORD cbWanted) {
    PwLockGuard guard(pPort->ringLock);
    DWORD cb = std::min(pPort->ring.ContiguousData(), cbWanted);
    if (cb != 0) {
        memcpy(pbBuffer, pPort->ring.ReadPointer(), cb);
        pPort->ring.CommitRead(cb);
    }
    return cb;
}

constexpr DWORD kFailed = static_cast<DWORD>(-1);

DWORD Fail(DWORD dwError) {
    SetLastError(dwError);
    return kFailed;
}

// A write that the port or its link ends still ends: EV_TXEMPTY tells a
// WaitCommEvent on another thread that no output is pending any more.
DWORD FailWrite(SerialPort* pPort, DWORD dwError) {
    SerialSignalEvents(pPort, EV_TXEMPTY);
    return Fail(dwError);
}

}  // namespace

// ---- Opens ---------------------------------------------------------------------------------
void SerialOpenAddRef(SerialOpen* pOpen) { pOpen->cRefs.fetch_add(1); }

void SerialOpenRelease(SerialOpen* pOpen) {
    if (pOpen->cRefs.fetch_sub(1) != 1) return;
    if (pOpen->hEvent != nullptr) CloseHandle(pOpen->hEvent);
    delete pOpen;
}

SerialPort* SerialInit(LPCWSTR pszActiveKey, const LinkFunctionTable* pTable) {
    SerialPort* pPort = new (std::nothrow) SerialPort;
    if (pPort == nullptr) return nullptr;
    pPort->pTable = pTable;
    pPort->hReadEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    pPort->hWriteEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (pPort->hReadEvent == nullptr || pPort->hWriteEvent == nullptr) {
        SerialDeinit(pPort);
        return nullptr;
    }
    pPort->timeouts.ReadIntervalTimeout = PORT_READ_INTERVAL_DEFAULT;
    pPort->timeouts.ReadTotalTimeoutMultiplier = PORT_READ_MULTIPLIER_DEFAULT;
    pPort->timeouts.ReadTotalTimeoutConstant = PORT_READ_CONSTANT_DEFAULT;
    pPort->pLink = pTable->Init(pszActiveKey, pPort);
    if (pPort->pLink == nullptr) {
        SerialDeinit(pPort);
        return nullptr;
    }
    return pPort;
}

void SerialPreDeinit(SerialPort* pPort) {
    if (pPort == nullptr) return;
    PwLockGuard guard(pPort->openListLock);
    ForEachOpen(pPort, AbortOpen);
    SerialWakeCallers(pPort);
}

BOOL SerialDeinit(SerialPort* pPort) {
    if (pPort == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    for (int i = 0; i < kDeinitRounds; ++i) {
        {
            PwLockGuard guard(pPort->ringLock);
            if (!pPort->ring.Exists()) break;
        }
        Sleep(kCloseRoundMs);
    }
    for (;;) {
        SerialOpen* pOpen;
        {
            PwLockGuard guard(pPort->openListLock);
            pOpen = pPort->pOpens;
        }
        if (pOpen == nullptr) break;
        if (!SerialClose(pOpen)) DiscardOpen(pPort, pOpen);
    }
    if (pPort->pLink != nullptr) pPort->pTable->Deinit(pPort->pLink);
    if (pPort->hReadEvent != nullptr) CloseHandle(pPort->hReadEvent);
    if (pPort->hWriteEvent != nullptr) CloseHandle(pPort->hWriteEvent);
    delete pPort;
    return TRUE;
}

SerialOpen* SerialOpenPort(SerialPort* pPort, DWORD dwAccess, DWORD dwShare) {
    if (pPort == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    PwLockGuard serialise(pPort->openCloseLock);
    const BOOL fAccess = (dwAccess & (GENERIC_READ | GENERIC_WRITE)) != 0;
    {
        PwLockGuard guard(pPort->openListLock);
        if (fAccess && pPort->pAccessOpen != nullptr) {
            SetLastError(ERROR_INVALID_ACCESS);
            return nullptr;
        }
    }
    SerialOpen* pOpen = new (std::nothrow) SerialOpen;
    if (pOpen == nullptr) {
        SetLastError(ERROR_OUTOFMEMORY);
        return nullptr;
    }
    pOpen->pPort = pPort;
    pOpen->dwAccess = dwAccess;
    pOpen->dwShare = dwShare;
    pOpen->hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (pOpen->hEvent == nullptr) {
        SerialOpenRelease(pOpen);
        return nullptr;
    }
    // Stale wakes go only while no call can be waiting: a later open must
    // not take a wake from a read or write in progress.
    if (pPort->cOpens.load() == 0) {
        ResetEvent(pPort->hReadEvent);
        ResetEvent(pPort->hWriteEvent);
    }
    {
        PwLockGuard guard(pPort->openListLock);
        if (fAccess) pPort->pAccessOpen = pOpen;
        LinkIntoList(pPort, pOpen);
    }

    if (pPort->cOpens.load() == 0) {
        const LinkFunctionTable* pTable = pPort->pTable;
        SetDefaultSettings(pPort);
        SerialApplySettings(pPort, FALSE);
        COMMTIMEOUTS timeouts = TimeoutsSnapshot(pPort);
        pTable->SetTimeouts(pPort->pLink, &timeouts);
        BOOL fRing;
        {
            PwLockGuard receive(pPort->receiveLock);
            PwLockGuard ring(pPort->ringLock);
            fRing = pPort->ring.Allocate();
        }
        if (!fRing) {
            DiscardOpen(pPort, pOpen);
            SetLastError(ERROR_OUTOFMEMORY);
            return nullptr;
        }
        // The link connects only for a first open that may write.
        if ((dwAccess & GENERIC_WRITE) && !pTable->Open(pPort->pLink)) {
            FreeRing(pPort);
            DiscardOpen(pPort, pOpen);
            SetLastError(ERROR_OPEN_FAILED);
            return nullptr;
        }
        pTable->Purge(pPort->pLink, PURGE_RXCLEAR);
        PwLockGuard receive(pPort->receiveLock);
        PwLockGuard ring(pPort->ringLock);
        pPort->ring.Clear();
    }
    pPort->cOpens.fetch_add(1);
    return pOpen;
}

void SerialPreClose(SerialOpen* pOpen) {
    if (pOpen != nullptr) AbortOpen(pOpen);
}

BOOL SerialClose(SerialOpen* pOpen) {
    if (pOpen == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    SerialPort* pPort = pOpen->pPort;
    PwLockGuard serialise(pPort->openCloseLock);
    if (pPort->cOpens.load() == 0 || pOpen->pNext == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    LONG cRemaining = pPort->cOpens.fetch_sub(1) - 1;
    // Calls still running on this open end now; the record itself stays
    // until the last of them lets go of it.
    for (int round = 0; pOpen->Busy() && round < kCloseRounds; ++round) {
        pOpen->dwWaitMask = 0;
        AbortOpen(pOpen);
        Sleep(kCloseRoundMs);
    }
    if (cRemaining == 0) pPort->pTable->Close(pPort->pLink);
    {
        PwLockGuard guard(pPort->openListLock);
        if (pPort->pAccessOpen == pOpen) pPort->pAccessOpen = nullptr;
        UnlinkFromList(pPort, pOpen);
        RecomputeEventUnion(pPort);
    }
    if (cRemaining == 0) FreeRing(pPort);
    SerialOpenRelease(pOpen);
    return TRUE;
}

// ---- Reads and writes -----------------------------------------------------------------------
DWORD SerialRead(SerialOpen* pOpen, BYTE* pbBuffer, DWORD cbBuffer) {
    SerialPort* pPort = pOpen->pPort;
    if (pPort->cOpens.load() == 0) return Fail(ERROR_INVALID_HANDLE);
    if ((pOpen->dwAccess & (GENERIC_READ | GENERIC_WRITE)) != (GENERIC_READ | GENERIC_WRITE))
        return Fail(ERROR_INVALID_ACCESS);
    if (pPort->LinkDown()) return Fail(ERROR_NOT_READY);
    if (pbBuffer == nullptr && cbBuffer != 0) return Fail(ERROR_INVALID_PARAMETER);

    SerialOpenUse use(pOpen);
    PwLockGuard serialise(pPort->readLock);
    pPort->dwState.fetch_and(~static_cast<DWORD>(PORT_READ_ABORTED));
    const COMMTIMEOUTS to = TimeoutsSnapshot(pPort);
    const DWORD dwTotal = to.ReadTotalTimeoutMultiplier == MAXDWORD
                              ? to.ReadTotalTimeoutConstant
                              : TotalTimeout(to.ReadTotalTimeoutMultiplier, to.ReadTotalTimeoutConstant, cbBuffer);
    DWORD cbRead = 0;
    DWORD dwWaited = 0;
    DWORD dwResult = 0;
    while (cbRead < cbBuffer) {
        DWORD cb = TakeFromRing(pPort, pbBuffer + cbRead, cbBuffer - cbRead);
        if (cb != 0) {
            cbRead += cb;
            continue;
        }
        DWORD dwWait = 0;
        if (!NextReadWait(to, dwTotal, cbRead, dwWaited, &dwWait)) break;
        if ((pPort->dwState.load() & PORT_READ_ABORTED) || pOpen->fClosing.load()) break;
        BOOL fLow;
        {
            PwLockGuard guard(pPort->ringLock);
            fLow = pPort->ring.BelowHalf();
        }
        if (fLow) SerialRaiseHandshakeLines(pPort);
        DWORD dwStart = GetTickCount();
        DWORD dwWake = WaitForSingleObject(pPort->hReadEvent, dwWait);
        dwWaited += GetTickCount() - dwStart;
        if (dwWake != WAIT_OBJECT_0) break;  // time-out
        if ((pPort->dwState.load() & PORT_READ_ABORTED) || pOpen->fClosing.load()) break;
        if (pPort->cOpens.load() == 0) {
            dwResult = Fail(ERROR_INVALID_HANDLE);
            break;
        }
        if (pPort->LinkDown()) {
            dwResult = Fail(ERROR_NOT_READY);
            break;
        }
    }
    SerialResumeInput(pPort);
    return dwResult == kFailed ? kFailed : cbRead;
}

DWORD SerialWrite(SerialOpen* pOpen, const BYTE* pbData, DWORD cbData) {
    SerialPort* pPort = pOpen->pPort;
    if (pPort->cOpens.load() == 0) return FailWrite(pPort, ERROR_INVALID_HANDLE);
    if (pPort->LinkDown()) return FailWrite(pPort, ERROR_NOT_READY);
    if (!(pOpen->dwAccess & GENERIC_WRITE)) return Fail(ERROR_INVALID_ACCESS);
    if (pbData == nullptr && cbData != 0) return Fail(ERROR_INVALID_PARAMETER);

    SerialOpenUse use(pOpen);
    const LinkFunctionTable* pTable = pPort->pTable;
    pPort->dwState.fetch_and(~static_cast<DWORD>(PORT_WRITE_ABORTED));
    ResetEvent(pPort->hWriteEvent);
    const BOOL fToggle = SettingsSnapshot(pPort).fRtsControl == RTS_CONTROL_TOGGLE;
    DWORD cbWritten = 0;
    DWORD dwResult = 0;
    {
        PwLockGuard serialise(pPort->writeLock);
        pPort->dwPendingWrite = cbData;
        const COMMTIMEOUTS to = TimeoutsSnapshot(pPort);
        const DWORD dwTotal = TotalTimeout(to.WriteTotalTimeoutMultiplier, to.WriteTotalTimeoutConstant, cbData);
        DWORD dwWaited = 0;
        while (pPort->cOpens.load() != 0 && cbWritten < cbData) {
            if (fToggle) pTable->SetRts(pPort->pLink);
            DWORD dwStep = 0;
            if (pPort->dwState.load() & PORT_TX_HELD) {
                dwStep = kHeldStepMs;
            } else {
                DWORD cbSent = 0;
                pTable->Send(pPort->pLink, pbData + cbWritten, cbData - cbWritten, &cbSent);
                cbSent = std::min(cbSent, cbData - cbWritten);
                cbWritten += cbSent;
                pPort->dwPendingWrite = cbData - cbWritten;
                // A link that took nothing is tried again a step later rather
                // than at once (its finished send has set the event already).
                if (cbSent == 0) {
                    dwStep = kHeldStepMs;
                    ResetEvent(pPort->hWriteEvent);
                }
            }
            if (cbWritten == cbData) break;
            if (dwTotal != 0 && dwWaited >= dwTotal) break;
            DWORD dwWait;
            if (dwStep != 0) {
                dwWait = dwTotal != 0 ? std::min(dwStep, dwTotal - dwWaited) : dwStep;
            } else {
                dwWait = dwTotal != 0 ? dwTotal - dwWaited : kWriteRetryMs;
            }
            DWORD dwStart = GetTickCount();
            DWORD dwWake = WaitForSingleObject(pPort->hWriteEvent, dwWait);
            dwWaited += GetTickCount() - dwStart;
            if (pPort->LinkDown()) {
                dwResult = Fail(ERROR_NOT_READY);
                break;
            }
            if ((pPort->dwState.load() & PORT_WRITE_ABORTED) || pOpen->fClosing.load()) break;
            if (pPort->cOpens.load() == 0) {
                dwResult = Fail(ERROR_INVALID_HANDLE);
                break;
            }
            if (dwWake == WAIT_TIMEOUT && dwStep == 0 && dwTotal != 0) break;
        }
        pPort->dwPendingWrite = 0;
    }
    SerialSignalEvents(pPort, EV_TXEMPTY);  // failed writes end too
    if (fToggle) pTable->ClearRts(pPort->pLink);
    return dwResult == kFailed ? kFailed : cbWritten;
}

// ---- Called by the link ------------------------------------------------------------------------
void SerialReceiveProcessing(SerialPort* pPort) {
    PwLockGuard serialise(pPort->receiveLock);
    const LinkFunctionTable* pTable = pPort->pTable;
    // The access open counts this run as a call in progress, when there is one.
    SerialOpen* pAccess = AcquireAccessOpen(pPort);
    BOOL fArrived = FALSE;
    for (;;) {
        DWORD dwWork = pTable->PendingWork(pPort->pLink);
        if (dwWork == 0) break;
        if (dwWork & LINK_WORK_DATA) fArrived |= ReceiveChunk(pPort);
        if (dwWork & LINK_WORK_SEND_DONE) {
            pTable->SendFinished(pPort->pLink);
            SetEvent(pPort->hWriteEvent);
        }
    }
    if (fArrived) {
        SerialSignalEvents(pPort, EV_RXCHAR);
        SetEvent(pPort->hReadEvent);
    }
    if (pAccess != nullptr) SerialOpenRelease(pAccess);
}

void SerialSignalEvents(SerialPort* pPort, DWORD dwEvents) {
    if (pPort->cOpens.load() == 0 || !(dwEvents & pPort->dwEventUnion.load())) return;
    PwLockGuard guard(pPort->openListLock);
    ForEachOpen(pPort, [dwEvents](SerialOpen* pOpen) {
        if (!(pOpen->dwWaitMask.load() & dwEvents)) return;
        pOpen->dwPendingEvents.fetch_or(dwEvents);
        SetEvent(pOpen->hEvent);
    });
}

void SerialWakeCallers(SerialPort* pPort) {
    SetEvent(pPort->hReadEvent);
    SetEvent(pPort->hWriteEvent);
}

// ---- Shared inside the layer
// ----------------------------------------------------------------------
BOOL SerialApplySettings(SerialPort* pPort, BOOL fLines) {
    const LinkFunctionTable* pTable = pPort->pTable;
    void* pLink = pPort->pLink;
    DCB dcb = SettingsSnapshot(pPort);
    if (!pTable->SetSettings(pLink, &dcb)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (fLines) {
        BOOL fHigh;
        {
            PwLockGuard guard(pPort->ringLock);
            fHigh = pPort->ring.AboveThreeQuarters();
        }
        switch (dcb.fDtrControl) {
            case DTR_CONTROL_DISABLE:
                pTable->ClearDtr(pLink);
                break;
            case DTR_CONTROL_ENABLE:
                pTable->SetDtr(pLink);
                break;
            case DTR_CONTROL_HANDSHAKE:
                if (pPort->dwState.fetch_and(~static_cast<DWORD>(PORT_DTR_LOWERED)) & PORT_DTR_LOWERED) {
                    pTable->SetDtr(pLink);
                } else if (fHigh) {
                    pPort->dwState.fetch_or(PORT_DTR_LOWERED);
                    pTable->ClearDtr(pLink);
                } else {
                    pTable->SetDtr(pLink);
                }
                break;
        }
        switch (dcb.fRtsControl) {
            case RTS_CONTROL_DISABLE:
                pTable->ClearRts(pLink);
                break;
            case RTS_CONTROL_ENABLE:
                pTable->SetRts(pLink);
                break;
            case RTS_CONTROL_HANDSHAKE:
                if ((pPort->dwState.load() & PORT_RTS_LOWERED) && fHigh) {
                    pTable->ClearRts(pLink);
                } else {
                    pPort->dwState.fetch_and(~static_cast<DWORD>(PORT_RTS_LOWERED));
                    pTable->SetRts(pLink);
                }
                break;
        }
    }
    if (dcb.fOutX || dcb.fInX) {
        pPort->dwState.fetch_or(PORT_XONXOFF);
    } else {
        // No XON can release a hold any more: output flows again.
        pPort->dwState.fetch_and(~static_cast<DWORD>(PORT_XONXOFF | PORT_TX_HELD));
    }
    return TRUE;
}

void SerialResumeInput(SerialPort* pPort) {
    DCB dcb = SettingsSnapshot(pPort);
    if (!dcb.fInX || !(pPort->dwState.load() & PORT_XOFF_SENT)) return;
    {
        PwLockGuard guard(pPort->ringLock);
        if (pPort->ring.FreeBytes() <= dcb.XoffLim) return;
    }
    DWORD dwBits = dcb.fTXContinueOnXoff ? PORT_XOFF_SENT : (PORT_XOFF_SENT | PORT_TX_HELD);
    if (pPort->dwState.fetch_and(~dwBits) & PORT_XOFF_SENT)
        pPort->pTable->TransmitChar(pPort->pLink, static_cast<BYTE>(dcb.XonChar));
}

void SerialRaiseHandshakeLines(SerialPort* pPort) {
    DWORD dwWas = pPort->dwState.fetch_and(~static_cast<DWORD>(PORT_RTS_LOWERED | PORT_DTR_LOWERED));
    if (dwWas & PORT_RTS_LOWERED) pPort->pTable->SetRts(pPort->pLink);
    if (dwWas & PORT_DTR_LOWERED) pPort->pTable->SetDtr(pPort->pLink);
}

void SerialSetWaitMask(SerialOpen* pOpen, DWORD dwMask) {
    SerialPort* pPort = pOpen->pPort;
    PwLockGuard guard(pPort->openListLock);
    pOpen->dwWaitMask = dwMask;
    pOpen->fWaitAborted = TRUE;
    SetEvent(pOpen->hEvent);
    RecomputeEventUnion(pPort);
}

DWORD SerialRingCount(SerialPort* pPort) {
    PwLockGuard guard(pPort->ringLock);
    return pPort->ring.Count();
}
