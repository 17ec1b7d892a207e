/*
 * Runs a BCSP engine over a serial port with two threads. The pump thread steps the engine, writes
 * the bytes it produces to the port and feeds it the bytes received, while the other thread only
 * turns receive events into a signal for the pump. The engine reaches back through callbacks that
 * get the lock record as their user pointer. Callers open the port, start the threads and then
 * wait for the link. Stopping joins both threads before the engine is shut down, and only then may
 * the port and the events be closed.
 */
#include "win32_bcsp.h"

#include "lgx_client.h"
#include "port_settings.h"

namespace {

const DWORD kQueueSize = 1000;
// Milliseconds for a whole write whatever its length, because the per-byte multiplier is left at
// 0.
const DWORD kWriteTimeout = 1000;
const DWORD kLinkPoll = 50;

LPWSTR CopyText(LPCWSTR text) {
    size_t chars = wcslen(text) + 1;
    LPWSTR copy = static_cast<LPWSTR>(LocalAlloc(LPTR, chars * sizeof(WCHAR)));
    if (copy != NULL) memcpy(copy, text, chars * sizeof(WCHAR));
    return copy;
}

}  // namespace

// The receive, stop and abort events are manual-reset and stay set until someone resets them. The
// wake and kick events are auto-reset, so one wait uses them up.
Win32BCSP::Win32BCSP()
    : m_port(INVALID_HANDLE_VALUE),
      m_pumpThread(NULL),
      m_pumpThreadId(0),
      m_rxReady(CreateEventW(NULL, TRUE, FALSE, NULL)),
      m_wake(CreateEventW(NULL, FALSE, FALSE, NULL)),
      m_stopEvent(CreateEventW(NULL, TRUE, FALSE, NULL)),
      m_kick(CreateEventW(NULL, FALSE, FALSE, NULL)),
      m_engine(new _Uartlink),
      m_environment(*BcspDefaultEnvironment()),
      m_txBuffer(),
      m_txCount(0),
      m_rxBuffer(),
      m_rxCount(0),
      m_written(0),
      m_exited(0),
      m_stopFlag(0),
      m_portName(NULL),
      m_settings(NULL),
      m_eventThread(NULL),
      m_abortEvent(CreateEventW(NULL, TRUE, FALSE, NULL)),
      m_engineShutDown(FALSE),
      m_stopped(FALSE) {
    // The record is complete before the engine gets the environment below, since the callbacks
    // receive nothing but its address.
    InitializeCriticalSection(&m_lockRecord.lock);
    m_lockRecord.wake = m_wake;
    m_lockRecord.owner = this;
    BcspInit(m_engine);
    for (DWORD i = 0; i < kPacketCount; ++i) BcspAddPacket(m_engine, new BcspPacket());
    // Only these entries replace the defaults copied in the initializer list.
    m_environment.lock = EngineLock;
    m_environment.unlock = EngineUnlock;
    m_environment.wake = EngineWake;
    m_environment.linkFailure = EngineLinkFailure;
    m_environment.userData = &m_lockRecord;
    BcspSetEnvironment(m_engine, &m_environment);
}

// Safe to run after an earlier stop, because both calls are guarded by flags. The handles are
// closed after the threads have been joined, as the pump waits on four of these events and both
// threads use the port.
Win32BCSP::~Win32BCSP() {
    stop();
    shutDownEngine();
    if (m_port != INVALID_HANDLE_VALUE) {
        PurgeComm(m_port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
        CloseHandle(m_port);
    }
    HANDLE events[] = {m_rxReady, m_wake, m_stopEvent, m_kick, m_abortEvent};
    for (HANDLE e : events)
        if (e != NULL) CloseHandle(e);
    LocalFree(m_portName);
    LocalFree(m_settings);
    DeleteCriticalSection(&m_lockRecord.lock);
    delete m_engine;
}

void Win32BCSP::EngineLock(void* user) { EnterCriticalSection(&static_cast<LockRecord*>(user)->lock); }
void Win32BCSP::EngineUnlock(void* user) { LeaveCriticalSection(&static_cast<LockRecord*>(user)->lock); }
void Win32BCSP::EngineWake(void* user) { SetEvent(static_cast<LockRecord*>(user)->wake); }
void Win32BCSP::EngineLinkFailure(void* user) { static_cast<LockRecord*>(user)->owner->onLinkFailure(); }

void Win32BCSP::onLinkFailure() {}

// Works for one successful CreateFileW per object. If a later step fails, the handle stays in
// m_port until the destructor closes it, and another call returns FALSE.
BOOL Win32BCSP::openPort(LPCWSTR portName, LPCWSTR settings) {
    if (portName == NULL || m_port != INVALID_HANDLE_VALUE) return FALSE;
    LocalFree(m_portName);
    m_portName = CopyText(portName);
    if (settings != NULL && settings[0] != 0) {
        LocalFree(m_settings);
        m_settings = CopyText(settings);
    }
    m_port = CreateFileW(portName, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (m_port == INVALID_HANDLE_VALUE) return FALSE;
    if (!SetupComm(m_port, kQueueSize, kQueueSize)) return FALSE;
    return configurePort(m_settings);
}

BOOL Win32BCSP::configurePort(LPCWSTR settings) {
    BcspPortSettings parsed;
    ParsePortSettings(settings, &parsed);
    DCB dcb;
    memset(&dcb, 0, sizeof(dcb));
    dcb.DCBlength = sizeof(dcb);
    // Starts from the port's current state, so fields that ApplyPortSettings leaves alone keep
    // their values.
    if (!GetCommState(m_port, &dcb)) return FALSE;
    ApplyPortSettings(parsed, &dcb);
    if (!SetCommState(m_port, &dcb)) return FALSE;
    if (parsed.control != 0) {
        DWORD returned = 0;
        DeviceIoControl(m_port, BCSP_SERIAL_CONTROL_CODE, NULL, 0, NULL, 0, &returned, NULL);  // result not needed
    }
    // Reads return at once with what is there; a write may take a second.
    COMMTIMEOUTS timeouts = {MAXDWORD, 0, 0, 0, kWriteTimeout};
    return SetCommTimeouts(m_port, &timeouts);
}

BOOL Win32BCSP::startThreads() {
    if (m_pumpThread != NULL || m_port == INVALID_HANDLE_VALUE) return FALSE;
    // The target matches the two threads, each of which reports progress once as it ends. It is
    // set first because a thread may end right after it is created.
    LgxSetDeinitTarget(2);
    m_pumpThread = CreateThread(NULL, 0, PumpThread, this, 0, &m_pumpThreadId);
    if (m_pumpThread == NULL) return FALSE;
    m_eventThread = CreateThread(NULL, 0, SerialEventThread, this, 0, NULL);
    // On failure here the pump is already running; stop still joins it.
    return m_eventThread != NULL;
}

BOOL Win32BCSP::waitLinkUp(DWORD milliseconds) {
    DWORD start = GetTickCount();
    for (;;) {
        if (BcspLinkEstablished(m_engine)) return TRUE;
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        // The limit is checked between polls, so a 120 ms wait gives up at about 150 ms.
        if (GetTickCount() - start >= milliseconds) return FALSE;
        if (WaitForSingleObject(m_abortEvent, kLinkPoll) == WAIT_OBJECT_0) return FALSE;
    }
}

// Nothing resets this event, so every later waitLinkUp also fails unless the link is already up.
void Win32BCSP::abortWait() { SetEvent(m_abortEvent); }

void Win32BCSP::stop() {
    if (m_stopped) return;
    m_stopped = TRUE;
    if (m_pumpThread != NULL) {
        // The flag goes first, so a thread woken by the lines below finds it set when it tests its
        // loop condition.
        InterlockedExchange(&m_stopFlag, 1);
        SetEvent(m_stopEvent);
        SetEvent(m_kick);
        SetCommMask(m_port, 0);  // ends the serial-event thread's wait
        // Both threads end within a write time-out; neither outlives stop.
        WaitForSingleObject(m_pumpThread, INFINITE);
        CloseHandle(m_pumpThread);
        m_pumpThread = NULL;
        if (m_eventThread != NULL) {
            WaitForSingleObject(m_eventThread, INFINITE);
            CloseHandle(m_eventThread);
            m_eventThread = NULL;
        }
    }
    shutDownEngine();
}

void Win32BCSP::shutDownEngine() {
    // Once, after the pump stepped the engine for the last time: every
    // outstanding request completes (aborted) and the descriptors go back.
    if (m_engineShutDown) return;
    m_engineShutDown = TRUE;
    BcspShutdown(m_engine);
}

DWORD WINAPI Win32BCSP::PumpThread(LPVOID self) { return static_cast<Win32BCSP*>(self)->pump(); }
DWORD WINAPI Win32BCSP::SerialEventThread(LPVOID self) { return static_cast<Win32BCSP*>(self)->watchSerialEvents(); }

DWORD Win32BCSP::pump() {
    HANDLE waits[4] = {m_rxReady, m_wake, m_stopEvent, m_kick};
    while (!m_stopFlag) {
        DWORD next = BcspStep(m_engine, GetTickCount());

        DWORD available = BcspTxBytesAvailable(m_engine);
        if (available > 0) {
            m_txCount = available < kBufferSize ? available : kBufferSize;
            BcspTakeTxBytes(m_engine, m_txBuffer, m_txCount);
            // What the port does not take within its time-out is lost; the
            // reliable channel sends it again.
            if (!WriteFile(m_port, m_txBuffer, m_txCount, &m_written, NULL)) break;
        }
        // Reads return at once; the engine takes at most its ring's room.
        DWORD room = BcspRxRoom(m_engine);
        // Bytes beyond the engine's room stay in the serial driver's queue until a later pass.
        if (room > kBufferSize) room = kBufferSize;
        m_rxCount = 0;
        if (room > 0 && !ReadFile(m_port, m_rxBuffer, room, &m_rxCount, NULL)) break;
        if (m_rxCount > 0) {
            BcspGiveRxBytes(m_engine, m_rxBuffer, m_rxCount);
            continue;  // step again with what came
        }
        if (BcspAllTasksBlocked(m_engine)) {
            // The signed difference tells a due time from a future one: next 1050 at tick 1000
            // gives 50 ms to wait, at tick 1060 it gives -10 and the engine is stepped at once.
            LONG wait = static_cast<LONG>(next - GetTickCount());
            if (wait <= 0) continue;
            // This may drop a kick that came before the wait. A stop is not lost with it, because
            // m_stopEvent stays set.
            ResetEvent(m_kick);
            DWORD woke = WaitForMultipleObjects(4, waits, FALSE, static_cast<DWORD>(wait));
            if (woke == WAIT_OBJECT_0 + 2) {
                SetCommMask(m_port, 0);
            } else if (woke == WAIT_OBJECT_0) {
                // The reset comes before the next read, so a byte arriving after it sets the event
                // again and earlier bytes are picked up by that read.
                ResetEvent(m_rxReady);
            }
        }
    }
    // A port failure ends the pump as a stop does.
    InterlockedExchange(&m_stopFlag, 1);
    // Releases the other thread from WaitCommEvent, which would otherwise keep waiting after a
    // port failure.
    SetCommMask(m_port, 0);
    InterlockedExchange(&m_exited, 1);
    LgxDeinitProgress(0);
    return 0;
}

// Never reads the port itself. When SetCommMask ends the wait, the event mask comes back as 0, so
// nothing is signalled and the loop tests the stop flag.
DWORD Win32BCSP::watchSerialEvents() {
    SetCommMask(m_port, EV_RXCHAR);
    while (!m_stopFlag) {
        DWORD events = 0;
        if (!WaitCommEvent(m_port, &events, NULL)) break;
        if (events & EV_RXCHAR) SetEvent(m_rxReady);
    }
    LgxDeinitProgress(0);
    return 0;
}
