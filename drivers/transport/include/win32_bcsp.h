// Win32BCSP: the BCSP engine hosted on a serial port, exported by Uartlink.
// It owns the engine and its packet descriptors, supplies the engine's
// environment (lock, wake-up, link failure), configures the port from the
// settings string, and runs two threads: the pump, which steps the engine and
// moves bytes between its rings and the port, and the serial-event thread,
// which turns received characters into a wake-up of the pump.
#pragma once

#include <windows.h>

#include "bcsp.h"

class __declspec(dllexport) Win32BCSP {
public:
    Win32BCSP();
    ~Win32BCSP();
    // A copy would share the port, the threads and the engine.
    Win32BCSP(const Win32BCSP&) = delete;
    Win32BCSP& operator=(const Win32BCSP&) = delete;

    // Opens the port (read and write, no sharing), sizes its queues and
    // configures it; FALSE when any step fails.
    BOOL openPort(LPCWSTR portName, LPCWSTR settings);
    BOOL configurePort(LPCWSTR settings);
    // Starts the pump and the serial-event thread (once).
    BOOL startThreads();
    // Waits until link establishment completed, at most `milliseconds`.
    BOOL waitLinkUp(DWORD milliseconds);
    // Ends both threads (joined) and shuts the engine down; a second call
    // returns at once.
    void stop();
    // Called by the engine after 20 resends in a row went unanswered; does
    // nothing: the engine keeps resending.
    virtual void onLinkFailure();
    _Uartlink* getUartlink() { return m_engine; }

    // Ends a waitLinkUp in progress (the link's user is closing).
    void abortWait();
    BOOL threadsStarted() const { return m_pumpThread != NULL; }
    BOOL pumpEnded() const { return m_exited; }

private:
    struct LockRecord {
        CRITICAL_SECTION lock;
        HANDLE wake;
        Win32BCSP* owner;
    };
    static const DWORD kBufferSize = 4096;
    static const DWORD kPacketCount = 10;

    static DWORD WINAPI PumpThread(LPVOID self);
    static DWORD WINAPI SerialEventThread(LPVOID self);
    static void EngineLock(void* user);
    static void EngineUnlock(void* user);
    static void EngineWake(void* user);
    static void EngineLinkFailure(void* user);
    DWORD pump();
    DWORD watchSerialEvents();
    void shutDownEngine();

    HANDLE m_port;
    HANDLE m_pumpThread;
    DWORD m_pumpThreadId;
    HANDLE m_rxReady;    // manual-reset: set by the serial-event thread
    HANDLE m_wake;       // auto-reset: set by the engine
    HANDLE m_stopEvent;  // manual-reset: set by stop
    HANDLE m_kick;       // auto-reset: set by stop, cleared by the pump before each wait
    _Uartlink* m_engine;
    BcspEnvironment m_environment;
    LockRecord m_lockRecord;
    BYTE m_txBuffer[kBufferSize];
    DWORD m_txCount;
    BYTE m_rxBuffer[kBufferSize];
    DWORD m_rxCount;
    DWORD m_written;
    volatile LONG m_exited;
    volatile LONG m_stopFlag;
    LPWSTR m_portName;
    LPWSTR m_settings;
    HANDLE m_eventThread;  // joined by stop, like the pump
    HANDLE m_abortEvent;   // manual-reset: ends waitLinkUp
    BOOL m_engineShutDown;
    BOOL m_stopped;
};
