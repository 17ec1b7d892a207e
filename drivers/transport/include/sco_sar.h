// SCO segmentation and reassembly: SCO audio crosses the transport interface
// in blocks of up to 2044 bytes. ScoSar cuts each block the stack sends into
// SCO packets of a fixed fragment size, sent from a thread of its own at a
// paced rate, and joins received SCO packets into blocks. It talks to the
// transport that owns it only through ScoPath.
//
// An audio component tunes the thread by posting it WM_SCOSAR_CONTROL; it
// finds the thread id in HKLM\Software\Norvane Labs\Bluetooth\Audio,
// ScoSarThreadId (the newest thread's).
#pragma once

#include <windows.h>

#define WM_SCOSAR_SEND 0x600     // wParam: block length (head included); lParam: the send buffer
#define WM_SCOSAR_CONTROL 0x601  // wParam: pacing in microseconds (flag 8: the thread to answer); lParam: flags
#define WM_SCOSAR_STATE 0x602    // wParam: pacing in microseconds; lParam: priority code (+16 when paced by receive)

#define SCOSAR_FLAG_FILL 0x01     // arm a fill fragment before every block
#define SCOSAR_FLAG_NORMAL 0x02   // normal priority (with HIGHEST: time-critical)
#define SCOSAR_FLAG_HIGHEST 0x04  // highest priority
#define SCOSAR_FLAG_QUERY 0x08    // answer WM_SCOSAR_STATE to the thread in wParam
#define SCOSAR_FLAG_RXPACE 0x10   // pace sends by received SCO packets

#define SCOSAR_STATE_TIME_CRITICAL 6
#define SCOSAR_STATE_HIGHEST 4
#define SCOSAR_STATE_NORMAL 2
#define SCOSAR_STATE_RXPACE 16

#define SCOSAR_FILL_BYTE 0x55
#define SCOSAR_PACING_60 3500   // microseconds per 60-byte fragment
#define SCOSAR_PACING_120 7000  // microseconds per 120-byte fragment

// Result codes.
#define SCOSAR_E_NO_MEMORY 25001
#define SCOSAR_E_NO_BLOCK 25002
#define SCOSAR_E_SEMAPHORE 25003
#define SCOSAR_E_THREAD 25004
#define SCOSAR_E_EVENT 25005
#define SCOSAR_E_NOT_RUNNING 25006  // Post before Create, after Stop, or the post failed

// The owner's side: Deliver passes a reassembled block up, Send sends one SCO
// packet down. Both return 0 or the owner's error.
class ScoPath {
public:
    virtual DWORD Deliver(const BYTE* block, DWORD length) = 0;
    virtual DWORD Send(const BYTE* packet, DWORD length) = 0;

protected:
    ~ScoPath() = default;
};

class ScoSar : public ScoPath {
public:
    ScoSar();
    ~ScoSar();
    ScoSar(const ScoSar&) = delete;
    ScoSar& operator=(const ScoSar&) = delete;

    // Stops an earlier thread, then makes the buffers and starts the thread.
    DWORD Create(DWORD blockSize, BYTE fragmentSize, ScoPath* owner);
    // Hands a block to the thread; waits while both send buffers are busy.
    DWORD Post(const BYTE* block, DWORD length);
    // Joins a received SCO packet (handle, length, payload) into the block.
    // Called from the transport's receive thread, also while a Stop runs.
    DWORD Reassemble(const BYTE* packet, DWORD length);
    // Ends the thread (joined) and frees everything; waits for a Reassemble
    // in progress.
    void Stop();
    // Ends waits in Post and the thread's sending at once (before a Stop).
    void Abort();

    DWORD Deliver(const BYTE* block, DWORD length) override;
    DWORD Send(const BYTE* packet, DWORD length) override;
    void PaceSleep(DWORD microseconds);

    DWORD ThreadId() const { return m_threadId; }
    BOOL Running() const { return m_thread != NULL; }

private:
    static DWORD WINAPI ThreadProc(LPVOID self);
    DWORD Run();
    void SendBlock(const BYTE* block, DWORD length, BYTE* fragment, BYTE* fill);
    void PaceOnce();
    void Control(WPARAM wParam, LPARAM flags, BYTE** fill);
    DWORD ReassembleLocked(const BYTE* packet, DWORD length);
    BOOL Aborted() const;

    BYTE* m_block;  // reassembly block: handle, data length, data
    DWORD m_blockSize;
    DWORD m_dataBytes;  // SCO data in the block
    DWORD m_writePos;
    BYTE m_fragmentSize;
    ScoPath* m_owner;
    BYTE* m_sendBuffer[2];
    DWORD m_nextBuffer;
    DWORD m_threadId;
    HANDLE m_thread;
    DWORD m_pacing;    // microseconds; the thread's own
    HANDLE m_rxEvent;  // set by every received packet
    DWORD m_lastPaceTick;
    HANDLE m_sendSemaphore;  // 2 of 2: the two send buffers
    HANDLE m_quitEvent;      // manual-reset: the thread is being stopped
    BOOL m_rxPacing;         // the thread's own
    DWORD m_priorityCode;    // the thread's own
    CRITICAL_SECTION m_postLock;
    // The receive side (block, counts, rx event, owner): Reassemble runs on
    // the transport's receive thread, which may outlive a Stop.
    CRITICAL_SECTION m_rxLock;
};
