#include "cards/io_window.h"

#include <pkfuncs.h>

#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "posix/reserved_range.h"

namespace host::cards {
namespace {

struct Mapping {
    size_t size;
    std::shared_ptr<IoWindowHandler> handler;  // null once the window is gone
};

struct Windows {
    std::shared_mutex lock;
    std::map<uintptr_t, Mapping> by_start;
};

Windows& TheWindows() {
    static Windows* windows = new Windows;  // outlives static teardown
    return *windows;
}

// The handler of the window holding [address, address + size), and the
// offset of address in it; null when the range is not in a window. A range
// that only partly lies in a window is a fault.
std::shared_ptr<IoWindowHandler> Find(const void* address, size_t size, uint32_t* offset, bool* fault) {
    Windows& w = TheWindows();
    std::shared_lock<std::shared_mutex> guard(w.lock);
    auto a = reinterpret_cast<uintptr_t>(address);
    auto it = w.by_start.upper_bound(a);
    *fault = false;
    if (it != w.by_start.begin()) {
        --it;
        if (a < it->first + it->second.size) {
            if (a + size > it->first + it->second.size) {
                *fault = true;
                return nullptr;
            }
            *offset = static_cast<uint32_t>(a - it->first);
            if (!it->second.handler) *fault = true;  // unmapped since
            return it->second.handler;
        }
    }
    auto next = w.by_start.lower_bound(a);
    if (next != w.by_start.end() && a + size > next->first) *fault = true;
    return nullptr;
}

}  // namespace

IoWindow::IoWindow(size_t size, std::shared_ptr<IoWindowHandler> handler) : size_(size) {
    base_ = posix::ReserveInaccessibleRange(size);
    if (!base_) return;
    Windows& w = TheWindows();
    std::unique_lock<std::shared_mutex> guard(w.lock);
    w.by_start[reinterpret_cast<uintptr_t>(base_)] = Mapping{size_, std::move(handler)};
}

// The range stays reserved and known, without a handler: a client that
// still holds the address gets a fault instead of someone else's memory.
IoWindow::~IoWindow() {
    if (!base_) return;
    Windows& w = TheWindows();
    std::unique_lock<std::shared_mutex> guard(w.lock);
    w.by_start[reinterpret_cast<uintptr_t>(base_)].handler.reset();
}

bool SafeCopy(void* dest, const void* src, size_t size) {
    if (size == 0) return true;
    if (dest == nullptr || src == nullptr) return false;
    uint32_t src_offset = 0, dest_offset = 0;
    bool src_fault = false, dest_fault = false;
    auto from = Find(src, size, &src_offset, &src_fault);
    auto to = Find(dest, size, &dest_offset, &dest_fault);
    if (src_fault || dest_fault) return false;
    if (!from && !to) {
        std::memmove(dest, src, size);
        return true;
    }
    auto* d = static_cast<uint8_t*>(dest);
    const auto* s = static_cast<const uint8_t*>(src);
    for (size_t i = 0; i < size; ++i) {
        uint8_t byte = 0;
        if (from) {
            if (!from->Read(src_offset + static_cast<uint32_t>(i), &byte)) return false;
        } else {
            byte = s[i];
        }
        if (to) {
            if (!to->Write(dest_offset + static_cast<uint32_t>(i), byte)) return false;
        } else {
            d[i] = byte;
        }
    }
    return true;
}

}  // namespace host::cards

BOOL CeSafeCopyMemory(LPVOID pDest, LPCVOID pSrc, DWORD cbSize) {
    return host::cards::SafeCopy(pDest, pSrc, cbSize) ? TRUE : FALSE;
}
