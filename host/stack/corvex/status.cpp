// Stack status callbacks (reached through Tandrel): each runs on a thread
// of its own, told the state at registration and every change after.
#include <map>
#include <memory>

#include "control_hooks.h"
#include "status.h"

namespace corvex {
namespace {

constexpr DWORD kDown = 1, kUp = 3;

class StatusService final : public Service {
public:
    struct Entry {
        PFN_STATUS_CALLBACK callback;
        std::shared_ptr<CallbackThread> thread;
    };
    std::map<DWORD, Entry> entries;
    DWORD nextCookie = 1;

    void Post(const Entry& entry, DWORD code) {
        PFN_STATUS_CALLBACK callback = entry.callback;
        entry.thread->Post([callback, code] { callback(code, 0, nullptr); });
    }

    // Registrations outlive stops and restarts; only a reset forgets them.
    void DropOwner(InterfaceObject*) override {}
    void DropAll() override {}
};

StatusService& Status() {
    static StatusService* service = new StatusService;
    return *service;
}

}  // namespace

Service& StatusServiceInstance() { return Status(); }

void NotifyStatusLocked(std::initializer_list<DWORD> codes) {
    for (auto& [cookie, entry] : Status().entries)
        for (DWORD code : codes) Status().Post(entry, code);
}

DWORD RegisterStatusCallback(PFN_STATUS_CALLBACK callback, DWORD* cookie) {
    std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
    StatusService::Entry entry{callback, std::make_shared<CallbackThread>()};
    *cookie = Status().nextCookie++;
    Status().entries[*cookie] = entry;
    Status().Post(entry, Stack::Get().RunningLocked() ? kUp : kDown);
    return 0;
}

DWORD UnregisterStatusCallback(DWORD cookie) {
    std::shared_ptr<CallbackThread> thread;
    {
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        auto it = Status().entries.find(cookie);
        if (it == Status().entries.end()) return CORVEX_ERR_INVALID_HANDLE;
        thread = it->second.thread;
        Status().entries.erase(it);
    }
    thread->Close();  // a running call finishes first (unless it is the caller)
    return 0;
}

void ClearStatusCallbacks() {
    std::map<DWORD, StatusService::Entry> entries;
    {
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        entries.swap(Status().entries);
    }
    for (auto& [cookie, entry] : entries) entry.thread->Close();
}

}  // namespace corvex
