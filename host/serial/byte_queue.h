// A bounded byte FIFO between two threads of the host's serial lines, with
// waits that follow the device clock (so scaled and manual clocks work).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "core/dispatcher.h"
#include "core/sync_objects.h"

namespace host::serial {

class ByteQueue {
public:
    explicit ByteQueue(size_t capacity);

    // Appends up to `size` bytes, waiting for room until `deadline_ms`
    // (device time; Dispatcher::kNoDeadline for none) or until `cancel` is
    // signalled. Returns the bytes appended.
    size_t Push(const uint8_t* data, size_t size, uint64_t deadline_ms,
                const std::shared_ptr<Waitable>& cancel = nullptr);
    // Takes up to `size` bytes without waiting.
    size_t Pop(uint8_t* buffer, size_t size);
    // Waits until bytes are queued (true), the deadline passes or `cancel`
    // is signalled (false).
    bool WaitData(uint64_t deadline_ms, const std::shared_ptr<Waitable>& cancel = nullptr);
    // Manual-reset: set exactly while bytes are queued (to wait with others).
    std::shared_ptr<Waitable> DataEvent() const { return has_data_; }
    size_t Size() const;
    size_t Capacity() const { return capacity_; }
    void Clear();

private:
    void UpdateEventsLocked();

    const size_t capacity_;
    mutable std::mutex lock_;
    std::deque<uint8_t> bytes_;
    // Manual-reset: set exactly while bytes are queued / while there is room.
    std::shared_ptr<EventObject> has_data_ = std::make_shared<EventObject>(true, false);
    std::shared_ptr<EventObject> has_room_ = std::make_shared<EventObject>(true, true);
};

// Waits on `objects` (null entries skipped) until `deadline_ms`; returns the
// index of the signalled object, or -1 on the deadline.
int WaitAny(std::initializer_list<std::shared_ptr<Waitable>> objects, uint64_t deadline_ms);

}  // namespace host::serial
