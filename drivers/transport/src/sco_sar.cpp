/*
 * Cuts outgoing SCO blocks into small packets on a thread of its own and joins received packets
 * into blocks. Post copies a block into one of two buffers and sends its address to the thread as
 * a message; the thread hands the fragments to the owner, paced by time or by received packets.
 * Reassemble runs on the caller's thread under a separate lock and delivers a block once the next
 * packet no longer fits. Stop ends the thread before it frees the buffers.
 */
#include "sco_sar.h"

#include "btd_interface.h"

namespace {

const WCHAR kAudioKey[] = TEXT("Software\\Norvane Labs\\Bluetooth\\Audio");
const WCHAR kThreadIdValue[] = TEXT("ScoSarThreadId");

// Best effort: if the key cannot be opened the ID stays unpublished, and Create still succeeds.
void PublishThreadId(DWORD threadId) {
    HKEY key;
    DWORD disposition;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAudioKey, 0, NULL, 0, 0, NULL, &key, &disposition) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, kThreadIdValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&threadId), sizeof(threadId));
    RegCloseKey(key);
}

// A payload whose first twelve bytes are one 4-byte pattern three times
// over is not audio from the controller.
BOOL IsRepeatedPattern(const BYTE* payload, DWORD length) {
    // The length test comes first so that short payloads are not read past their end. A payload
    // whose first twelve bytes all have one value matches too.
    return length >= 12 && memcmp(payload, payload + 4, 4) == 0 && memcmp(payload + 4, payload + 8, 4) == 0;
}

}  // namespace

ScoSar::ScoSar()
    : m_block(NULL),
      m_blockSize(0),
      m_dataBytes(0),
      m_writePos(BTD_SCO_BLOCK_HEADER),
      m_fragmentSize(0),
      m_owner(NULL),
      m_sendBuffer{NULL, NULL},
      m_nextBuffer(0),
      m_threadId(0),
      m_thread(NULL),
      m_pacing(0),
      m_rxEvent(NULL),
      m_lastPaceTick(0),
      m_sendSemaphore(NULL),
      m_quitEvent(NULL),
      m_rxPacing(TRUE),
      m_priorityCode(SCOSAR_STATE_NORMAL) {
    InitializeCriticalSection(&m_postLock);
    InitializeCriticalSection(&m_rxLock);
}

ScoSar::~ScoSar() {
    Stop();
    DeleteCriticalSection(&m_rxLock);
    DeleteCriticalSection(&m_postLock);
}

DWORD ScoSar::Create(DWORD blockSize, BYTE fragmentSize, ScoPath* owner) {
    Stop();
    m_sendBuffer[0] = static_cast<BYTE*>(LocalAlloc(LPTR, blockSize));
    m_sendBuffer[1] = static_cast<BYTE*>(LocalAlloc(LPTR, blockSize));
    if (m_sendBuffer[0] == NULL || m_sendBuffer[1] == NULL) return SCOSAR_E_NO_MEMORY;
    // The count of 2 stands for the two send buffers: Post takes one, and the thread gives it back
    // after sending.
    m_sendSemaphore = CreateSemaphoreW(NULL, 2, 2, NULL);
    if (m_sendSemaphore == NULL) return SCOSAR_E_SEMAPHORE;
    // Manual reset, so once set it stays set for the thread and for callers waiting in Post.
    m_quitEvent = CreateEventW(NULL, TRUE, FALSE, NULL);
    if (m_quitEvent == NULL) return SCOSAR_E_EVENT;
    m_fragmentSize = fragmentSize;
    m_pacing = fragmentSize == 60 ? SCOSAR_PACING_60 : fragmentSize == 120 ? SCOSAR_PACING_120 : 0;
    m_nextBuffer = 0;
    EnterCriticalSection(&m_rxLock);
    m_block = static_cast<BYTE*>(LocalAlloc(LPTR, blockSize));
    m_rxEvent = CreateEventW(NULL, FALSE, FALSE, NULL);
    m_blockSize = blockSize;
    m_dataBytes = 0;
    m_writePos = BTD_SCO_BLOCK_HEADER;
    m_owner = owner;
    LeaveCriticalSection(&m_rxLock);
    if (m_block == NULL) return SCOSAR_E_NO_MEMORY;
    if (m_rxEvent == NULL) return SCOSAR_E_EVENT;
    m_rxPacing = TRUE;
    m_priorityCode = SCOSAR_STATE_NORMAL;
    // Everything the thread reads is in place before it starts.
    m_thread = CreateThread(NULL, 0, ThreadProc, this, 0, &m_threadId);
    if (m_thread == NULL) return SCOSAR_E_THREAD;
    PublishThreadId(m_threadId);
    return 0;
}

void ScoSar::Abort() {
    if (m_quitEvent != NULL) SetEvent(m_quitEvent);
}

BOOL ScoSar::Aborted() const { return WaitForSingleObject(m_quitEvent, 0) == WAIT_OBJECT_0; }

// Must not run on the SCO thread, which would wait for its own end. Also clears up a partly
// completed Create, and can be repeated because it leaves its pointers and handles null.
void ScoSar::Stop() {
    if (m_thread != NULL) {
        // The thread's waits include the quit event, so it ends promptly;
        // nothing it uses is freed before it has.
        SetEvent(m_quitEvent);
        PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = NULL;
        m_threadId = 0;
    }
    LocalFree(m_sendBuffer[0]);
    LocalFree(m_sendBuffer[1]);
    m_sendBuffer[0] = m_sendBuffer[1] = NULL;
    if (m_sendSemaphore != NULL) CloseHandle(m_sendSemaphore);
    if (m_quitEvent != NULL) CloseHandle(m_quitEvent);
    m_sendSemaphore = m_quitEvent = NULL;
    // The receive thread may be inside Reassemble: free its side only
    // between packets.
    EnterCriticalSection(&m_rxLock);
    LocalFree(m_block);
    m_block = NULL;
    if (m_rxEvent != NULL) CloseHandle(m_rxEvent);
    m_rxEvent = NULL;
    m_owner = NULL;
    LeaveCriticalSection(&m_rxLock);
}

DWORD ScoSar::Post(const BYTE* block, DWORD length) {
    if (m_thread == NULL || length > m_blockSize || length < BTD_SCO_BLOCK_HEADER) return SCOSAR_E_NOT_RUNNING;
    HANDLE waits[2] = {m_sendSemaphore, m_quitEvent};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) return SCOSAR_E_NOT_RUNNING;
    // Choosing the buffer, copying and posting form one step, so messages queue in the order the
    // buffers alternate. The thread works in that same order, so the next buffer in turn is the
    // one released first.
    EnterCriticalSection(&m_postLock);
    BYTE* buffer = m_sendBuffer[m_nextBuffer];
    m_nextBuffer ^= 1;
    memcpy(buffer, block, length);
    BOOL posted = PostThreadMessageW(m_threadId, WM_SCOSAR_SEND, length, reinterpret_cast<LPARAM>(buffer));
    LeaveCriticalSection(&m_postLock);
    if (!posted) {
        ReleaseSemaphore(m_sendSemaphore, 1, NULL);
        return SCOSAR_E_NOT_RUNNING;
    }
    return 0;
}

DWORD ScoSar::Reassemble(const BYTE* packet, DWORD length) {
    EnterCriticalSection(&m_rxLock);
    DWORD result = ReassembleLocked(packet, length);
    LeaveCriticalSection(&m_rxLock);
    return result;
}

DWORD ScoSar::ReassembleLocked(const BYTE* packet, DWORD length) {
    // Set before any check, so even a packet that is dropped below can pace the sending thread.
    if (m_rxEvent != NULL) SetEvent(m_rxEvent);
    if (m_block == NULL) return SCOSAR_E_NO_BLOCK;
    // Only whole packets that fit a block and agree with their own length.
    if (packet == NULL || length < BTD_SCO_HEADER) return 0;
    DWORD payload = length - BTD_SCO_HEADER;
    if (payload != packet[2] || payload > m_blockSize - BTD_SCO_BLOCK_HEADER) return 0;
    if (IsRepeatedPattern(packet + BTD_SCO_HEADER, payload)) return 0;

    // With 2044-byte blocks and 60-byte payloads, 34 packets bring the data to 2040 bytes. The
    // next would need 4 + 2040 + 60 = 2104, so the block goes out first, with length bytes F8 07.
    // An empty block does not get here, since the check above ensures that one payload fits.
    if (BTD_SCO_BLOCK_HEADER + m_dataBytes + payload > m_blockSize) {
        m_block[2] = static_cast<BYTE>(m_dataBytes & 0xFF);
        m_block[3] = static_cast<BYTE>(m_dataBytes >> 8);
        DWORD result = m_owner->Deliver(m_block, m_dataBytes + BTD_SCO_BLOCK_HEADER);
        m_dataBytes = 0;
        m_writePos = BTD_SCO_BLOCK_HEADER;
        // If delivery fails, the old block has already been cleared and this packet is dropped
        // with it.
        if (result != 0) return result;
    }
    // A block carries the handle of the packet that starts it.
    if (m_dataBytes == 0) {
        m_block[0] = packet[0];
        m_block[1] = packet[1];
        m_writePos = BTD_SCO_BLOCK_HEADER;
    }
    memcpy(m_block + m_writePos, packet + BTD_SCO_HEADER, payload);
    m_writePos += payload;
    m_dataBytes += payload;
    return 0;
}

DWORD ScoSar::Deliver(const BYTE* block, DWORD length) { return m_owner ? m_owner->Deliver(block, length) : 0; }

DWORD ScoSar::Send(const BYTE* packet, DWORD length) { return m_owner ? m_owner->Send(packet, length) : 0; }

// Division drops the fraction: 2500 microseconds wait 2 ms, and anything below 1000 does not wait.
void ScoSar::PaceSleep(DWORD microseconds) {
    // Sleeps, but a Stop ends the sleep at once.
    WaitForSingleObject(m_quitEvent, microseconds / 1000);
    m_lastPaceTick = GetTickCount();
}

void ScoSar::PaceOnce() {
    // Waits for the next received packet, so sending follows the controller's rate, with the
    // pacing time as the upper limit. The event resets itself, so a packet that came in since the
    // last wait ends this one at once.
    if (m_rxPacing) {
        HANDLE waits[2] = {m_rxEvent, m_quitEvent};
        WaitForMultipleObjects(2, waits, FALSE, m_pacing / 1000);
        m_lastPaceTick = GetTickCount();
    } else {
        PaceSleep(m_pacing);
    }
}

void ScoSar::SendBlock(const BYTE* block, DWORD length, BYTE* fragment, BYTE* fill) {
    if (length < BTD_SCO_BLOCK_HEADER) return;
    const BYTE* data = block + BTD_SCO_BLOCK_HEADER;
    DWORD left = length - BTD_SCO_BLOCK_HEADER;
    // One full fragment of fill goes out ahead of the audio, under the block's own handle.
    if (fill != NULL && !Aborted()) {
        fill[0] = block[0];
        fill[1] = block[1];
        fill[2] = m_fragmentSize;
        Send(fill, m_fragmentSize + BTD_SCO_HEADER);
        PaceOnce();
    }
    // With 60-byte fragments, 200 data bytes go out as 60, 60, 60 and 20. Send's result is not
    // checked, so a failed fragment is skipped and the rest follow.
    while (left > 0 && !Aborted()) {
        DWORD n = left < m_fragmentSize ? left : m_fragmentSize;
        fragment[0] = block[0];
        fragment[1] = block[1];
        fragment[2] = static_cast<BYTE>(n);
        memcpy(fragment + BTD_SCO_HEADER, data, n);
        Send(fragment, n + BTD_SCO_HEADER);
        data += n;
        left -= n;
        if (m_pacing != 0) PaceOnce();
    }
}

// Runs on the SCO thread between blocks, so a change takes effect from the next block. Any control
// message, a query included, first drops the current fill packet.
void ScoSar::Control(WPARAM wParam, LPARAM flags, BYTE** fill) {
    LocalFree(*fill);
    *fill = NULL;
    if (flags & SCOSAR_FLAG_QUERY) {
        DWORD code = m_priorityCode + (m_rxPacing ? SCOSAR_STATE_RXPACE : 0);
        PostThreadMessageW(static_cast<DWORD>(wParam), WM_SCOSAR_STATE, m_pacing, code);
        return;
    }
    m_pacing = static_cast<DWORD>(wParam);
    m_rxPacing = FALSE;
    if (flags & SCOSAR_FLAG_FILL) {
        *fill = static_cast<BYTE*>(LocalAlloc(LPTR, m_fragmentSize + BTD_SCO_HEADER));
        if (*fill != NULL) memset(*fill, SCOSAR_FILL_BYTE, m_fragmentSize + BTD_SCO_HEADER);
    }
    BOOL normal = (flags & SCOSAR_FLAG_NORMAL) != 0;
    BOOL highest = (flags & SCOSAR_FLAG_HIGHEST) != 0;
    // Both flags together mean time critical, so this pair is tested before either alone. With
    // neither flag the priority stays as it was.
    if (normal && highest) {
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
        m_priorityCode = SCOSAR_STATE_TIME_CRITICAL;
    } else if (highest) {
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
        m_priorityCode = SCOSAR_STATE_HIGHEST;
    } else if (normal) {
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
        m_priorityCode = SCOSAR_STATE_NORMAL;
    }
    if (flags & SCOSAR_FLAG_RXPACE) m_rxPacing = TRUE;
}

DWORD WINAPI ScoSar::ThreadProc(LPVOID self) { return static_cast<ScoSar*>(self)->Run(); }

DWORD ScoSar::Run() {
    BYTE* fragment = static_cast<BYTE*>(LocalAlloc(LPTR, m_fragmentSize + BTD_SCO_HEADER));
    BYTE* fill = NULL;
    if (m_fragmentSize == 120) {
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
        m_priorityCode = SCOSAR_STATE_HIGHEST;
    }
    MSG msg;
    BOOL running = fragment != NULL;
    while (running) {
        // The quit event ends the loop even if WM_QUIT could not be posted.
        if (MsgWaitForMultipleObjects(1, &m_quitEvent, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0) break;
        // Drains the queue completely, because the wait above wakes for new messages and not for
        // ones already seen and left behind.
        while (running && PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
            switch (msg.message) {
                case WM_QUIT:
                    running = FALSE;
                    break;
                case WM_SCOSAR_SEND:
                    SendBlock(reinterpret_cast<const BYTE*>(msg.lParam), static_cast<DWORD>(msg.wParam), fragment,
                              fill);
                    // Released only after the whole block is sent, since Post may overwrite the
                    // buffer from this point on.
                    ReleaseSemaphore(m_sendSemaphore, 1, NULL);
                    break;
                case WM_SCOSAR_CONTROL:
                    Control(msg.wParam, msg.lParam, &fill);
                    break;
                default:
                    break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    LocalFree(fragment);
    LocalFree(fill);
    return 0;
}
