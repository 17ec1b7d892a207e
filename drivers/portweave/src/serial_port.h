// The serial port layer: the port record, one record per open, the receive
// ring, time-outs, flow control and comm events. Everything below it is
// reached through the link function table.
#pragma once

#include <windows.h>

#include <atomic>

#include "link_table.h"
#include "pw_lock.h"
#include "receive_ring.h"

// State flag bits.
#define PORT_XONXOFF 0x02  // the settings have fOutX or fInX
#define PORT_TX_HELD 0x04  // XOFF received, or XOFF sent without fTXContinueOnXoff
#define PORT_XOFF_SENT 0x08
#define PORT_DTR_LOWERED 0x10  // by the DTR handshake
#define PORT_RTS_LOWERED 0x20  // by the RTS handshake
#define PORT_READ_ABORTED 0x40
#define PORT_WRITE_ABORTED 0x80

// Default read time-outs, in milliseconds.
#define PORT_READ_INTERVAL_DEFAULT 250
#define PORT_READ_MULTIPLIER_DEFAULT 10
#define PORT_READ_CONSTANT_DEFAULT 100

struct SerialPort;

// One per COM_Open. Lives while the port lists it or a call still uses it:
// the list holds one reference and every call in progress holds another.
struct SerialOpen {
    SerialPort* pPort = nullptr;
    DWORD dwAccess = 0;
    DWORD dwShare = 0;
    std::atomic<LONG> cRefs{1};  // the list's reference + calls in progress
    HANDLE hEvent = nullptr;     // auto-reset: comm events and aborts
    std::atomic<DWORD> dwWaitMask{0};
    std::atomic<DWORD> dwPendingEvents{0};
    std::atomic<BOOL> fWaitAborted{FALSE};
    std::atomic<BOOL> fClosing{FALSE};  // the handle is being closed: blocked calls end
    SerialOpen* pNext = nullptr;        // circular list of the port's opens
    SerialOpen* pPrev = nullptr;

    BOOL HasReadWrite() const { return (dwAccess & (GENERIC_READ | GENERIC_WRITE)) != 0; }
    BOOL Busy() const { return cRefs.load() > 1; }
};

struct SerialPort {
    PwLock writeLock;  // held by a write for its whole length
    PwLock readLock;   // held by a read for its whole length
    const LinkFunctionTable* pTable = nullptr;
    void* pLink = nullptr;         // the link context
    HANDLE hReadEvent = nullptr;   // auto-reset: data arrived, read abort, link lost
    HANDLE hWriteEvent = nullptr;  // auto-reset: send finished, write abort, link lost
    std::atomic<DWORD> dwPendingWrite{0};
    DCB settings{};
    COMMTIMEOUTS timeouts{};
    std::atomic<LONG> cOpens{0};
    std::atomic<DWORD> dwState{0};
    std::atomic<DWORD> dwEventUnion{0};
    ReceiveRing ring;
    PwLock ringLock;               // guards the ring's indexes
    PwLock receiveLock;            // one receive processing run at a time (reader and writer threads)
    SerialOpen* pOpens = nullptr;  // circular list
    PwLock openListLock;           // guards the list and the access open
    PwLock openCloseLock;          // serialises COM_Open and COM_Close
    SerialOpen* pAccessOpen = nullptr;
    std::atomic<DWORD> fNeedsLink{0};  // the link said at connect that it needs a live connection
    std::atomic<DWORD> fConnected{0};

    BOOL LinkDown() const { return fNeedsLink.load() && !fConnected.load(); }
};

// ---- Entry points (the COM_ exports call these) ----------------------------------
SerialPort* SerialInit(LPCWSTR pszActiveKey, const LinkFunctionTable* pTable);
BOOL SerialDeinit(SerialPort* pPort);
void SerialPreDeinit(SerialPort* pPort);
SerialOpen* SerialOpenPort(SerialPort* pPort, DWORD dwAccess, DWORD dwShare);
void SerialPreClose(SerialOpen* pOpen);
BOOL SerialClose(SerialOpen* pOpen);
DWORD SerialRead(SerialOpen* pOpen, BYTE* pbBuffer, DWORD cbBuffer);
DWORD SerialWrite(SerialOpen* pOpen, const BYTE* pbData, DWORD cbData);
BOOL SerialIoControl(SerialOpen* pOpen, DWORD dwCode, const BYTE* pbIn, DWORD cbIn, BYTE* pbOut, DWORD cbOut,
                     DWORD* pcbReturned);

// ---- Called by the link ------------------------------------------------------------
// Moves staged data into the ring and finishes sends; runs on the link's
// reader thread and on a writer's thread.
void SerialReceiveProcessing(SerialPort* pPort);
// Hands comm events (EV_*) to every open whose wait mask meets them.
void SerialSignalEvents(SerialPort* pPort, DWORD dwEvents);
// Wakes a blocked read and write so that they see the link state.
void SerialWakeCallers(SerialPort* pPort);

// ---- Shared inside the layer -------------------------------------------------------
// Takes a reference on an open (a call in progress) and drops it.
void SerialOpenAddRef(SerialOpen* pOpen);
void SerialOpenRelease(SerialOpen* pOpen);
// Sends the settings to the link, then (with fLines) drives DTR and RTS by
// their control modes; keeps the XON/XOFF state bit. FALSE with
// ERROR_INVALID_PARAMETER when the link refuses the settings.
BOOL SerialApplySettings(SerialPort* pPort, BOOL fLines);
// Sends XonChar when XOFF was sent and the ring has more than XoffLim free.
void SerialResumeInput(SerialPort* pPort);
// Raises DTR or RTS where the handshake had lowered them.
void SerialRaiseHandshakeLines(SerialPort* pPort);
// Sets an open's wait mask; a wait in progress on the open ends with no event.
void SerialSetWaitMask(SerialOpen* pOpen, DWORD dwMask);
// Ring bytes waiting to be read.
DWORD SerialRingCount(SerialPort* pPort);

// A call in progress on an open, for its whole scope.
class SerialOpenUse {
public:
    explicit SerialOpenUse(SerialOpen* pOpen) : m_pOpen(pOpen) { SerialOpenAddRef(pOpen); }
    ~SerialOpenUse() { SerialOpenRelease(m_pOpen); }
    SerialOpenUse(const SerialOpenUse&) = delete;
    SerialOpenUse& operator=(const SerialOpenUse&) = delete;

private:
    SerialOpen* m_pOpen;
};
