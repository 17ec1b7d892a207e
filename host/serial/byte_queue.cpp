/*
 * Moves bytes through a bounded deque guarded by one mutex. Push, Pop and Clear change the deque
 * under the lock and bring both events in line before releasing it. Waits happen outside the lock,
 * so the other side can get in and end them.
 */
#include "serial/byte_queue.h"

#include <algorithm>

#include "core/clock.h"

namespace host::serial {

// The index counts only non-null objects, so Push and WaitData list their own event first: with a
// null cancel, room or data still gives 0.
int WaitAny(std::initializer_list<std::shared_ptr<Waitable>> objects, uint64_t deadline_ms) {
    std::vector<std::shared_ptr<Waitable>> list;
    for (const auto& o : objects)
        if (o) list.push_back(o);
    DWORD r = Dispatcher::WaitUntil(list, deadline_ms);
    if (r == WAIT_TIMEOUT) return -1;
    return static_cast<int>(r - WAIT_OBJECT_0);
}

ByteQueue::ByteQueue(size_t capacity) : capacity_(capacity) {}

// The caller must hold lock_, or an event could be set from a size that has already changed.
void ByteQueue::UpdateEventsLocked() {
    if (bytes_.empty()) {
        has_data_->Reset();
    } else {
        has_data_->Set();
    }
    if (bytes_.size() < capacity_) {
        has_room_->Set();
    } else {
        has_room_->Reset();
    }
}

size_t ByteQueue::Push(const uint8_t* data, size_t size, uint64_t deadline_ms,
                       const std::shared_ptr<Waitable>& cancel) {
    size_t done = 0;
    while (done < size) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            // With capacity 10, 7 bytes queued and 5 to add, n is 3 and the other 2 wait for room.
            // When another sender took the room first, n is 0 and the loop waits again.
            size_t n = std::min(size - done, capacity_ - bytes_.size());
            bytes_.insert(bytes_.end(), data + done, data + done + n);
            done += n;
            UpdateEventsLocked();
        }
        if (done == size) break;
        // Full: the manual-reset room event is set again by the next Pop.
        if (WaitAny({has_room_, cancel}, deadline_ms) != 0) break;
    }
    return done;
}

size_t ByteQueue::Pop(uint8_t* buffer, size_t size) {
    std::lock_guard<std::mutex> guard(lock_);
    size_t n = std::min(size, bytes_.size());
    std::copy_n(bytes_.begin(), n, buffer);
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(n));
    UpdateEventsLocked();
    return n;
}

bool ByteQueue::WaitData(uint64_t deadline_ms, const std::shared_ptr<Waitable>& cancel) {
    return WaitAny({has_data_, cancel}, deadline_ms) == 0;
}

size_t ByteQueue::Size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return bytes_.size();
}

void ByteQueue::Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    bytes_.clear();
    UpdateEventsLocked();
}

}  // namespace host::serial
