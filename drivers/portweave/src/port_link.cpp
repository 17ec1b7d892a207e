// The Bluetooth link of one port: connect and disconnect, the reader
// thread, and the Btv messages for data, modem lines and settings.
#include "port_link.h"

#include <algorithm>
#include <new>

#include "btv_proxy.h"
#include "link_registry.h"
#include "serial_port.h"

namespace {

constexpr DWORD kRetryWindowMs = 50;    // a connect this soon after a failed one is refused
constexpr int kReaderStartChecks = 50;  // a send waits this many 20 ms steps for the reader
constexpr DWORD kReaderStartStepMs = 20;
constexpr DWORD kSendFailurePauseMs = 30;

// Whether the stack runs: its "QuorlStackGone" event exists and is not set.
// TRUE when the event cannot be made at all (the test is skipped then).
BOOL StackRunning() {
    HANDLE hGone = CreateEventW(nullptr, FALSE, FALSE, TEXT("QuorlStackGone"));
    if (hGone == nullptr) return TRUE;
    BOOL fRunning = GetLastError() == ERROR_ALREADY_EXISTS && WaitForSingleObject(hGone, 0) == WAIT_TIMEOUT;
    CloseHandle(hGone);
    return fRunning;
}

}  // namespace

PortLink* PortLink::Create(LPCWSTR pszActiveKey, SerialPort* pPort) {
    if (pszActiveKey == nullptr || pszActiveKey[0] == 0) return nullptr;
    PortLink* pLink = new (std::nothrow) PortLink;
    if (pLink == nullptr) return nullptr;
    pLink->pPort = pPort;
    pLink->hCancelEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (pLink->hCancelEvent == nullptr ||
        wcsncpy_s(pLink->szActiveKey, ARRAYSIZE(pLink->szActiveKey), pszActiveKey, _TRUNCATE) != 0) {
        delete pLink;
        return nullptr;
    }
    return pLink;
}

PortLink::~PortLink() {
    // A link still connected when it is freed is disconnected first, so
    // that no reader thread outlives it.
    if (pProxy != nullptr) Disconnect();
    if (hCancelEvent != nullptr) CloseHandle(hCancelEvent);
}

void PortLink::SetConnected(BOOL fNow) {
    const DWORD dwConnected = fNow ? 1 : 0;
    fConnected = dwConnected;
    if (pPort != nullptr) pPort->fConnected = dwConnected;
}

DWORD PortLink::Connect() {
    if (szActiveKey[0] == 0) return LINK_NO_ACTIVE_KEY;
    if (fFailureRecorded && GetTickCount() - dwLastFailureTick < kRetryWindowMs) {
        fFailureRecorded = FALSE;
        if (fNullModem) RestoreAsyncConnection();
        return LINK_RETRY_TOO_SOON;
    }
    if (!StackRunning()) return LINK_STACK_DOWN;

    if (CreateBtvProxy(&pProxy) != 0 || pProxy == nullptr) {
        pProxy = nullptr;
        return LINK_NO_PROXY;
    }
    DWORD dwResult = pProxy->Open(&dwBtvHandle);
    if (dwResult != 0) {
        delete pProxy;
        pProxy = nullptr;
        return dwResult;
    }
    ResetEvent(hCancelEvent);

    WCHAR szServiceKey[LINK_KEY_CHARS + 1];
    if (FindServiceKey(szActiveKey, szServiceKey, ARRAYSIZE(szServiceKey))) {
        ServiceSettings service{dwPurgeDelay, fNullModem};
        if (ReadServiceSettings(szServiceKey, &service)) {
            dwPurgeDelay = service.dwPurgeDelay;
            fNullModem = service.fNullModem;
        }
    }

    BtvMessage connect;
    DWORD cbKey = static_cast<DWORD>((wcslen(szActiveKey) + 1) * sizeof(WCHAR));
    if (connect.SetPayload(reinterpret_cast<const BYTE*>(szActiveKey), cbKey) != 0) {
        dwResult = LINK_MISSING_ARGUMENT;
    } else {
        connect.m_dwType = BTV_CONNECT;
        dwResult = pProxy->Send(dwBtvHandle, &connect);
    }
    if (dwResult == 0) {
        fUsableWithoutLink = connect.m_bFlag != 0;
        if (pPort != nullptr) pPort->fNeedsLink = fUsableWithoutLink ? 0 : 1;
        // Connected before the reader starts, so that a disconnect it reads
        // at once is not overwritten.
        SetConnected(TRUE);
        hReaderThread = CreateThread(nullptr, 0, LinkReaderThread, this, 0, nullptr);
        if (hReaderThread == nullptr) dwResult = LINK_NO_THREAD;
    }
    if (dwResult != 0) {
        // Closing the device handle also unregisters a Btv user that the
        // stack registered for it.
        pProxy->Close(dwBtvHandle);
        delete pProxy;
        pProxy = nullptr;
        dwLastFailureTick = GetTickCount();
        fFailureRecorded = TRUE;
        SetConnected(FALSE);
        return dwResult;
    }
    fFailureRecorded = FALSE;
    return 0;
}

DWORD PortLink::Disconnect() {
    {
        PwLockGuard guard(lock);
        bDtr = bRts = bDsr = bCts = bRi = bDcd = bBreak = 0;
        memset(abLinesSent, 0, sizeof abLinesSent);
    }
    if (pProxy == nullptr) return LINK_NO_PROXY;
    // The cancel event ends the reader's wait in the stack; the reader may
    // still be delivering data, so it is waited for to its end before
    // anything it uses goes away.
    SetEvent(hCancelEvent);
    if (hReaderThread != nullptr) {
        WaitForSingleObject(hReaderThread, INFINITE);
        CloseHandle(hReaderThread);
        hReaderThread = nullptr;
    }
    BtvMessage disconnect;
    disconnect.m_dwType = BTV_DISCONNECT;
    pProxy->Send(dwBtvHandle, &disconnect);
    pProxy->Close(dwBtvHandle);
    delete pProxy;
    pProxy = nullptr;
    if (fNullModem) RestoreAsyncConnection();
    SetConnected(FALSE);
    return 0;
}

DWORD PortLink::SendRecord(BtvMessage& message) {
    if (pProxy == nullptr) return LINK_NO_PROXY;
    return pProxy->Send(dwBtvHandle, &message);
}

DWORD PortLink::Send(const BYTE* pbData, DWORD cbData, DWORD* pcbSent) {
    if (pProxy == nullptr) return LINK_NO_PROXY;
    if (pbData == nullptr || pcbSent == nullptr) return LINK_MISSING_ARGUMENT;
    *pcbSent = 0;
    for (int i = 0; !fReaderRunning && i < kReaderStartChecks; ++i) Sleep(kReaderStartStepMs);
    if (!fReaderRunning) return LINK_READER_STOPPED;

    DWORD cbChunk = std::min<DWORD>(cbData, LINK_SEND_CHUNK);
    BtvMessage data;
    DWORD dwResult = data.SetPayload(pbData, cbChunk) == 0 ? 0 : LINK_MISSING_ARGUMENT;
    {
        PwLockGuard guard(lock);
        dwPendingWork |= LINK_PENDING_SEND_DONE;
    }
    if (dwResult == 0) dwResult = SendRecord(data);
    if (dwResult == 0) {
        // The stack's count of accepted bytes never exceeds what was offered.
        *pcbSent = std::min(data.m_dwAux, cbChunk);
    } else {
        SetLastError(ERROR_NOT_READY);
        Sleep(kSendFailurePauseMs);
    }
    if (pPort != nullptr) SerialReceiveProcessing(pPort);
    return dwResult;
}

DWORD PortLink::ReadStaged(BYTE* pbBuffer, DWORD* pcbCount, DWORD* pcbRemaining) {
    if (pbBuffer == nullptr || pcbCount == nullptr || pcbRemaining == nullptr) return LINK_MISSING_ARGUMENT;
    if (!fReaderRunning) {
        *pcbCount = 0;
        *pcbRemaining = 0;
        return LINK_READER_STOPPED;
    }
    PwLockGuard guard(lock);
    DWORD cb = std::min<DWORD>(*pcbCount, cbStaged);
    memcpy(pbBuffer, abStaging, cb);
    memmove(abStaging, abStaging + cb, cbStaged - cb);
    cbStaged = static_cast<WORD>(cbStaged - cb);
    if (cbStaged != 0) dwPendingWork |= LINK_PENDING_STAGED;
    *pcbCount = cb;
    *pcbRemaining = cbStaged;
    return 0;
}

DWORD PortLink::Purge(DWORD dwFlags) {
    if (pProxy == nullptr) return LINK_NO_PROXY;
    if (dwFlags & (PURGE_RXCLEAR | PURGE_RXABORT)) {
        PwLockGuard guard(lock);
        dwPendingWork |= LINK_PENDING_PURGING;
        cbStaged = 0;
        Sleep(dwPurgeDelay);
        dwPendingWork &= ~static_cast<DWORD>(LINK_PENDING_PURGING);
    }
    return 0;
}

DWORD PortLink::SendModemLines() {
    if (pProxy == nullptr) return LINK_NO_PROXY;
    PwLockGuard guard(lock);
    BYTE abLines[BTV_LINE_COUNT];
    abLines[BTV_LINE_DTR] = bDtr;
    abLines[BTV_LINE_DSR] = bDsr;
    abLines[BTV_LINE_RTS] = bRts;
    abLines[BTV_LINE_CTS] = bCts;
    abLines[BTV_LINE_RI] = bRi;
    abLines[BTV_LINE_DCD] = bDcd;
    if (memcmp(abLines, abLinesSent, sizeof abLines) == 0) return 0;
    memcpy(abLinesSent, abLines, sizeof abLines);
    BtvMessage lines;
    lines.m_dwType = BTV_MODEM_LINES;
    memcpy(lines.m_abLines, abLines, sizeof abLines);
    return SendRecord(lines);
}

DWORD PortLink::SendSettings(const DCB* pDcb) {
    if (pDcb == nullptr) return LINK_MISSING_ARGUMENT;
    PwLockGuard guard(lock);
    // Kept even while disconnected: a port's first open applies its defaults
    // before it connects, and they, not the last session's, rule flow control.
    settings = *pDcb;
    if (pProxy == nullptr) return LINK_NO_PROXY;
    BtvMessage message;
    message.m_dwType = BTV_PORT_SETTINGS;
    message.m_Settings = *pDcb;
    return SendRecord(message);
}

// ---- Reader thread ---------------------------------------------------------------------
void PortLink::OnRemoteDisconnect() {
    if (!fOpened) return;
    SetConnected(FALSE);
    {
        PwLockGuard guard(lock);
        bDcd = bCts = bDsr = bRi = 0;
    }
    if (pPort == nullptr) return;
    SerialSignalEvents(pPort, EV_CTS | EV_DSR | EV_RLSD);
    SerialWakeCallers(pPort);
}

void PortLink::OnRemoteLines(const BYTE* pbLines) {
    struct LineEvent {
        BYTE PortLink::*pLine;
        int iOffset;
        DWORD dwEvent;
    };
    static constexpr LineEvent kLines[] = {
        {&PortLink::bRi, BTV_LINE_RI, EV_RING},
        {&PortLink::bDcd, BTV_LINE_DCD, EV_RLSD},
        {&PortLink::bDsr, BTV_LINE_DSR, EV_DSR},
        {&PortLink::bCts, BTV_LINE_CTS, EV_CTS},
    };
    DWORD dwEvents = 0;
    {
        PwLockGuard guard(lock);
        for (const LineEvent& line : kLines) {
            // A null-modem port holds DCD on while it is open.
            if (line.pLine == &PortLink::bDcd && fNullModem && fOpened) continue;
            BYTE bNew = pbLines[line.iOffset] != 0 ? 1 : 0;
            if (this->*line.pLine == bNew) continue;
            this->*line.pLine = bNew;
            dwEvents |= line.dwEvent;
        }
    }
    if (dwEvents != 0 && pPort != nullptr) SerialSignalEvents(pPort, dwEvents);
}

// Received data goes to the serial layer in staging-sized pieces, so a
// message larger than the staging area arrives whole.
void PortLink::StageAndDeliver(const BYTE* pb, DWORD cb) {
    do {
        DWORD cbPiece = std::min<DWORD>(cb, LINK_STAGING_BYTES);
        {
            PwLockGuard guard(lock);
            if (cbPiece != 0) memcpy(abStaging, pb, cbPiece);
            cbStaged = static_cast<WORD>(cbPiece);
            dwPendingWork |= LINK_PENDING_STAGED;
        }
        if (pPort != nullptr) SerialReceiveProcessing(pPort);
        pb += cbPiece;
        cb -= cbPiece;
    } while (cb != 0);
}

void PortLink::HandleMessage(BtvMessage& message) {
    switch (message.m_dwType) {
        case BTV_DISCONNECT:
            OnRemoteDisconnect();
            break;
        case BTV_MODEM_LINES:
            OnRemoteLines(message.m_abLines);
            break;
        case BTV_DATA:
            StageAndDeliver(message.m_pbPayload, message.m_pbPayload != nullptr ? message.m_cbPayload : 0);
            break;
        case BTV_PORT_SETTINGS: {
            PwLockGuard guard(lock);
            settings = message.m_Settings;
            break;
        }
        default:
            break;
    }
}

DWORD WINAPI PortLink::LinkReaderThread(LPVOID pvLink) {
    PortLink* pLink = static_cast<PortLink*>(pvLink);
    InterlockedExchange(&pLink->fReaderRunning, 1);
    while (pLink->pProxy->Wait(pLink->dwBtvHandle, pLink->hCancelEvent, INFINITE) == 0) {
        if (WaitForSingleObject(pLink->hCancelEvent, 0) == WAIT_OBJECT_0) break;
        DWORD dwType = 0;
        BtvMessage* pMessage = nullptr;
        pLink->pProxy->Receive(pLink->dwBtvHandle, &dwType, &pMessage);
        if (pMessage == nullptr) continue;
        pLink->HandleMessage(*pMessage);
        delete pMessage;
    }
    InterlockedExchange(&pLink->fReaderRunning, 0);
    // A wait that failed on its own (the stack stopped) ends the connection
    // as the remote's disconnect does, so blocked callers do not wait on a
    // link that can no longer carry anything.
    if (WaitForSingleObject(pLink->hCancelEvent, 0) != WAIT_OBJECT_0) pLink->OnRemoteDisconnect();
    return 0;
}
