/*
 * Keeps one process-wide handler for stream devices behind a mutex, and passes CreateFileW's
 * device names to it.
 */
#include "files/device_open.h"

#include "core/win_result.h"

#include <mutex>

namespace host {
namespace {

struct HandlerSlot {
    std::mutex lock;
    DeviceOpenHandler handler;
};

HandlerSlot& Slot() {
    static HandlerSlot* slot = new HandlerSlot;  // used by threads that may outlive static teardown
    return *slot;
}

bool IsAsciiLetter(WCHAR c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

// An open that has already copied the previous handler still runs it after this returns.
void SetDeviceOpenHandler(DeviceOpenHandler handler) {
    HandlerSlot& slot = Slot();
    std::lock_guard<std::mutex> guard(slot.lock);
    slot.handler = std::move(handler);
}

bool IsDeviceName(LPCWSTR name) {
    if (name == nullptr) return false;
    // The early return also bounds the read: a terminating zero is no letter, so a short name
    // stops the loop before anything past its end is read. The chain of tests below stops in the
    // same way.
    for (int i = 0; i < 3; ++i) {
        if (!IsAsciiLetter(name[i])) return false;
    }
    return name[3] >= u'0' && name[3] <= u'9' && name[4] == u':' && name[5] == 0;
}

HANDLE OpenDevice(LPCWSTR name, DWORD access, DWORD share) {
    DeviceOpenHandler handler;
    {
        HandlerSlot& slot = Slot();
        std::lock_guard<std::mutex> guard(slot.lock);
        handler = slot.handler;  // called outside the lock: a driver's open may take long
    }
    if (!handler) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    return handler(name, access, share);
}

}  // namespace host
