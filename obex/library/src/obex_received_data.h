// What the peer sent, on its way from the channel's machine to the window
// thread. The bytes wait here, owned, and WM_OBEX_DATA_RECEIVED only says
// that some wait: a message the window never handles (the window destroyed,
// its thread ended) loses no bytes, and whatever is left is freed when the
// link layer drops it or the library unloads.
#pragma once

#include <windows.h>

#include <parlex.h>

#include <deque>
#include <memory>

namespace obex {

// One arrival: the side it is for (wParam of the window's messages) and its bytes.
struct ReceivedData {
    WPARAM side = 0;
    std::unique_ptr<CRfcData> data;
};

// Arrivals in order; any thread may add, the window thread takes.
class ReceivedDataQueue {
public:
    ReceivedDataQueue() { InitializeCriticalSection(&m_lock); }
    ~ReceivedDataQueue() { DeleteCriticalSection(&m_lock); }
    ReceivedDataQueue(const ReceivedDataQueue&) = delete;
    ReceivedDataQueue& operator=(const ReceivedDataQueue&) = delete;

    void Add(WPARAM side, std::unique_ptr<CRfcData> data);
    // Everything that waits, oldest first; the queue is empty after.
    std::deque<ReceivedData> TakeAll();
    void Clear();

private:
    CRITICAL_SECTION m_lock;
    std::deque<ReceivedData> m_items;
};

// The link layer's one queue.
ReceivedDataQueue& ReceivedQueue();

}  // namespace obex
