// The Bluetooth link: one per port. It carries the port's bytes, modem
// lines and settings as Btv messages through the Btv proxy, connects at the
// port's first open with write access, and runs a reader thread while
// connected that stages received data for the serial layer.
#pragma once

#include <windows.h>

#include <atomic>

#include "btv_interface.h"
#include "pw_lock.h"

struct SerialPort;

// Result codes.
#define LINK_NO_PROXY 9401   // making a proxy failed, or the link is not connected
#define LINK_NO_THREAD 9402  // starting the reader thread failed
#define LINK_MISSING_ARGUMENT 9404
#define LINK_NO_ACTIVE_KEY 9407
#define LINK_STACK_DOWN 9409      // the stack is not running
#define LINK_RETRY_TOO_SOON 9410  // connect within 50 ms of a failed one
#define LINK_READER_STOPPED 9411  // the reader thread is not running

// Pending-work bits.
#define LINK_PENDING_SEND_DONE 0x01
#define LINK_PENDING_STAGED 0x02
#define LINK_PENDING_PURGING 0x04

#define LINK_STAGING_BYTES 3000  // received data waiting for the serial layer
#define LINK_SEND_CHUNK 2876     // data bytes per BTV_DATA sent
#define LINK_KEY_CHARS 260

struct PortLink {
    std::atomic<DWORD> fOpened{0};  // read by the reader thread
    COMMPROP properties{};
    SerialPort* pPort = nullptr;
    DWORD fCtsHold = 0;  // reported in COMSTAT; stay 0
    DWORD fDsrHold = 0;
    COMSTAT status{};
    std::atomic<DWORD> fConnected{0};  // cleared by the reader thread
    DWORD dwPurgeDelay = 0;            // milliseconds slept on a receive purge
    IBtv* pProxy = nullptr;
    DWORD dwBtvHandle = 0;
    HANDLE hReaderThread = nullptr;
    HANDLE hCancelEvent = nullptr;  // manual-reset: stops the reader
    // Local DTR, RTS and break; DSR, CTS, RI and DCD as the remote side last
    // reported (DCD held on for a null-modem port while open).
    BYTE bDtr = 0, bRts = 0, bDsr = 0, bCts = 0, bRi = 0, bDcd = 0, bBreak = 0;
    BYTE fNullModem = 0;
    BYTE fUsableWithoutLink = 0;  // the flag byte of the BTV_CONNECT reply
    BYTE abStaging[LINK_STAGING_BYTES];
    WORD cbStaged = 0;
    PwLock lock;  // guards what the reader thread and callers share
    DWORD dwPendingWork = 0;
    WCHAR szActiveKey[LINK_KEY_CHARS] = {};
    DCB settings{};  // last sent or last received
    DWORD dwLastFailureTick = 0;
    BOOL fFailureRecorded = FALSE;
    volatile LONG fReaderRunning = 0;
    BYTE abLinesSent[BTV_LINE_COUNT] = {};

    // A link for the port with its active key path; none without a path or memory.
    static PortLink* Create(LPCWSTR pszActiveKey, SerialPort* pPort);
    ~PortLink();

    DWORD Connect();
    DWORD Disconnect();
    DWORD Send(const BYTE* pbData, DWORD cbData, DWORD* pcbSent);
    DWORD ReadStaged(BYTE* pbBuffer, DWORD* pcbCount, DWORD* pcbRemaining);
    DWORD Purge(DWORD dwFlags);
    DWORD SendModemLines();
    DWORD SendSettings(const DCB* pDcb);

    // Connected now, or allowed to carry data without a link.
    BOOL Usable() const { return fConnected.load() || fUsableWithoutLink; }

private:
    PortLink() = default;
    DWORD SendRecord(BtvMessage& message);
    void HandleMessage(BtvMessage& message);
    void StageAndDeliver(const BYTE* pb, DWORD cb);
    void OnRemoteDisconnect();
    void OnRemoteLines(const BYTE* pbLines);
    void SetConnected(BOOL fConnected);
    static DWORD WINAPI LinkReaderThread(LPVOID pvLink);
};

// Writes the platform's default connection into the current one (for
// null-modem ports, whose connection the link took over).
void RestoreAsyncConnection();
