/*
 * Guards a deque with a critical section held only for the push or the swap, so Clear frees the
 * dropped bytes without keeping the channel's thread waiting.
 */
#include "obex_received_data.h"

namespace obex {

void ReceivedDataQueue::Add(WPARAM side, std::unique_ptr<CRfcData> data) {
    EnterCriticalSection(&m_lock);
    m_items.push_back(ReceivedData{side, std::move(data)});
    LeaveCriticalSection(&m_lock);
}

std::deque<ReceivedData> ReceivedDataQueue::TakeAll() {
    std::deque<ReceivedData> taken;
    EnterCriticalSection(&m_lock);
    taken.swap(m_items);
    LeaveCriticalSection(&m_lock);
    return taken;
}

void ReceivedDataQueue::Clear() {
    std::deque<ReceivedData> dropped = TakeAll();  // freed outside the lock
}

ReceivedDataQueue& ReceivedQueue() {
    // Built on the first call.
    static ReceivedDataQueue queue;
    return queue;
}

}  // namespace obex
