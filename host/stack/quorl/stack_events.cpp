#include "stack_events.h"

#include <mutex>
#include <utility>
#include <vector>

#include "quorl.h"
#include "tandrel.h"

namespace quorl {
namespace {

struct Requests {
    std::mutex registration;  // serialises registering and ending; never taken by the callback
    std::mutex mutex;         // the windows and the last status
    std::vector<std::pair<HWND, UINT>> windows;
    DWORD lastStatus = 0;  // 0: none heard yet
    DWORD cookie = 0;
};

Requests& TheRequests() {
    static Requests* requests = new Requests;  // stack threads may call after static teardown
    return *requests;
}

DWORD OnStatus(DWORD status, DWORD, LPVOID) {
    std::vector<std::pair<HWND, UINT>> windows;
    {
        std::lock_guard<std::mutex> lock(TheRequests().mutex);
        TheRequests().lastStatus = status;
        // A window that is gone hears nothing more (its handle may come back
        // as another window's).
        std::erase_if(TheRequests().windows, [](const auto& w) { return !IsWindow(w.first); });
        windows = TheRequests().windows;
    }
    for (auto [hwnd, message] : windows) PostMessageW(hwnd, message, 0, static_cast<LPARAM>(status));
    return 0;
}

}  // namespace

DWORD RequestStackEvents(HWND hwnd, UINT message) {
    Requests& requests = TheRequests();
    std::lock_guard<std::mutex> registration(requests.registration);
    DWORD status = 0;
    {
        std::lock_guard<std::mutex> lock(requests.mutex);
        // A window asking again changes its message; it is told once.
        std::erase_if(requests.windows, [&](const auto& w) { return w.first == hwnd || !IsWindow(w.first); });
        requests.windows.emplace_back(hwnd, message);
        status = requests.lastStatus;
    }
    if (requests.cookie != 0) {
        // The callback is in place: the new window hears the state now.
        if (status != 0) PostMessageW(hwnd, message, 0, static_cast<LPARAM>(status));
        return 0;
    }
    // A new callback hears the state now, which reaches every window listed.
    DWORD cookie = 0;
    DWORD result = RegisterQuorlStatusCallback(OnStatus, &cookie);
    if (result != 0) {
        std::lock_guard<std::mutex> lock(requests.mutex);
        requests.windows.pop_back();
        return result == CORVEX_ERR_STACK_DOWN ? QR_ERR_STACK_DOWN : result;
    }
    requests.cookie = cookie;
    return 0;
}

void EndStackEvents() {
    Requests& requests = TheRequests();
    std::lock_guard<std::mutex> registration(requests.registration);
    if (requests.cookie != 0) UnregisterQuorlStatusCallback(requests.cookie);
    requests.cookie = 0;
    std::lock_guard<std::mutex> lock(requests.mutex);
    requests.windows.clear();
    requests.lastStatus = 0;
}

}  // namespace quorl
