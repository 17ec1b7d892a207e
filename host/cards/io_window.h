// Card I/O windows in the host's address space. A window is a reserved range
// that nothing may touch directly (a plain access faults); the platform's
// safe copy (CeSafeCopyMemory) routes accesses to it to the window's
// handler, which may report a fault, as a pulled card does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "cards/hooks/pc_card_settings.h"

namespace host::cards {

class IoWindow {
public:
    IoWindow(size_t size, std::shared_ptr<IoWindowHandler> handler);
    ~IoWindow();  // later accesses fault (the range is never reused)
    IoWindow(const IoWindow&) = delete;
    IoWindow& operator=(const IoWindow&) = delete;

    void* base() const { return base_; }
    size_t size() const { return size_; }
    bool ok() const { return base_ != nullptr; }

private:
    void* base_ = nullptr;
    size_t size_ = 0;
};

// Copies through any windows the ranges fall in; false on a fault. Exposed
// for CeSafeCopyMemory.
bool SafeCopy(void* dest, const void* src, size_t size);

}  // namespace host::cards
