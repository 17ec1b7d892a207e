#include "core/handles.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace host {
namespace {

// Handle values are (slot + 1) * 4, like the platform's, so 0 and the
// pseudo handles (-1, -2) are never issued and every value fits 32 bits.
constexpr size_t kMaxHandles = 1u << 20;
// A freed slot waits in a FIFO until this many have gathered, so a stale
// handle names nothing for as long as practical instead of a new object.
constexpr size_t kReuseAfter = 256;

// First-in, first-out slot numbers in a ring that only ever grows, so a
// steady open-and-close load allocates nothing.
class SlotQueue {
public:
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    size_t front() const { return ring_[head_]; }
    void pop_front() {
        head_ = (head_ + 1) % ring_.size();
        --count_;
    }
    void push_back(size_t slot) {
        if (count_ == ring_.size()) Grow();
        ring_[(head_ + count_) % ring_.size()] = slot;
        ++count_;
    }

private:
    void Grow() {
        std::vector<size_t> bigger(ring_.empty() ? kReuseAfter * 2 : ring_.size() * 2);
        for (size_t i = 0; i < count_; ++i) bigger[i] = ring_[(head_ + i) % ring_.size()];
        ring_.swap(bigger);
        head_ = 0;
    }

    std::vector<size_t> ring_;
    size_t head_ = 0;
    size_t count_ = 0;
};

struct Table {
    std::mutex lock;
    std::vector<std::shared_ptr<KernelObject>> slots;
    SlotQueue free_slots;
    size_t open = 0;
};

Table& TheTable() {
    static Table* table = new Table;  // never destroyed: threads may outlive static teardown
    return *table;
}

bool SlotOf(HANDLE h, size_t* slot) {
    auto value = reinterpret_cast<UINT_PTR>(h);
    if (value == 0 || (value & 3) != 0 || value > kMaxHandles * 4) return false;
    *slot = value / 4 - 1;
    return true;
}

}  // namespace

// Changed under the table's lock, read without it.
std::atomic<uint64_t> g_handle_removals{0};

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    size_t slot;
    if (t.free_slots.size() >= kReuseAfter || (t.slots.size() >= kMaxHandles && !t.free_slots.empty())) {
        slot = t.free_slots.front();
        t.free_slots.pop_front();
    } else {
        if (t.slots.size() >= kMaxHandles) return nullptr;
        slot = t.slots.size();
        t.slots.emplace_back();
    }
    ++object->handle_count_;
    t.slots[slot] = std::move(object);
    ++t.open;
    return reinterpret_cast<HANDLE>(static_cast<UINT_PTR>((slot + 1) * 4));
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE h) {
    size_t slot;
    if (!SlotOf(h, &slot)) return nullptr;
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    if (slot >= t.slots.size()) return nullptr;
    return t.slots[slot];
}

std::shared_ptr<KernelObject> RemoveHandle(HANDLE h, bool* last) {
    size_t slot;
    if (!SlotOf(h, &slot)) return nullptr;
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    if (slot >= t.slots.size() || !t.slots[slot]) return nullptr;
    std::shared_ptr<KernelObject> object = std::move(t.slots[slot]);
    t.slots[slot].reset();
    g_handle_removals.fetch_add(1, std::memory_order_release);
    if (last)
        *last = --object->handle_count_ == 0;
    else
        --object->handle_count_;
    t.free_slots.push_back(slot);
    --t.open;
    return object;
}

size_t OpenHandleCount() {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.open;
}

}  // namespace host
